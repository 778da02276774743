// TDlgAbout, its shapes and bevel: layout, texts, link, rotating line and start-up switch.
#include "app/dlg_about.h"

#include "app/application_title.h"
#include "app/cursor_table.h"
#include "app/dialog_fonts.h"
#include "foundation/paths.h"
#include "game/random.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <array>

namespace {

// Texts of the dialog. The maker's other games are Pellworth's own inventions.
const char* const kFreewareLine = "Drelk is freeware from Pellworth";
const char* const kCreditLine1 = "Game design, programming and pictures by the Pellworth team.";
const char* const kCreditLine2 = "Copyright \u00A9 2011 Pellworth";
const char* const kLinkAddress = "www.pellworth.example";
// The array's length is fixed by HomeOfLineCount, so a new line needs that constant raised as
// well; more lines than the count do not compile.
const std::array<const char*, TDlgAbout::HomeOfLineCount> kHomeOfLines = {
    "Home of Fallowick Solitaire",
    "Home of Quorrel, the tile-sliding puzzle",
    "Home of Marrowfen, a maze for two",
};
// NextHomeOfLine draws an index into these colours with Random(FlashColourCount) each time the
// line changes; FlashColour answers an index outside 0 to 5 with an invalid QColor.
const std::array<QColor, TDlgAbout::FlashColourCount> kFlashColours = {
    QColor(0, 0, 0),   QColor(128, 0, 0), QColor(0, 0, 128),
    QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 128, 0),
};
// The line changes every 4000 ms, so the three lines come round again every 12 seconds.
constexpr int kFlashIntervalMs = 4000;
// Set as the palette's Window colour; the dialog only paints it because autoFillBackground is
// switched on.
const QColor kDialogGrey(208, 208, 208);
const QColor kShapeYellow(255, 255, 0);

// The place is given at 1x and zoomed here; the font is set as given, so callers pass a font that
// is already zoomed.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& place,
                  const QFont& font, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(Zoomed(place));
    label->setFont(font);
    label->setAlignment(alignment);
    return label;
}

// Copies the widget's palette and changes only WindowText, the role a QLabel draws its text in, so
// the other roles stay as they were.
void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// The wait cursor for as long as the link is being handed to the desktop, however that ends.
class TWaitCursor {
public:
    // Each setOverrideCursor must be matched by a restoreOverrideCursor; the destructor makes the
    // match even if the call in between throws, and the deleted copy stops a second restore.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

} // namespace

TShapeWidget::TShapeWidget(QWidget* parent, const QColor& fill)
    : QWidget(parent), FillColour(fill) {}

void TShapeWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(FillColour);
    // A quarter of the rounding is taken from the shorter side: a 76 x 37 shape at 1x gets 37 / 8
    // = 4.625 px corners.
    const qreal radius = std::min(width(), height()) / 8.0;
    // The half-pixel inset puts the 1 px antialiased pen on pixel centres, so the black edge falls
    // inside the widget and is not clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

TBevelWidget::TBevelWidget(QWidget* parent) : QWidget(parent) {}

void TBevelWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    // A shadow line and a light line beside it read as a groove cut into the surface.
    painter.setPen(QColor(128, 128, 128));
    // With a 1 px pen, drawRect(x, y, w - 2, h - 2) outlines pixels x to x + w - 2: the grey frame
    // covers 0 to w - 2 and the white one 1 to w - 1. For the 413 px wide bevel that is 0 to 411
    // and 1 to 412, and the white, drawn second, covers the grey where they cross.
    painter.drawRect(0, 0, w - 2, h - 2);
    painter.setPen(Qt::white);
    painter.drawRect(1, 1, w - 2, h - 2);
}

