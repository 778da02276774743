// TDlgPlayers: layout, the OK rule, the level controls; ExecutePlayersDialog.
#include "app/dlg_players.h"

#include "app/application_title.h"
#include "app/dialog_fonts.h"
#include "foundation/kiv_exception.h"
#include "foundation/paths.h"
#include "game/game_state.h"
#include "px8/fallback_glyphs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <memory>

namespace {

constexpr int kLowestLevel = 1;
constexpr int kDefaultHighestLevel = 6;

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption,
                        QStyle::StandardPixmap icon, const QRect& place) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(Zoomed(place));
    const QIcon glyph = parent->style()->standardIcon(icon);
    if (!glyph.isNull()) {
        button->setIcon(glyph);
    }
    return button;
}

// The style of the level bars: the thumb is only as long as the bar's range asks for, down to
// a few pixels, where the usual minimum would fill the 57-pixel bar's whole track and hide the
// level it is set to.
class TLevelBarStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_ScrollBarSliderMin) {
            return Zoomed(kLevelThumbLength);
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    static constexpr int kLevelThumbLength = 7;
};

// A level scroll bar with a notch under the thumb's place for every level, so the level it is
// set to reads at a glance beside its number. Keys and mouse work as on any scroll bar.
class TLevelBar : public QScrollBar {
public:
    explicit TLevelBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
        auto* levelStyle = new TLevelBarStyle;
        levelStyle->setParent(this);
        setStyle(levelStyle);
        // In the tab order between its check box and the next name, so the keys can set it.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    // The arrow keys step the level, Page Up and Page Down too, Home and End go to either end.
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Down:
        case Qt::Key_PageDown:
            triggerAction(SliderSingleStepSub);
            break;
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_PageUp:
            triggerAction(SliderSingleStepAdd);
            break;
        case Qt::Key_Home:
            triggerAction(SliderToMinimum);
            break;
        case Qt::Key_End:
            triggerAction(SliderToMaximum);
            break;
        default:
            QScrollBar::keyPressEvent(event);
            return;
        }
        event->accept();
    }

    void paintEvent(QPaintEvent* event) override {
        QScrollBar::paintEvent(event);
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect groove = style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                     QStyle::SC_ScrollBarGroove, this);
        const QRect thumb = style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                    QStyle::SC_ScrollBarSlider, this);
        QPainter painter(this);
        // The track left of the thumb filled, so how far up the levels it is shows as a length.
        const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
        painter.fillRect(QRect(groove.left(), groove.top() + 2, thumb.left() - groove.left(),
                               groove.height() - 4),
                         palette().color(group, QPalette::Highlight));
        painter.setPen(palette().color(group, QPalette::WindowText));
        for (int level = minimum(); level <= maximum(); ++level) {
            const int x = groove.left() + thumb.width() / 2 +
                          QStyle::sliderPositionFromValue(minimum(), maximum(), level,
                                                          groove.width() - thumb.width());
            // The last step, the perfect player, has a notch through the whole track.
            const int top = level == maximum() ? groove.top() : groove.bottom() - 2;
            painter.drawLine(x, top, x, groove.bottom());
        }
        // The style draws no focus on a scroll bar; the keys set this one, so it shows it has them.
        if (hasFocus()) {
            QPen pen(palette().color(QPalette::Active, QPalette::Highlight));
            pen.setWidth(std::max(1, height() / 9));
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            const int inset = pen.width() / 2;
            painter.drawRect(rect().adjusted(inset, inset, -inset - 1, -inset - 1));
        }
    }
};

} // namespace

QString PlayerNameKey(const QString& name) {
    qsizetype first = 0;
    qsizetype last = name.size();
    while (first < last && name[first].unicode() <= 0x20) {
        ++first;
    }
    while (last > first && name[last - 1].unicode() <= 0x20) {
        --last;
    }
    QString key = name.mid(first, last - first);
    for (QChar& c : key) {
        if (c.unicode() >= u'A' && c.unicode() <= u'Z') {
            c = QChar(c.unicode() + (u'a' - u'A'));
        }
    }
    return key;
}

QString PlayerNameNote(const QString& name) {
    bool plain = false;
    for (QChar c : name) {
        const char16_t unit = c.unicode();
        // Drawn as a mark on the board, as the text block shows every control character.
        if (unit < 0x20 || (unit >= 0x7F && unit < 0xA0)) {
            return QStringLiteral("Control characters in this name show as ? on the board.");
        }
        // What the board draws as nothing needs no plain font.
        plain = plain || (TFallbackPainter::NeedsWithAllPages(unit) && !HasNoPicture(unit));
    }
    return plain ? QStringLiteral("Some letters of this name show in a plain font on the board.")
                 : QString();
}

bool PlayerNamesAcceptable(const QString& name1, const QString& name2) {
    const QString key1 = PlayerNameKey(name1);
    const QString key2 = PlayerNameKey(name2);
    return !key1.isEmpty() && !key2.isEmpty() && key1 != key2;
}

