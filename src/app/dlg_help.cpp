// TDlgHelp: loading the rules document, the anchored layout; ShowRulesDialog.
#include "app/dlg_help.h"

#include "app/application_title.h"
#include "app/command_table.h"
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

} // namespace

TDlgHelp::TDlgHelp(QWidget* parent, const QString& resourceName) : QDialog(parent) {
    setObjectName(QStringLiteral("DlgHelp"));
    setWindowTitle(QStringLiteral("Rules of Drelk"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(ZoomedDialogFont(QStringLiteral("Arial"), 12));
    resize(Zoomed(QSize(kClientWidth, kClientHeight)));
    // Small enough to get out of the way, large enough that the button never covers the text.
    setMinimumSize(Zoomed(QSize(200, 120)));

    richHelp = new QTextBrowser(this);
    richHelp->setObjectName(QStringLiteral("richHelp"));
    richHelp->setGeometry(Zoomed(QRect(3, 3, 509, 277)));
    richHelp->setFont(ZoomedDialogFont(QStringLiteral("Arial"), 12));
    richHelp->setReadOnly(true);
    richHelp->setOpenLinks(false);
    richHelp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    richHelp->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setGeometry(Zoomed(QRect(437, 288, 75, 25)));
    cmdClose->setDefault(true);
    TCursorTable::Instance().Use(cmdClose, 1);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);

    cmdHowToPlay = new QPushButton(QStringLiteral("How to play"), this);
    cmdHowToPlay->setObjectName(QStringLiteral("cmdHowToPlay"));
    cmdHowToPlay->setGeometry(Zoomed(QRect(3, 288, 100, 25)));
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
    // The list of the window's keys, made from its commands, goes after the last section of the
    // rules.
    const qsizetype bodyEnd = text.lastIndexOf(QStringLiteral("</body>"), -1, Qt::CaseInsensitive);
    text.insert(bodyEnd < 0 ? text.size() : bodyEnd, KeyListHtml());
    richHelp->setHtml(text);
}

void TDlgHelp::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

void TDlgHelp::FormResize() {
    const int w = width();
    const int h = height();
    cmdClose->move(w - Zoomed(kCloseRightGap) - cmdClose->width(),
                   h - Zoomed(kCloseBottomGap) - cmdClose->height());
    cmdHowToPlay->move(cmdHowToPlay->x(), cmdClose->y());
    richHelp->resize(std::max(0, w - Zoomed(kTextRightGap) - richHelp->x()),
                     std::max(0, h - Zoomed(kTextBottomGap) - richHelp->y()));
    richHelp->update();
}

void TDlgHelp::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Once the text is laid out at the dialog's size the anchor has its place.
    if (!OpenAt.isEmpty()) {
        richHelp->scrollToAnchor(OpenAt);
    }
}

void ShowRulesDialog(const QString& resourceName, const QString& anchor) {
    std::unique_ptr<TDlgHelp> dialog;
    try {
        dialog = std::make_unique<TDlgHelp>(nullptr, resourceName);
    } catch (const KivException& e) {
        QMessageBox::critical(nullptr, ApplicationTitle(), QString::fromStdString(e.what()));
        return;
    }
    dialog->OpenAt = anchor;
    dialog->exec();
}