// Without a given switch the dialog points at its own OwnSwitch member; a given switch is used,
// not owned.
TDlgAbout::TDlgAbout(QWidget* parent, TSplashSwitch* startSwitch)
    : QDialog(parent), StartSwitch(startSwitch != nullptr ? startSwitch : &OwnSwitch) {
    setObjectName(QStringLiteral("DlgAbout"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Made at the dialogs' zoom; a window zoomed later makes it anew.
    setProperty("DialogZoom", DialogZoom());
    // The size is fixed and every child is placed at an absolute zoomed rectangle with no layout,
    // so the dialog cannot be resized.
    setFixedSize(Zoomed(QSize(427, 280)));
    const QFont arial12 = ZoomedDialogFont(QStringLiteral("Arial"), 12);
    const QFont arial11 = ZoomedDialogFont(QStringLiteral("Arial"), 11);
    const QFont arial16Bold = ZoomedDialogFont(QStringLiteral("Arial"), 16, true);
    // Children without a font of their own, such as cmdOK and chkShowScreen, take Arial 12 from
    // here.
    setFont(arial12);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, kDialogGrey);
    grey.setColor(QPalette::WindowText, Qt::black);
    setPalette(grey);
    setAutoFillBackground(true);
    // The pointer over the dialog's own surface turns the link off.
    setMouseTracking(true);

    // Created bottom to top: the bevel and the shapes lie under the labels.
    Bevel1 = new TBevelWidget(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(Zoomed(QRect(7, 8, 413, 233)));
    Shape1 = new TShapeWidget(this, kShapeYellow);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(Zoomed(QRect(19, 123, 76, 37)));
    Shape2 = new TShapeWidget(this, kShapeYellow);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    Shape2->setGeometry(Zoomed(QRect(332, 123, 76, 37)));
    // Shape3 is the white field behind the link: lblURL at (101, 132, 224, 19) lies inside its
    // (97, 129, 233, 25).
    Shape3 = new TShapeWidget(this, Qt::white);
    Shape3->setObjectName(QStringLiteral("Shape3"));
    Shape3->setGeometry(Zoomed(QRect(97, 129, 233, 25)));

    Label1 = MakeLabel(this, "Label1", QStringLiteral("Drelk"), QRect(156, 19, 116, 55),
                       ZoomedDialogFont(QStringLiteral("Times New Roman"), 48, true));
    Label2 = MakeLabel(this, "Label2", QString::fromUtf8(kFreewareLine), QRect(42, 95, 342, 19),
                       arial16Bold, Qt::AlignHCenter | Qt::AlignTop);
    Label5 = MakeLabel(this, "Label5", QString::fromUtf8(kCreditLine1), QRect(41, 204, 342, 14),
                       arial11);
    Label6 = MakeLabel(this, "Label6", QString::fromUtf8(kCreditLine2), QRect(123, 220, 181, 14),
                       arial11, Qt::AlignHCenter | Qt::AlignTop);
    // The logo comes from the Qt resources; if it cannot be loaded, the label stays empty.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(Zoomed(QRect(20, 20, 65, 65)));
    const QPixmap logo(QStringLiteral(":/pictures/about_logo.png"));
    if (!logo.isNull()) {
        // A picture already at the label's zoomed size is used unchanged; any other is scaled
        // smoothly to fit, keeping its aspect ratio.
        Image1->setPixmap(
            logo.size() == Image1->size()
                ? logo
                : logo.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    lblVersion = MakeLabel(this, "lblVersion", QString(), QRect(260, 66, 27, 14), arial11);
    lblURL = MakeLabel(this, "lblURL", QString::fromUtf8(kLinkAddress), QRect(101, 132, 224, 19),
                       arial16Bold, Qt::AlignHCenter | Qt::AlignTop);
    // Tracking makes the label get MouseMove without a button held, and the filter then lets the
    // dialog handle those moves before the label does.
    lblURL->setMouseTracking(true);
    lblURL->installEventFilter(this);
    lblHomeOf = MakeLabel(this, "lblHomeOf", QString(), QRect(16, 172, 397, 19), arial16Bold,
                          Qt::AlignHCenter | Qt::AlignTop);
    Label3 = MakeLabel(this, "Label3", QStringLiteral("Come by for a visit!"),
                       QRect(31, 126, 52, 30), arial12, Qt::AlignHCenter | Qt::AlignTop);
    Label3->setWordWrap(true);
    Label8 = MakeLabel(this, "Label8", QStringLiteral("Lots to see and do!"),
                       QRect(338, 126, 64, 30), arial12, Qt::AlignHCenter | Qt::AlignTop);
    Label8->setWordWrap(true);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(Zoomed(QRect(340, 248, 75, 25)));
    // As the default button, OK is clicked by Enter.
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    chkShowScreen = new QCheckBox(QStringLiteral("Show this screen on start-up"), this);
    chkShowScreen->setObjectName(QStringLiteral("chkShowScreen"));
    chkShowScreen->setGeometry(Zoomed(QRect(4, 263, 181, 17)));
    // toggled fires for the program's changes as well as the user's, as a click event does.
    connect(chkShowScreen, &QCheckBox::toggled, this, &TDlgAbout::chkShowScreenClick);

    // Parented to the dialog, so it stops and goes with it; the first change comes one interval
    // after construction.
    tmrFlash = new QTimer(this);
    tmrFlash->setObjectName(QStringLiteral("tmrFlash"));
    tmrFlash->setInterval(kFlashIntervalMs);
    connect(tmrFlash, &QTimer::timeout, this, &TDlgAbout::tmrFlashTimer);
    tmrFlash->start();

    // Runs last because it uses the bevel, the link label, the check box and lblHomeOf, all made
    // above.
    FormCreate();
}

void TDlgAbout::FormCreate() {
    Bevel1->setEnabled(false);
    // A disabled Qt widget still keeps the pointer to itself; letting it through makes the moves
    // over the bevel moves over the dialog.
    Bevel1->setAttribute(Qt::WA_TransparentForMouseEvents);
    TCursorTable::Instance().Use(lblURL, 2);
    lblVersion->setText(QStringLiteral("1.7"));
    // Because toggled is already connected, a change of state here calls chkShowScreenClick, which
    // writes the same value back to the switch.
    chkShowScreen->setChecked(StartSwitch->Shown());
    setWindowTitle(ApplicationTitle() + QStringLiteral(": About"));
    RandomizeFromClock();
    // Tag starts at 0, so this first call shows index (0 + 1) % 3 = 1, the second of the three
    // lines.
    NextHomeOfLine();
}

QString TDlgAbout::HomeOfText(int index) {
    // Any index outside 0 to HomeOfLineCount - 1 gives an empty string.
    return index >= 0 && index < HomeOfLineCount ? QString::fromUtf8(kHomeOfLines[index])
                                                 : QString();
}

QColor TDlgAbout::FlashColour(int index) {
    return index >= 0 && index < FlashColourCount ? kFlashColours[index] : QColor();
}

QString TDlgAbout::LinkAddress() {
    return QString::fromUtf8(kLinkAddress);
}

void TDlgAbout::NextHomeOfLine() {
    // Wraps round: with Tag 2 the index is (2 + 1) % 3 = 0.
    const int index = (Tag + 1) % HomeOfLineCount;
    lblHomeOf->setText(HomeOfText(index));
    SetTextColour(lblHomeOf, FlashColour(static_cast<int>(Random(FlashColourCount))));
    // Tag is updated only after the text is set, so FlashTag reports the index on screen.
    Tag = index;
}

void TDlgAbout::tmrFlashTimer() {
    NextHomeOfLine();
}

void TDlgAbout::SetLinkHot(bool hot) {
    // Every mouse move calls here; the early return keeps the font and palette from being set
    // again when nothing changes.
    if (hot == Hot) {
        return;
    }
    Hot = hot;
    QFont font = lblURL->font();
    // The link stays bold in both states; only the underline and the colour mark it as hot.
    font.setBold(true);
    font.setUnderline(hot);
    lblURL->setFont(font);
    SetTextColour(lblURL, hot ? QColor(0, 0, 255) : QColor(0, 0, 0));
}

void TDlgAbout::lblURLMouseMove() {
    SetLinkHot(true);
}

void TDlgAbout::FormMouseMove() {
    SetLinkHot(false);
}

void TDlgAbout::showEvent(QShowEvent* event) {
    // Centred on the screen, wherever the window that opens it stands.
    if (const QScreen* where = screen()) {
        // The available area's centre minus half the dialog's size: a 427 x 280 dialog on a 1920 x
        // 1040 area at the origin, whose centre is (959, 519), goes to (746, 379).
        move(where->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(event);
}

void TDlgAbout::keyPressEvent(QKeyEvent* event) {
    // Escape answers through OK, as Enter does: the dialog has nothing to cancel.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdOK->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TDlgAbout::mouseMoveEvent(QMouseEvent* event) {
    // Turns the link off before QDialog handles the move.
    FormMouseMove();
    QDialog::mouseMoveEvent(event);
}

bool TDlgAbout::eventFilter(QObject* watched, QEvent* event) {
    // Events for other watched objects take the default path.
    if (watched != lblURL) {
        return QDialog::eventFilter(watched, event);
    }
    // The link keeps its mouse events: passed on, they would reach the dialog as moves over its
    // surface and turn the link off again at once.
    switch (event->type()) {
    case QEvent::MouseMove:
        lblURLMouseMove();
        return true;
    // A press or double click is swallowed for every button, but only the left one arms the click.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            LinkPressed = true;
        }
        return true;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Opening the link needs a left press and a left release both on the label; a release
        // outside the label's own rectangle only disarms it. The position is in the label's
        // coordinates, as is rect().
        if (mouse->button() == Qt::LeftButton && LinkPressed) {
            LinkPressed = false;
            if (lblURL->rect().contains(mouse->position().toPoint())) {
                lblURLClick();
            }
        }
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void TDlgAbout::lblURLClick() {
    // The wait cursor is restored when wait goes out of scope at the end of the method.
    TWaitCursor wait;
    // Whether a browser opened is not reported: a machine without one simply shows nothing.
    QDesktopServices::openUrl(QUrl::fromUserInput(lblURL->text()));
}

void TDlgAbout::chkShowScreenClick() {
    // Writes the box's current state on every toggle, whether it comes from a click or from
    // setChecked.
    StartSwitch->Set(chkShowScreen->isChecked());
}