TDlgPlayers::TDlgPlayers(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DlgPlayers"));
    setWindowTitle(QStringLiteral("Set Player Names"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFont(ZoomedDialogFont(QStringLiteral("MS Sans Serif"), 11));
    setFixedSize(Zoomed(QSize(454, 180)));

    cmdOK = MakeButton(this, QStringLiteral("cmdOK"), QStringLiteral("OK"),
                       QStyle::SP_DialogOkButton, QRect(145, 145, 77, 27));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    cmdCancel = MakeButton(this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel"),
                           QStyle::SP_DialogCancelButton, QRect(231, 145, 77, 27));
    // Escape rejects every dialog already; the button gives the mouse the same way out.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    MakePlayerGroup(8, QStringLiteral("Player 1"), gbxPlayer1, txtPlayer1, chkAuto1, lblLevel1,
                    scrLevel1, lblLevNum1);
    MakePlayerGroup(76, QStringLiteral("Player 2"), gbxPlayer2, txtPlayer2, chkAuto2, lblLevel2,
                    scrLevel2, lblLevNum2);
    // Under the name and the check box, left of where the word Perfect may stand.
    lblNote1 = new QLabel(gbxPlayer1);
    lblNote1->setGeometry(Zoomed(QRect(12, 46, 290, 13)));
    lblNote1->hide();
    lblNote2 = new QLabel(gbxPlayer2);
    lblNote2->setGeometry(Zoomed(QRect(12, 46, 290, 13)));
    lblNote2->hide();
    gbxPlayer1->setObjectName(QStringLiteral("gbxPlayer1"));
    txtPlayer1->setObjectName(QStringLiteral("txtPlayer1"));
    chkAuto1->setObjectName(QStringLiteral("chkAuto1"));
    lblLevel1->setObjectName(QStringLiteral("lblLevel1"));
    scrLevel1->setObjectName(QStringLiteral("scrLevel1"));
    lblLevNum1->setObjectName(QStringLiteral("lblLevNum1"));
    gbxPlayer2->setObjectName(QStringLiteral("gbxPlayer2"));
    txtPlayer2->setObjectName(QStringLiteral("txtPlayer2"));
    chkAuto2->setObjectName(QStringLiteral("chkAuto2"));
    lblLevel2->setObjectName(QStringLiteral("lblLevel2"));
    scrLevel2->setObjectName(QStringLiteral("scrLevel2"));
    lblLevNum2->setObjectName(QStringLiteral("lblLevNum2"));
    lblNote1->setObjectName(QStringLiteral("lblNote1"));
    lblNote2->setObjectName(QStringLiteral("lblNote2"));

    connect(txtPlayer1, &QLineEdit::textChanged, this, &TDlgPlayers::txtPlayerChange);
    connect(txtPlayer2, &QLineEdit::textChanged, this, &TDlgPlayers::txtPlayerChange);
    // toggled fires for the program's changes as well as the user's, as a click event does.
    connect(chkAuto1, &QCheckBox::toggled, this, &TDlgPlayers::chkAuto1Click);
    connect(chkAuto2, &QCheckBox::toggled, this, &TDlgPlayers::chkAuto2Click);
    connect(scrLevel1, &QScrollBar::valueChanged, this, &TDlgPlayers::scrLevel1Change);
    connect(scrLevel2, &QScrollBar::valueChanged, this, &TDlgPlayers::scrLevel2Change);

    setTabOrder(txtPlayer1, chkAuto1);
    setTabOrder(chkAuto1, scrLevel1);
    setTabOrder(scrLevel1, txtPlayer2);
    setTabOrder(txtPlayer2, chkAuto2);
    setTabOrder(chkAuto2, scrLevel2);
    setTabOrder(scrLevel2, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    txtPlayerChange();
}

void TDlgPlayers::MakePlayerGroup(int top, const QString& caption, QGroupBox*& group,
                                  QLineEdit*& name, QCheckBox*& automatic, QLabel*& levelCaption,
                                  QScrollBar*& level, QLabel*& levelNumber) {
    group = new QGroupBox(caption, this);
    group->setGeometry(Zoomed(QRect(9, top, 432, 61)));
    name = new QLineEdit(group);
    name->setGeometry(Zoomed(QRect(12, 24, 157, 21)));
    // As long a name as the settings and the statistics keep whole: a name comes back as typed.
    name->setMaxLength(static_cast<int>(kPlayerNameMax));
    automatic = new QCheckBox(QStringLiteral("Computer-controlled"), group);
    automatic->setGeometry(Zoomed(QRect(184, 27, 113, 17)));
    // The caption is a few pixels wider in the faces we have than the box was drawn for; a
    // tighter gap after the tick and the room up to the level caption keep it whole.
    automatic->setStyleSheet(QStringLiteral("QCheckBox { spacing: %1px; }").arg(Zoomed(4)));
    automatic->resize(
        std::min(std::max(Zoomed(113), automatic->sizeHint().width()), Zoomed(308 - 184 - 1)),
        Zoomed(17));
    levelCaption = new QLabel(QStringLiteral("Level"), group);
    levelCaption->setGeometry(Zoomed(QRect(308, 28, 26, 13)));
    level = new TLevelBar(group);
    level->setGeometry(Zoomed(QRect(343, 26, 57, 17)));
    level->setRange(kLowestLevel, kDefaultHighestLevel);
    level->setSingleStep(1);
    level->setPageStep(1);
    level->setValue(kLowestLevel);
    level->setToolTip(QStringLiteral("The computer's level: 1 plays easily, each step looks "
                                     "further ahead; the last step, Perfect, always plays the "
                                     "best move there is."));
    levelNumber = new QLabel(QString::number(kLowestLevel), group);
    levelNumber->setGeometry(Zoomed(QRect(408, 28, 17, 13)));
}

void TDlgPlayers::SetMaxLevel(uint8_t cap) {
    if (cap < kLowestLevel) {
        throw KivException("SetMaxLevel: the highest level " + std::to_string(cap) +
                           " is below the lowest level " + std::to_string(kLowestLevel));
    }
    // One step beyond the highest look-ahead stands the perfect player.
    scrLevel1->setMaximum(cap + 1);
    scrLevel2->setMaximum(cap + 1);
    // A bar already at the new top now stands for the perfect player.
    scrLevel1Change();
    scrLevel2Change();
}

void TDlgPlayers::txtPlayerChange() {
    cmdOK->setEnabled(PlayerNamesAcceptable(txtPlayer1->text(), txtPlayer2->text()));
    const auto note = [](QLineEdit* name, QLabel* line) {
        const QString text = PlayerNameNote(name->text());
        line->setText(text);
        line->setAccessibleName(text);
        line->setVisible(!text.isEmpty());
        // Told with the field too, so a screen reader says it where the name is typed.
        name->setAccessibleDescription(text);
    };
    note(txtPlayer1, lblNote1);
    note(txtPlayer2, lblNote2);
}

void TDlgPlayers::chkAuto1Click() {
    scrLevel1->setEnabled(chkAuto1->isChecked());
}

void TDlgPlayers::chkAuto2Click() {
    scrLevel2->setEnabled(chkAuto2->isChecked());
}

namespace {

// The level a bar shows: its number, or "Perfect" at the step beyond the highest look-ahead.
QString LevelText(const QScrollBar* bar) {
    return bar->value() == bar->maximum() ? QStringLiteral("Perfect")
                                          : QString::number(bar->value());
}

// The name in a field: a field at its longest length may have cut a pair of surrogates in two,
// and the half left is no character.
std::string NameIn(const QLineEdit* field) {
    QString name = field->text();
    if (!name.isEmpty() && name.back().isHighSurrogate()) {
        name.chop(1);
    }
    return name.toStdString();
}

uint8_t LevelOf(const QScrollBar* bar) {
    return bar->value() == bar->maximum() ? PerfectLevel : static_cast<uint8_t>(bar->value());
}

// The number beside the bar has room for two digits; the perfect player's name goes under it.
void ShowLevel(const QScrollBar* bar, QLabel* number) {
    const bool perfect = bar->value() == bar->maximum();
    number->setText(LevelText(bar));
    QFont font = number->font();
    font.setBold(perfect);
    number->setFont(font);
    number->setGeometry(Zoomed(perfect ? QRect(343, 44, 82, 13) : QRect(408, 28, 17, 13)));
}

} // namespace

void TDlgPlayers::scrLevel1Change() {
    ShowLevel(scrLevel1, lblLevNum1);
}

void TDlgPlayers::scrLevel2Change() {
    ShowLevel(scrLevel2, lblLevNum2);
}

void TDlgPlayers::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // OK takes the focus first, so Enter confirms unchanged names at once; a disabled OK cannot
    // take it, and Qt then leaves it with the first name.
    cmdOK->setFocus(Qt::OtherFocusReason);
}

bool ExecutePlayersDialog(std::string& name1, std::string& name2, uint8_t& level1, uint8_t& level2,
                          uint8_t cap) {
    auto dialog = std::make_unique<TDlgPlayers>();
    dialog->txtPlayer1->setText(QString::fromStdString(name1));
    dialog->txtPlayer2->setText(QString::fromStdString(name2));
    try {
        dialog->SetMaxLevel(cap);
    } catch (const KivException& e) {
        dialog.reset();
        QMessageBox::critical(nullptr, ApplicationTitle(), QString::fromStdString(e.what()));
        return false;
    }
    const auto setUp = [](uint8_t level, QCheckBox* automatic, QScrollBar* bar) {
        automatic->setChecked(level > 0);
        bar->setEnabled(level > 0);
        if (level > 0) {
            bar->setValue(level == PerfectLevel ? bar->maximum() : level);
        }
    };
    setUp(level1, dialog->chkAuto1, dialog->scrLevel1);
    setUp(level2, dialog->chkAuto2, dialog->scrLevel2);
    if (dialog->exec() != QDialog::Accepted) {
        return false;
    }
    name1 = NameIn(dialog->txtPlayer1);
    name2 = NameIn(dialog->txtPlayer2);
    level1 = dialog->chkAuto1->isChecked() ? LevelOf(dialog->scrLevel1) : 0;
    level2 = dialog->chkAuto2->isChecked() ? LevelOf(dialog->scrLevel2) : 0;
    return true;
}
