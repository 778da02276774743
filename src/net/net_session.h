// A game against another copy: the rules core plays both sides' moves on this copy, the offers
// come from randomness both copies contribute, and every move of the other copy is checked by the
// rules before it is played.
#pragma once

#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "game/game_record.h"
#include "game/game_state.h"
#include "net/net_channel.h"
#include "net/offer_rounds.h"

// What one game of the series leaves behind: its board, the offers drawn at random and the
// distance chosen for every move (1 the nearer target, 2 the farther), enough to play it again.
struct TPlayedGame {
    std::array<std::array<uint8_t, 7>, 8> Colours{}; // [lane - 1][row - 1]
    std::array<std::array<uint8_t, 7>, 7> Valves{};  // [divider - 1][row - 1]
    std::vector<uint8_t> Offers;                     // of the turns whose offer was drawn
    std::vector<uint8_t> Choices;                    // of every move
};

// The session is the owner of the game state, its own or the one `state` names (a window's, so
// that its board view draws the network game as it draws a local one; the caller gives the state
// its owner back once the session is gone). What the game shows goes on to `display` (the window,
// or nothing for a headless peer), which also gives the clock. The host plays
// player 1 and the guest player 2. A person on this side moves through PlayLocalMove; a computer
// (the level this side introduced itself with) moves by itself. The front end calls Tick every
// tick instead of the game's own tick.
class TNetSession : public QObject, private TGameOwner {
    Q_OBJECT

public:
    TNetSession(std::unique_ptr<TNetChannel> channel, TGameOwner* display = nullptr,
                TGameState* state = nullptr);
    ~TNetSession() override;

    TNetChannel& Channel() { return *channel_; }
    // The game as it stands; the display may clear its drawing flags and choose the pace.
    TGameState& State() { return state_; }
    const TGameState& State() const { return state_; }
    int LocalSide() const { return channel_->IsHost() ? 1 : 2; }
    int RemoteSide() const { return 3 - LocalSide(); }

    // A person on this side plays `distance` of the offer; false when it is not this side's
    // turn or the offer does not hold it.
    bool PlayLocalMove(int distance);
    // One tick of the game's clock. Held back while the next offer is not yet drawn.
    void Tick();
    // Whether nothing can happen until the other copy sends something.
    bool WaitingForPeer() const;
    // Ends the session, telling the other copy why.
    void Quit(const QString& reason);

    // Taking a move back, which the other player must agree to. A person on this side may ask
    // while its own move is the last of the game and the other side has not moved since.
    bool CanAskUndo() const;
    bool AskUndo();
    // Whether the other player's question waits for this side's answer.
    bool UndoAsked() const { return askShown_; }
    // Answers the other player's question; a computer on this side refuses without being asked.
    // An agreement the game has moved past in the meantime goes as a refusal.
    void AnswerUndo(bool agree);

    bool Ended() const { return ended_; }
    TNetEnd EndKind() const { return endKind_; }
    const QString& EndMessage() const { return endMessage_; }
    // The games played or begun, and who started the first.
    const std::vector<TPlayedGame>& Games() const { return games_; }
    uint8_t FirstStarter() const { return firstStarter_; }
    uint64_t MovesPlayed() const { return movesPlayed_; }

signals:
    // The status line's text about the connection ("Connection lost: waiting for NAME"), or an
    // empty text once it is back.
    void connectionStatus(const QString& text);
    void gameStarted(int game);
    // The first offer of the series has been drawn.
    void firstOffer();
    // The session is over; Games() holds everything that was played.
    void ended(TNetEnd end, const QString& message);
    // The other player asks to take its last move back: AnswerUndo says yes or no.
    void undoAsked();
    // The other player answered this side's question.
    void undoAnswered(bool agreed);
    // The game went back to the start of the turn whose move was taken back, with its offer.
    void moveTakenBack();

private:
    struct TRound {
        TRandomValue Mine{};
        bool Opened = false;
        bool Revealed = false;
        std::optional<TDigest> PeerCommitment;
        std::optional<TRandomValue> PeerValue;
        std::optional<TSeededDraws> Draws;
    };
    using TRoundKey = std::pair<uint16_t, uint16_t>; // game, round

