// TDlgNetwork: the two pages, hosting and joining, and what each says while the other player is
// awaited.
#include "app/dlg_network.h"

#include "app/dialog_fonts.h"
#include "app/net_game.h"
#include "app/net_listing.h"
#include "net/net_wire.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QFont CodeFont(int zoom) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13 * zoom);
    return font;
}

QLabel* MessageLabel(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    // Room for two lines, so that the page does not jump when a message comes.
    label->setMinimumHeight(2 * label->fontMetrics().lineSpacing());
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

TDlgNetwork::TDlgNetwork(QWidget* parent, TNetGame& game, const QString& name,
                         const QHostAddress& address, int zoom)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), Game(game),
      Name(name), Address(address), Listing(new TNetListing(this)) {
    setObjectName(QStringLiteral("DlgNetwork"));
    setWindowTitle(QStringLiteral("Play Over the Network"));
    setFont(DialogFont(QStringLiteral("Arial"), 12 * zoom));
    auto* layout = new QVBoxLayout(this);
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    layout->addWidget(tabs);

    auto* host = new QWidget(tabs);
    auto* hostLayout = new QVBoxLayout(host);
    auto* terms = new QFormLayout;
    cbxStarter = new QComboBox(host);
    cbxStarter->setObjectName(QStringLiteral("cbxStarter"));
    // In the order of the choices' values.
    cbxStarter->addItem(QStringLiteral("Drawn at random"),
                        static_cast<int>(TStarterChoice::Random));
    cbxStarter->addItem(QStringLiteral("I start"), static_cast<int>(TStarterChoice::Host));
    cbxStarter->addItem(QStringLiteral("The other player starts"),
                        static_cast<int>(TStarterChoice::Guest));
    terms->addRow(QStringLiteral("Who starts:"), cbxStarter);
    hostLayout->addLayout(terms);
    chkHints = new QCheckBox(QStringLiteral("Hints allowed"), host);
    chkHints->setObjectName(QStringLiteral("chkHints"));
    chkHints->setChecked(true);
    chkHints->setToolTip(QStringLiteral("Untick for a fair game: neither player can ask for a "
                                        "hint or play with Perfect"));
    hostLayout->addWidget(chkHints);
    cmdHost = new QPushButton(QStringLiteral("Make an invitation"), host);
    cmdHost->setObjectName(QStringLiteral("cmdHost"));
    // Enter on the page makes the invitation, as Enter in the code field joins.
    cmdHost->setDefault(true);
    hostLayout->addWidget(cmdHost, 0, Qt::AlignLeft);
    hostLayout->addWidget(new QLabel(QStringLiteral("Invitation code:"), host));
    auto* codeRow = new QHBoxLayout;
    txtCodeShown = new QPlainTextEdit(host);
    txtCodeShown->setObjectName(QStringLiteral("txtCodeShown"));
    txtCodeShown->setReadOnly(true);
    // Read out loud or copied by hand, every character must be told apart: a fixed face.
    txtCodeShown->setFont(CodeFont(zoom));
    txtCodeShown->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    txtCodeShown->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The whole code on lines of eight groups: four lines for an IPv4 address (25 groups with
    // the prefix) as for an IPv6 one (29).
    const QFontMetrics code(txtCodeShown->font());
    txtCodeShown->setFixedSize(code.horizontalAdvance(QStringLiteral("ABCD-")) * 8 + 16,
                               code.lineSpacing() * 4 + 14);
    codeRow->addWidget(txtCodeShown);
    cmdCopy = new QPushButton(QStringLiteral("Copy"), host);
    cmdCopy->setObjectName(QStringLiteral("cmdCopy"));
    cmdCopy->setEnabled(false);
    codeRow->addWidget(cmdCopy);
    hostLayout->addLayout(codeRow);
    lblHostMessage = MessageLabel(host, QStringLiteral("lblHostMessage"));
    hostLayout->addWidget(lblHostMessage);
    hostLayout->addStretch();
    tabs->addTab(host, QStringLiteral("Host a game"));

    auto* join = new QWidget(tabs);
    auto* joinLayout = new QVBoxLayout(join);
    lblGamesTitle = new QLabel(QStringLiteral("Games on this network:"), join);
    joinLayout->addWidget(lblGamesTitle);
    lstGames = new QListWidget(join);
    lstGames->setObjectName(QStringLiteral("lstGames"));
    lstGames->setMaximumHeight(5 * lstGames->fontMetrics().lineSpacing() + 8);
    joinLayout->addWidget(lstGames);
    lblGames = MessageLabel(join, QStringLiteral("lblGames"));
    joinLayout->addWidget(lblGames);
    joinLayout->addWidget(new QLabel(QStringLiteral("Invitation code from the host:"), join));
    txtCode = new QLineEdit(join);
    txtCode->setObjectName(QStringLiteral("txtCode"));
    txtCode->setFont(CodeFont(zoom));
    txtCode->setPlaceholderText(QStringLiteral("DRELK-…"));
    joinLayout->addWidget(txtCode);
    cmdJoin = new QPushButton(QStringLiteral("Join"), join);
    cmdJoin->setObjectName(QStringLiteral("cmdJoin"));
    joinLayout->addWidget(cmdJoin, 0, Qt::AlignLeft);
    lblJoinMessage = MessageLabel(join, QStringLiteral("lblJoinMessage"));
    joinLayout->addWidget(lblJoinMessage);
    joinLayout->addStretch();
    tabs->addTab(join, QStringLiteral("Join a game"));

    auto* buttons = new QDialogButtonBox(this);
    cmdClose = buttons->addButton(QDialogButtonBox::Cancel);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    layout->addWidget(buttons);

    connect(cmdHost, &QPushButton::clicked, this, &TDlgNetwork::HostClick);
    connect(cmdCopy, &QPushButton::clicked, this, &TDlgNetwork::CopyClick);
    connect(cmdJoin, &QPushButton::clicked, this, &TDlgNetwork::JoinClick);
    connect(txtCode, &QLineEdit::returnPressed, this, &TDlgNetwork::JoinClick);
    connect(cmdClose, &QPushButton::clicked, this, &TDlgNetwork::reject);
    connect(lstGames, &QListWidget::currentRowChanged, this, &TDlgNetwork::ListedGameChosen);
    connect(Listing, &TNetListing::changed, this, &TDlgNetwork::ShowListedGames);
    // Once the other player is in, or the invitation given up, the game is no longer listed.
    connect(&Game, &TNetGame::joined, Listing, &TNetListing::Withdraw);
    connect(&Game, &TNetGame::joined, this, &QDialog::accept);
    connect(&Game, &TNetGame::failed, this, &TDlgNetwork::Failed);
    connect(&Game, &TNetGame::turnedAway, this, [this](const QString& why) {
        ShowHostMessage(why + QStringLiteral(". Still waiting for the invited player…"), true);
    });
    Listing->Browse();
    ShowListedGames();
}

void TDlgNetwork::HostClick() {
    QString error;
    const auto starter = static_cast<TStarterChoice>(cbxStarter->currentData().toInt());
    const QString code = Game.Host({starter, chkHints->isChecked()}, Name, &error, Address);
    if (code.isEmpty()) {
        ShowHostMessage(error, true);
        return;
    }
    // Listed on this network for whoever looks: the name, the port and a short id, never the
    // secret, which only the code carries.
    if (const auto invitation = DecodeInvitation(code.toStdString())) {
        Listing->Publish(Name, invitation->Port, invitation->Fingerprint.data());
    }
    txtCodeShown->setPlainText(code);
    txtCodeShown->selectAll();
    txtCodeShown->setFocus();
    SetHosting(true);
    ShowHostMessage(QStringLiteral("Give this code to the other player. Waiting for them to "
                                   "join…"),
                    false);
}

void TDlgNetwork::CopyClick() {
    QApplication::clipboard()->setText(txtCodeShown->toPlainText());
    ShowHostMessage(QStringLiteral("The code is on the clipboard. Waiting for the other player "
                                   "to join…"),
                    false);
}

void TDlgNetwork::JoinClick() {
    if (!cmdJoin->isEnabled()) {
        return;
    }
    const QString problem = Game.Join(txtCode->text(), Name);
    if (!problem.isEmpty()) {
        ShowJoinMessage(problem, true);
        return;
    }
    cmdJoin->setEnabled(false);
    txtCode->setReadOnly(true);
    tabs->setTabEnabled(0, false);
    ShowJoinMessage(QStringLiteral("Connecting to the host…"), false);
}

void TDlgNetwork::Failed(const QString& message) {
    // The attempt is over: the page may try again.
    if (tabs->currentIndex() == 1) {
        cmdJoin->setEnabled(true);
        txtCode->setReadOnly(false);
        tabs->setTabEnabled(0, true);
        ShowJoinMessage(message, true);
        return;
    }
    Listing->Withdraw();
    SetHosting(false);
    txtCodeShown->clear();
    ShowHostMessage(message, true);
}

void TDlgNetwork::ShowListedGames() {
    lstGames->clear();
    // Without a listing, its message alone stands where the list was.
    lblGamesTitle->setVisible(Listing->Available());
    if (!Listing->Available()) {
        lstGames->setVisible(false);
        ShowMessage(*lblGames, Listing->Problem(), false);
        return;
    }
    lstGames->setVisible(true);
    // A game is seen once on every interface and protocol that reaches it: it is listed once.
    QStringList shown;
    for (const TListedGame& game : Listing->Games()) {
        const QString entry = game.Text() + QLatin1Char('\n') + game.Id;
        if (shown.contains(entry)) {
            continue;
        }
        shown.append(entry);
        auto* item = new QListWidgetItem(game.Text(), lstGames);
        item->setData(Qt::UserRole, game.Name);
    }
    ShowMessage(*lblGames,
                shown.isEmpty() ? QStringLiteral("No game is hosted on this network just now.")
                                : QString(),
                false);
}

void TDlgNetwork::ListedGameChosen() {
    const QListWidgetItem* item = lstGames->currentItem();
    if (item == nullptr || !cmdJoin->isEnabled()) {
        return;
    }
    // The listing carries no secret: the code itself comes from the host.
    ShowJoinMessage(QStringLiteral("Ask %1 for the invitation code and paste it below.")
                        .arg(item->data(Qt::UserRole).toString()),
                    false);
}

void TDlgNetwork::SetHosting(bool hosting) {
    // The terms are those of the invitation out; the join page would start a second game.
    for (QWidget* w : {static_cast<QWidget*>(cbxStarter), static_cast<QWidget*>(chkHints),
                       static_cast<QWidget*>(cmdHost)}) {
        w->setEnabled(!hosting);
    }
    cmdCopy->setEnabled(hosting);
    tabs->setTabEnabled(1, !hosting);
}

void TDlgNetwork::ShowJoinMessage(const QString& text, bool problem) {
    ShowMessage(*lblJoinMessage, text, problem);
}

void TDlgNetwork::ShowHostMessage(const QString& text, bool problem) {
    ShowMessage(*lblHostMessage, text, problem);
}

void TDlgNetwork::ShowMessage(QLabel& label, const QString& text, bool problem) {
    label.setText(text);
    // A problem stands out from the page's other texts.
    label.setStyleSheet(problem ? QStringLiteral("QLabel { color: rgb(160, 0, 0); }") : QString());
}

void TDlgNetwork::reject() {
    // Nobody is let in once the dialog is gone.
    Listing->Withdraw();
    if (Game.Waiting()) {
        Game.Leave(QString());
    }
    QDialog::reject();
}
