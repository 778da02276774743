// TNetGame: the window's game against another copy: hosting or joining, the session that plays it
// on the window's own game state, and what the window is asked to show meanwhile.
#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <string>

#include "game/abandoned_games.h"
#include "net/net_channel.h"
#include "net/net_session.h"

// What the host decides for the game: who starts, and whether either side may ask for hints.
struct TNetHostChoice {
    TStarterChoice Starter = TStarterChoice::Random;
    bool HintsAllowed = true;
};

// What a network game needs of the window it is played in.
class TNetGameSeat {
public:
    virtual ~TNetGameSeat() = default;
    // The game state the board view draws, and the owner that shows what the game does.
    virtual TGameState& SeatState() = 0;
    virtual TGameOwner& SeatDisplay() = 0;
    // The network game takes the board: the window keeps its own names, levels and scores
    // aside and shows these names, the host's as player 1. The state is given back idle.
    virtual void SeatTaken(const QString& hostName, const QString& guestName) = 0;
    // A text about the connection in the status line; an empty one gives the line back to the
    // game.
    virtual void SeatStatus(const QString& text) = 0;
};

class TNetGame : public QObject {
    Q_OBJECT

public:
    // A game abandoned (the connection stayed lost) is counted for both names in
    // `abandonedFile` (none: not counted).
    explicit TNetGame(TNetGameSeat& seat, const TNetLimits& limits = {},
                      std::string abandonedFile = AbandonedGamesFileName());
    // A game still in play is left: the other copy is told.
    ~TNetGame() override;

    // Starts listening for the invited player; the code to hand on, or empty with `error` set.
    // The code names `address` (the machine's reachable address when it is null).
    QString Host(const TNetHostChoice& choice, const QString& name, QString* error,
                 const QHostAddress& address = QHostAddress());
    // Joins with a code as a person typed or pasted it; the reason it cannot, empty when the
    // attempt has begun.
    QString Join(const QString& code, const QString& name);
    // Gives up waiting for the other player, or leaves the game, telling the other copy why.
    void Leave(const QString& why);

    // Hosting or joining, and the other player not yet in.
    bool Waiting() const { return channel_ != nullptr; }
    // The game is being played: the session holds the window's game state.
    bool Playing() const { return session_ != nullptr && !session_->Ended(); }
    // The game has ended early (a fault, the other player gone): the board stays as it was left.
    bool Halted() const { return halted_; }
    int LocalSide() const { return localSide_; }
    bool HintsAllowed() const { return hintsAllowed_; }
    const QString& PeerName() const { return peerName_; }
    const TNetSession* Session() const { return session_.get(); }
    TNetSession* Session() { return session_.get(); }
    // The text the status line shows about the game, empty when the game's own shows.
    const QString& StatusText() const { return status_; }

    // One tick of the window's clock: true when the network game took it.
    bool Tick();
    // A person on this side plays the offered distance; false when it is not theirs to play.
    bool PlayLocalMove(int distance);
    // Whether it is the other player's turn (or the game waits for the other copy): no input of
    // this side plays then.
    bool OtherSideToMove() const;

    // Undo asks the other player to agree to take this side's last move back; the status line
    // says it has asked, and what came of it.
    bool CanAskUndo() const { return Playing() && session_->CanAskUndo(); }
    void AskUndo();
    // The answer of the person here to the other player's question (undoAsked).
    void AnswerUndo(bool agree);

signals:
    // The other player is in; the game begins on the window's board.
    void joined();
    // The attempt to host or join came to nothing; the message says why.
    void failed(const QString& message);
    // The host turned a connection away (a wrong code) and goes on waiting.
    void turnedAway(const QString& message);
    // The other player asks to take its last move back; AnswerUndo gives the answer.
    void undoAsked(const QString& name);
    // A move was taken back: the board is at the start of that move's turn again.
    void moveTakenBack();
    // The game is over, or ended early with the message. `problem` tells why an abandoned game
    // could not be counted, empty when it was (or the game was not abandoned).
    void ended(TNetEnd end, const QString& message, const QString& problem);

private:
    void Begin();
    void Ended(TNetEnd end, const QString& message);
    void ShowStatus(const QString& text);

    TNetGameSeat& seat_;
    TNetLimits limits_;
    std::string abandonedFile_;
    // Before the other player is in, the channel; then the session that owns it.
    std::unique_ptr<TNetChannel> channel_;
    std::unique_ptr<TNetSession> session_;
    int localSide_ = 0;
    bool hintsAllowed_ = true;
    bool halted_ = false;
    QString peerName_;
    QString status_;
};
