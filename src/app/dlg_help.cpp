// TDlgHelp: loading the rules document, the anchored layout; ShowRulesDialog.
#include "app/dlg_help.h"

#include "app/application_title.h"
#include "app/cursor_table.h"
#include "app/dialog_fonts.h"
#include "app/dlg_how_to_play.h"
#include "foundation/kiv_exception.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>

#include <memory>

namespace {

constexpr int kClientWidth = 515;
constexpr int kClientHeight = 319;
// How far the close button and the text keep from the right and bottom edges as the window
// grows or shrinks.
constexpr int kCloseRightGap = kClientWidth - (437 + 75);
constexpr int kCloseBottomGap = kClientHeight - (288 + 25);
constexpr int kTextRightGap = kClientWidth - (3 + 509);
constexpr int kTextBottomGap = kClientHeight - (3 + 277);

// The keys of the game window, shown after the rules.
constexpr char kKeyboardShortcuts[] = R"(
<h3>Keyboard shortcuts</h3>
<table cellspacing="0" cellpadding="2">
<tr><td><b>1</b>, <b>2</b>, <b>3</b></td><td>play that many squares, when it is offered</td></tr>
<tr><td><b>Left</b>, <b>Right</b></td><td>choose between the two offered squares</td></tr>
<tr><td><b>Enter</b>, <b>Space</b></td><td>play the chosen square, or press the button that has the focus</td></tr>
<tr><td><b>Tab</b>, <b>Shift+Tab</b></td><td>go through the offered squares and the buttons</td></tr>
<tr><td><b>F2</b>, <b>Ctrl+N</b></td><td>abandon this game, start a new one</td></tr>
<tr><td><b>F1</b></td><td>these rules</td></tr>
<tr><td><b>Ctrl+Z</b></td><td>take your last move back (against the computer its reply goes too; two players must agree)</td></tr>
<tr><td><b>F3</b></td><td>the players' statistics</td></tr>
<tr><td><b>Ctrl+P</b></td><td>player names and computer levels</td></tr>
<tr><td><b>M</b></td><td>sound on or off</td></tr>
<tr><td><b>H</b></td><td>hint: the best of the offered squares and what each is worth</td></tr>
<tr><td><b>A</b></td><td>analysis of the last game that ended</td></tr>
<tr><td><b>Ctrl+Q</b></td><td>quit (the names, levels and sound setting are kept)</td></tr>
<tr><td><b>Esc</b></td><td>close a dialog</td></tr>
</table>
)";

} // namespace

TDlgHelp::TDlgHelp(QWidget* parent, const QString& resourceName) : QDialog(parent) {
    setObjectName(QStringLiteral("DlgHelp"));
    setWindowTitle(QStringLiteral("Rules of Drelk"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(DialogFont(QStringLiteral("Arial"), 12));
    resize(kClientWidth, kClientHeight);
    // Small enough to get out of the way, large enough that the button never covers the text.
    setMinimumSize(200, 120);

    richHelp = new QTextBrowser(this);
    richHelp->setObjectName(QStringLiteral("richHelp"));
    richHelp->setGeometry(3, 3, 509, 277);
    richHelp->setFont(DialogFont(QStringLiteral("Arial"), 12));
    richHelp->setReadOnly(true);
    richHelp->setOpenLinks(false);
    richHelp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    richHelp->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setGeometry(437, 288, 75, 25);
    cmdClose->setDefault(true);
    TCursorTable::Instance().Use(cmdClose, 1);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);

    cmdHowToPlay = new QPushButton(QStringLiteral("How to play"), this);
    cmdHowToPlay->setObjectName(QStringLiteral("cmdHowToPlay"));
    cmdHowToPlay->setGeometry(3, 288, 100, 25);
    cmdHowToPlay->setAutoDefault(false);
    TCursorTable::Instance().Use(cmdHowToPlay, 1);
    connect(cmdHowToPlay, &QPushButton::clicked, this, [this] { ShowHowToPlayDialog(this); });

    LoadRules(resourceName);
    // Through the end and back: the view settles at the top of the document.
    richHelp->moveCursor(QTextCursor::End);
    richHelp->moveCursor(QTextCursor::Start);
}

void TDlgHelp::LoadRules(const QString& resourceName) {
    QFile resource(QStringLiteral(":/") + resourceName);
    if (!resource.open(QIODevice::ReadOnly)) {
        throw KivException("LoadRules: resource " + resourceName.toStdString() + " not found");
    }
    QString text = QString::fromUtf8(resource.readAll());
    resource.close();
    // The list of keys goes after the last section of the rules.
    const qsizetype bodyEnd = text.lastIndexOf(QStringLiteral("</body>"), -1, Qt::CaseInsensitive);
    text.insert(bodyEnd < 0 ? text.size() : bodyEnd, QString::fromUtf8(kKeyboardShortcuts));
    richHelp->setHtml(text);
}

void TDlgHelp::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

void TDlgHelp::FormResize() {
    const int w = width();
    const int h = height();
    cmdClose->move(w - kCloseRightGap - cmdClose->width(),
                   h - kCloseBottomGap - cmdClose->height());
    cmdHowToPlay->move(cmdHowToPlay->x(), cmdClose->y());
    richHelp->resize(std::max(0, w - kTextRightGap - richHelp->x()),
                     std::max(0, h - kTextBottomGap - richHelp->y()));
    richHelp->update();
}

void ShowRulesDialog(const QString& resourceName) {
    std::unique_ptr<TDlgHelp> dialog;
    try {
        dialog = std::make_unique<TDlgHelp>(nullptr, resourceName);
    } catch (const KivException& e) {
        QMessageBox::critical(nullptr, ApplicationTitle(), QString::fromStdString(e.what()));
        return;
    }
    dialog->exec();
}