    void Joined();
    void Received(const TMessage& m);
    void ReceiveCommit(const TMessage& m);
    void ReceiveReveal(const TMessage& m);
    void ReceiveMove(const TMessage& m);
    void ReceiveGoodbye(const TMessage& m);
    void ReceiveUndoAsk(const TMessage& m);
    void ReceiveUndoAnswer(const TMessage& m);
    void SendUndoAnswer(uint16_t game, uint16_t ply, bool agree);
    // Asks the person on this side once the question can be answered; takes an agreed move back
    // once no move plays.
    void AdvanceUndo();
    void TakeBack(uint16_t ply);
    // The round of a turn: its ply, moved on past every round used before a move taken back.
    uint16_t RoundOf(uint16_t ply) const { return static_cast<uint16_t>(ply + roundShift_); }
    // Whether the turn at `ply` has its offer: drawn from its round, or kept by a take-back.
    bool TurnDrawn(uint16_t game, uint16_t ply) const;

    void OpenRound(uint16_t game, uint16_t round);
    void Reveal(uint16_t game, TRound& r, uint16_t round);
    uint32_t Draw(uint32_t n);
    bool MayTick() const;
    bool StateIdle() const;
    int MoverOf(uint16_t game, uint16_t ply) const;
    void ApplyPendingMove();
    // Moves the series on as far as it can go: starts games, plays the other's move, ends games.
    void Advance();
    void StartGame();
    void GameDecided();
    void Fault(TRefusal reason, const QString& message);
    void Finish(TNetEnd end, const QString& message);

    // What the game tells its owner: kept for the record, and handed on to the display.
    void ShowStatus(TStatusKind kind, int player, int value) override;
    void ScoresChanged(int player) override;
    void PlaySoundEffect(const std::string& name) override;
    void RefreshBoard() override;
    uint32_t TickCount() override;
    bool IsActive() override;
    bool ProcessMessages() override;
    bool LayoutBoard(TGameState& state) override;
    void Diagnostic(const std::string& message) override;
    void OfferMade(const TGameState& state, int offer) override;
    void MoveCommitted(const TGameState& state, int mover, int distance) override;
    void PlaybackEnded(const TGameState& state) override;
    void ValvesSettled(const TGameState& state) override;

    std::unique_ptr<TNetChannel> channel_;
    TGameOwner* display_;
    TGameOwner quiet_;
    std::unique_ptr<TGameState> ownState_;
    TGameState& state_;
    std::map<TRoundKey, TRound> rounds_;
    std::vector<TPlayedGame> games_;

    uint16_t game_ = 0;  // the game being played, or the next one about to start
    uint16_t moves_ = 0; // moves committed in it
    bool started_ = false;
    bool decided_ = false;
    bool joined_ = false;
    bool seriesDone_ = false;
    bool peerGoodbye_ = false;
    bool applyingRemote_ = false;
    std::optional<QString> internalFault_;
    bool ended_ = false;
    bool advancing_ = false;
    std::optional<TMessage> pendingMove_;
    uint8_t firstStarter_ = 0;
    uint64_t movesPlayed_ = 0;

    // The turns of this game a person may go back to.
    TGameRecord history_;
    // The question this side asked (game, ply), until it is answered.
    std::optional<std::pair<uint16_t, uint16_t>> askedByMe_;
    // The ply the other player asked to take back, until this side answers; whether the person
    // here has been asked.
    std::optional<uint16_t> askedByPeer_;
    bool askShown_ = false;
    // An agreed take-back waiting for the playback to end.
    std::optional<uint16_t> takeBack_;
    // The ply of a turn given back by a take-back with its offer: it needs no round.
    std::optional<uint16_t> restoredTurn_;
    uint16_t roundShift_ = 0;
    // Per ply of this game: how many offers the record held once that turn's offer was drawn.
    std::vector<std::size_t> offersAfterTurn_;
    TNetEnd endKind_ = TNetEnd::Finished;
    QString endMessage_;
};
