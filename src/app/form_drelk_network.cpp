// TFormDrelk's network play: the command that opens the dialog, the board lent to a game against
// another copy, and the window's own game given back afterwards.
#include "app/form_drelk_network.h"
#include "app/application_title.h"
#include "app/dlg_network.h"
#include "app/form_drelk.h"
#include "app/game_memory.h"
#include "app/net_game.h"
#include "app/view/board_view.h"
#include "game/game_record.h"
#include "game/turn_flow.h"

#include <QMessageBox>
#include <QTimer>

void TFormDrelk::PlayOverNetwork() {
    if (!CreateDone || InSearch) {
        return;
    }
    if (NetGame != nullptr && NetGame->Playing()) {
        QMessageBox::information(this, ApplicationTitle(),
                                 QStringLiteral("A network game is being played. Start a new "
                                                "game to leave it first."));
        return;
    }
    if (!LeaveNetworkGame()) {
        return;
    }
    if (NetSeat == nullptr) {
        NetSeat = std::make_unique<TNetworkSeat>(*this);
    }
    NetGame = std::make_unique<TNetGame>(*NetSeat);
    connect(
        NetGame.get(), &TNetGame::ended, this,
        [this](TNetEnd, const QString&, const QString& problem) {
            UpdateKeySelection();
            if (!problem.isEmpty()) {
                // Told once the game's own handlers are done.
                QTimer::singleShot(0, this, [this, problem] {
                    QMessageBox::warning(
                        this, ApplicationTitle(),
                        QStringLiteral("The abandoned game could not be counted: %1").arg(problem));
                });
            }
        });
    connect(NetGame.get(), &TNetGame::undoAsked, this, [this](const QString& name) {
        // Asked once the game's own handlers are done; the other side waits for the answer.
        QTimer::singleShot(0, this, [this, name] {
            QMessageBox box(
                QMessageBox::Question, ApplicationTitle(),
                QStringLiteral("%1 asks to take back their last move. Do you agree?").arg(name),
                QMessageBox::Yes | QMessageBox::No, this);
            box.setObjectName(QStringLiteral("UndoQuestion"));
            box.setDefaultButton(QMessageBox::No);
            box.setEscapeButton(QMessageBox::No);
            const bool agree = box.exec() == QMessageBox::Yes;
            if (NetGame != nullptr) {
                NetGame->AnswerUndo(agree);
            }
        });
    });
    connect(NetGame.get(), &TNetGame::moveTakenBack, this, [this] {
        // The window's own record of the turns goes back with the game's.
        TakeBackInRecord();
    });
    // A test or a machine with several networks may name the address the code carries.
    const QString address = qEnvironmentVariable("DRELK_NET_ADDRESS");
    TDlgNetwork dialog(this, *NetGame, PlayerName(1),
                       address.isEmpty() ? QHostAddress() : QHostAddress(address), Zoom());
    const bool joined = dialog.exec() == QDialog::Accepted;
    if (!joined && NetGame != nullptr && !NetGame->Playing()) {
        NetGame.reset();
    }
    UpdateKeySelection();
}

bool TFormDrelk::LeaveNetworkGame() {
    if (NetGame == nullptr) {
        return true;
    }
    if (NetGame->Playing()) {
        QMessageBox box(
            QMessageBox::Question, ApplicationTitle(),
            QStringLiteral("Leave the game with %1? It ends unscored.").arg(NetGame->PeerName()),
            QMessageBox::Yes | QMessageBox::No, this);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        if (box.exec() != QMessageBox::Yes || NetGame == nullptr) {
            return false;
        }
        NetGame->Leave(QStringLiteral("%1 left the game").arg(PlayerName(NetGame->LocalSide())));
    }
    NetGame.reset();
    NetSeat->Restore();
    // A game played with another copy is not one that Undo may bring back after New Game.
    *GameRecord = TGameRecord{};
    return true;
}

bool TFormDrelk::NetworkTick() {
    if (NetGame == nullptr || !NetGame->Tick()) {
        return false;
    }
    // The game's own texts come at the turns; the connection's stays until it changes.
    const QString& status = NetGame->StatusText();
    if (!status.isEmpty() && BoardView->LastText != status.toStdU16String()) {
        NetSeat->SeatStatus(status);
    }
    return true;
}

bool TFormDrelk::PlayNetworkMove(int distance) {
    if (NetGame == nullptr || !NetGame->Playing()) {
        return false;
    }
    NetGame->PlayLocalMove(distance);
    return true;
}

bool TFormDrelk::NetworkHoldsInput() const {
    return NetGame != nullptr && NetGame->OtherSideToMove();
}

bool TFormDrelk::NetworkAllowsHints() const {
    return NetGame == nullptr || NetGame->HintsAllowed();
}
