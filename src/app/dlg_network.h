// TDlgNetwork: "Play Over the Network…": hosting a game with an invitation code to hand on, or
// joining one with a code the host gave; the games hosted on this network are listed to join.
#pragma once

#include <QDialog>
#include <QHostAddress>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TNetGame;
class TNetListing;

class TDlgNetwork : public QDialog {
    Q_OBJECT
public:
    // `name` is this side's player; the code names `address` when it is not null. The texts are
    // drawn `zoom` times their usual size, as the window is.
    TDlgNetwork(QWidget* parent, TNetGame& game, const QString& name,
                const QHostAddress& address = QHostAddress(), int zoom = 1);

    QTabWidget* tabs;
    // Host a game.
    QComboBox* cbxStarter;
    QCheckBox* chkHints;
    QPushButton* cmdHost;
    // The code as it is to be copied, broken between its groups over a few lines.
    QPlainTextEdit* txtCodeShown;
    QPushButton* cmdCopy;
    QLabel* lblHostMessage;
    // Join a game: the games hosted on this network, or why they cannot be listed.
    QLabel* lblGamesTitle;
    QListWidget* lstGames;
    QLabel* lblGames;
    QLineEdit* txtCode;
    QPushButton* cmdJoin;
    QLabel* lblJoinMessage;
    QPushButton* cmdClose;

    void HostClick();
    void CopyClick();
    void JoinClick();

protected:
    void reject() override;

private:
    void Failed(const QString& message);
    void ShowListedGames();
    void ListedGameChosen();
    // An invitation is out (or no longer): its terms are fixed and the join page is shut.
    void SetHosting(bool hosting);
    void ShowJoinMessage(const QString& text, bool problem);
    void ShowHostMessage(const QString& text, bool problem);
    static void ShowMessage(QLabel& label, const QString& text, bool problem);

    TNetGame& Game;
    QString Name;
    QHostAddress Address;
    TNetListing* Listing;
};
