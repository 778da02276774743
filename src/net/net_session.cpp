// The network game's flow: rounds of committed and revealed values before every turn, the other
// copy's moves checked and played through the rules, and the series from its first game to the
// goodbyes.
#include "net/net_session.h"

#include "game/moves.h"
#include "game/random.h"
#include "game/turn_flow.h"

namespace {

// The game's random draws come from the session while it lays out a board or starts a turn, and
// from the program's own generator again afterwards.
class TRandomScope {
public:
    explicit TRandomScope(std::function<uint32_t(uint32_t)> source) {
        SetRandomSource(std::move(source));
    }
    ~TRandomScope() { SetRandomSource({}); }
    TRandomScope(const TRandomScope&) = delete;
    TRandomScope& operator=(const TRandomScope&) = delete;
};

TMessage GameMessage(TMessageType type, uint16_t game, uint16_t round) {
    TMessage m;
    m.Type = type;
    m.Game = game;
    m.Round = round;
    return m;
}

} // namespace

TNetSession::TNetSession(std::unique_ptr<TNetChannel> channel, TGameOwner* display,
                         TGameState* state)
    : channel_(std::move(channel)), display_(display != nullptr ? display : &quiet_),
      ownState_(state == nullptr ? std::make_unique<TGameState>() : nullptr),
      state_(state != nullptr ? *state : *ownState_) {
    SetOwner(state_, this);
    // A window's game keeps the pace its player chose.
    if (ownState_) {
        SetPace(state_, TPace::Normal);
    }
    connect(channel_.get(), &TNetChannel::joined, this, &TNetSession::Joined);
    connect(channel_.get(), &TNetChannel::received, this, &TNetSession::Received);
    connect(channel_.get(), &TNetChannel::lost, this, [this] {
        // With the series over here and everything this copy sent acknowledged, the other copy
        // has all it needs: there is nothing to come back for.
        if (seriesDone_ && channel_->AllAcknowledged()) {
            Finish(TNetEnd::Finished, QString());
            return;
        }
        emit connectionStatus(QStringLiteral("Connection lost: waiting for %1")
                                  .arg(channel_->Peer().Name.isEmpty()
                                           ? QStringLiteral("the other player")
                                           : channel_->Peer().Name));
    });
    connect(channel_.get(), &TNetChannel::restored, this,
            [this] { emit connectionStatus(QString()); });
    connect(channel_.get(), &TNetChannel::ended, this, [this](TNetEnd end, const QString& text) {
        if (!ended_) {
            Finish(end, text);
        }
    });
    // A front end may make the session only once the other player is in.
    if (channel_->HasJoined()) {
        Joined();
    }
}

TNetSession::~TNetSession() {
    SetOwner(state_, nullptr);
}

void TNetSession::Joined() {
    joined_ = true;
    // Without hints neither side may bring the player that knows every position's value.
    if (!channel_->Terms().HintsAllowed &&
        (channel_->Self().Level == PerfectLevel || channel_->Peer().Level == PerfectLevel)) {
        Fault(TRefusal::Rules,
              QStringLiteral("This game allows no hints, and so no perfect player"));
        return;
    }
    const uint8_t local = channel_->Self().Level;
    // The other side's moves arrive over the network: to this copy's rules it is a person.
    ChangeLevels(state_, LocalSide() == 1 ? local : 0, LocalSide() == 2 ? local : 0);
    OpenRound(0, 0);
    Advance();
}

void TNetSession::OpenRound(uint16_t game, uint16_t round) {
    TRound& r = rounds_[{game, round}];
    if (r.Opened) {
        return;
    }
    r.Opened = true;
    r.Mine = RandomArray<RandomValueBytes>();
    TMessage commit = GameMessage(TMessageType::Commit, game, round);
    commit.Value = OfferCommitment(channel_->SessionId(), game, round, LocalSide(), r.Mine);
    channel_->Send(commit);
    Reveal(game, r, round);
}

void TNetSession::Reveal(uint16_t game, TRound& r, uint16_t round) {
    // A value is shown only once both commitments are made: neither side can then change its own.
    if (!r.Opened || !r.PeerCommitment || r.Revealed) {
        return;
    }
    r.Revealed = true;
    TMessage reveal = GameMessage(TMessageType::Reveal, game, round);
    reveal.Value = r.Mine;
    channel_->Send(reveal);
    if (r.PeerValue) {
        const bool host = LocalSide() == 1;
        r.Draws.emplace(OfferSeed(channel_->SessionId(), game, round, host ? r.Mine : *r.PeerValue,
                                  host ? *r.PeerValue : r.Mine));
    }
}

void TNetSession::Received(const TMessage& m) {
    if (ended_) {
        return;
    }
    switch (m.Type) {
    case TMessageType::Commit:
        ReceiveCommit(m);
        break;
    case TMessageType::Reveal:
        ReceiveReveal(m);
        break;
    case TMessageType::Move:
        ReceiveMove(m);
        break;
    case TMessageType::Goodbye:
        ReceiveGoodbye(m);
        break;
    case TMessageType::UndoAsk:
        ReceiveUndoAsk(m);
        break;
    case TMessageType::UndoAnswer:
        ReceiveUndoAnswer(m);
        break;
    case TMessageType::Abort:
        Finish(TNetEnd::PeerEnded, QStringLiteral("The other copy ended the game: %1")
                                       .arg(QString::fromStdString(m.Text)));
        return;
    default:
        break;
    }
    Advance();
}

void TNetSession::ReceiveCommit(const TMessage& m) {
    // The other side commits to the round of the turn now due, or of the turn after its own move
    // still waiting here, or of the first turn of the next game once it has seen this one end.
    const bool now = m.Game == game_ && m.Round == RoundOf(moves_);
    const bool afterItsMove = m.Game == game_ && m.Round == RoundOf(moves_ + 1) && pendingMove_;
    const bool nextGame = m.Game == game_ + 1 && m.Round == 0 && m.Game < channel_->Terms().Games;
    if (!now && !afterItsMove && !nextGame) {
        Fault(TRefusal::Protocol,
              QStringLiteral(
                  "The other copy committed to a random value for a turn that has not come"));
        return;
    }
    TRound& r = rounds_[{m.Game, m.Round}];
    if (r.PeerCommitment) {
        Fault(TRefusal::Protocol,
              QStringLiteral("The other copy committed twice to the random value of one turn"));
        return;
    }
    r.PeerCommitment = m.Value;
    Reveal(m.Game, r, m.Round);
}

void TNetSession::ReceiveReveal(const TMessage& m) {
    auto it = rounds_.find({m.Game, m.Round});
    if (it == rounds_.end() || !it->second.Revealed || it->second.PeerValue) {
        Fault(TRefusal::Protocol,
              QStringLiteral("The other copy showed a random value out of turn"));
        return;
    }
    TRound& r = it->second;
    TRandomValue value{};
    std::copy(m.Value.begin(), m.Value.end(), value.begin());
    const TDigest expected =
        OfferCommitment(channel_->SessionId(), m.Game, m.Round, RemoteSide(), value);
    if (!SameBytes(expected, *r.PeerCommitment)) {
        Fault(TRefusal::Protocol, QStringLiteral("Protocol fault: the other copy's random value "
                                                 "does not match its commitment"));
        return;
    }
    r.PeerValue = value;
    const bool host = LocalSide() == 1;
    r.Draws.emplace(OfferSeed(channel_->SessionId(), m.Game, m.Round, host ? r.Mine : value,
                              host ? value : r.Mine));
}

int TNetSession::MoverOf(uint16_t game, uint16_t ply) const {
    // Starters alternate from game to game, and moves within a game.
    const int starter = game % 2 == 0 ? firstStarter_ : 3 - firstStarter_;
    return ply % 2 == 0 ? starter : 3 - starter;
}

void TNetSession::ReceiveMove(const TMessage& m) {
    const QString outOfTurn = QStringLiteral("The other copy sent a move out of turn");
    if (m.Game != game_ || decided_ || pendingMove_ || m.Round != moves_) {
        Fault(TRefusal::Rules, outOfTurn);
        return;
    }
    if (!TurnDrawn(m.Game, m.Round)) {
        Fault(TRefusal::Rules,
              QStringLiteral("The other copy sent a move for an offer that was not drawn"));
        return;
    }
    if (firstStarter_ == 0 || MoverOf(m.Game, m.Round) != RemoteSide()) {
        Fault(TRefusal::Rules, outOfTurn);
        return;
    }
    // It is played once this copy has come to the same turn (its own playback may still run).
    pendingMove_ = m;
}

void TNetSession::ReceiveGoodbye(const TMessage& m) {
    if (m.Game != channel_->Terms().Games || peerGoodbye_) {
        Fault(TRefusal::Protocol, QStringLiteral("The other copy said goodbye out of turn"));
        return;
    }
    peerGoodbye_ = true;
}

bool TNetSession::CanAskUndo() const {
    return !ended_ && started_ && !decided_ && state_.Level[LocalSide()] == 0 && moves_ > 0 &&
           MoverOf(game_, moves_ - 1) == LocalSide() && !pendingMove_ && !askedByMe_ &&
           !askedByPeer_ && !takeBack_;
}

bool TNetSession::AskUndo() {
    if (!CanAskUndo()) {
        return false;
    }
    const uint16_t ply = moves_ - 1;
    askedByMe_ = {game_, ply};
    channel_->Send(GameMessage(TMessageType::UndoAsk, game_, ply));
    return true;
}

void TNetSession::ReceiveUndoAsk(const TMessage& m) {
    if (askedByPeer_) {
        Fault(TRefusal::Protocol,
              QStringLiteral("The other copy asked to take a move back while a question was open"));
        return;
    }
    // A move of this game the other side made, applied here or waiting to be.
    const uint16_t made = moves_ + (pendingMove_ ? 1 : 0);
    const bool earlierGame = m.Game < game_ || (m.Game == game_ && decided_);
    if (m.Game > game_ ||
        (!earlierGame && (m.Round >= made || MoverOf(m.Game, m.Round) != RemoteSide()))) {
        Fault(TRefusal::Rules,
              QStringLiteral("The other copy asked to take back a move it has not made"));
        return;
    }
    // This side has moved since (or the game has ended): the question came too late. A computer
    // on this side keeps to the game as it is.
    if (earlierGame || m.Round + 1 < made || state_.Level[LocalSide()] != 0) {
        SendUndoAnswer(m.Game, m.Round, false);
        return;
    }
    askedByPeer_ = m.Round;
}

void TNetSession::ReceiveUndoAnswer(const TMessage& m) {
    if (!askedByMe_ || askedByMe_->first != m.Game || askedByMe_->second != m.Round) {
        Fault(TRefusal::Protocol,
              QStringLiteral("The other copy answered a question that was not asked"));
        return;
    }
    askedByMe_.reset();
    if (m.Agreed) {
        // The other side agrees only while it has not moved since; neither has this one.
        if (m.Game != game_ || moves_ != m.Round + 1 || decided_) {
            Fault(TRefusal::Protocol,
                  QStringLiteral("The other copy agreed to take back a move that stands"));
            return;
        }
        takeBack_ = m.Round;
    }
    emit undoAnswered(m.Agreed);
}

void TNetSession::SendUndoAnswer(uint16_t game, uint16_t ply, bool agree) {
    TMessage answer = GameMessage(TMessageType::UndoAnswer, game, ply);
    answer.Agreed = agree;
    channel_->Send(answer);
}

void TNetSession::AnswerUndo(bool agree) {
    if (!askedByPeer_ || ended_) {
        return;
    }
    const uint16_t ply = *askedByPeer_;
    askedByPeer_.reset();
    askShown_ = false;
    agree = agree && moves_ == ply + 1 && !pendingMove_ && history_.CanUndo(state_);
    SendUndoAnswer(game_, ply, agree);
    if (agree) {
        TakeBack(ply);
    }
    Advance();
}

void TNetSession::AdvanceUndo() {
    if (takeBack_ && history_.CanUndo(state_)) {
        TakeBack(*takeBack_);
        return;
    }
    // The question is put once the other side's move has been played back here and the turn
    // after it has begun, so that the person sees what they are asked to take back.
    // Two questions may cross: this side's own is answered (No, as the other has moved since)
    // before the other's is put.
    if (!askedByPeer_ || askShown_ || askedByMe_ || pendingMove_ || moves_ != *askedByPeer_ + 1 ||
        !history_.CanUndo(state_)) {
        return;
    }
    askShown_ = true;
    emit undoAsked();
}

void TNetSession::TakeBack(uint16_t ply) {
    takeBack_.reset();
    history_.Undo(state_);
    moves_ = ply;
    --movesPlayed_;
    // The turn gets back its own offer; every later offer is drawn afresh, from rounds of
    // numbers not used before, so that nobody learns an offer to come by taking a move back.
    roundShift_ = static_cast<uint16_t>(roundShift_ + 2);
    restoredTurn_ = ply;
    TPlayedGame& game = games_.back();
    game.Choices.resize(ply);
    game.Offers.resize(offersAfterTurn_[ply]);
    offersAfterTurn_.resize(std::size_t{ply} + 1);
    emit moveTakenBack();
}

void TNetSession::ApplyPendingMove() {
    if (!pendingMove_ || !started_ || state_.Playing || state_.Thinking) {
        return;
    }
    const TMessage m = *pendingMove_;
    if (state_.SideToMove == 0 || state_.SideToMove != RemoteSide()) {
        Fault(TRefusal::Rules, QStringLiteral("The other copy sent a move out of turn"));
        return;
    }
    if (IsNoSquare(state_.Target[1])) {
        return; // the turn has not started yet
    }
    const uint8_t offer = OfferFromTargets(state_);
    if (m.Offer != offer) {
        Fault(TRefusal::Rules,
              QStringLiteral("The other copy sent a move for an offer that was not drawn"));
        return;
    }
    const uint16_t before = moves_;
    if (OfferContains(offer, m.Distance)) {
        pendingMove_.reset();
        applyingRemote_ = true;
        CommitMove(state_, m.Distance);
        applyingRemote_ = false;
    }
    if (moves_ == before) {
        Fault(TRefusal::Rules, QStringLiteral("The other copy sent a move the rules do not allow"));
    }
}

bool TNetSession::TurnDrawn(uint16_t game, uint16_t ply) const {
    if (game == game_ && restoredTurn_ == ply) {
        return true;
    }
    auto it = rounds_.find({game, RoundOf(ply)});
    return it != rounds_.end() && it->second.Draws.has_value();
}

bool TNetSession::PlayLocalMove(int distance) {
    // Not while the other player's question waits for an answer, nor once it has agreed.
    if (askedByPeer_ || takeBack_) {
        return false;
    }
    if (ended_ || !started_ || state_.SideToMove != LocalSide() || state_.Level[LocalSide()] != 0 ||
        state_.Playing || IsNoSquare(state_.Target[1])) {
        return false;
    }
    const uint64_t before = movesPlayed_;
    CommitMove(state_, distance);
    Advance();
    return movesPlayed_ != before;
}

uint32_t TNetSession::Draw(uint32_t n) {
    auto it = rounds_.find({game_, RoundOf(moves_)});
    if (it == rounds_.end() || !it->second.Draws) {
        // Never reached while MayTick holds the tick back; a draw without a round would let the
        // two copies part ways, so it ends the game.
        internalFault_ = QStringLiteral("This copy drew an offer before both copies had made it");
        return 0;
    }
    return it->second.Draws->Next(n);
}

bool TNetSession::StateIdle() const {
    return state_.SideToMove == 0 && !state_.Playing && !state_.ValveAnimating && !state_.Thinking;
}

bool TNetSession::MayTick() const {
    if (!started_ || state_.SideToMove == 0) {
        return true; // nothing is drawn until the next game starts
    }
    if (TurnDrawn(game_, moves_)) {
        return true;
    }
    // The script plays on up to its last event, whose end starts the turn that needs the draw.
    return state_.Playing && state_.Pace != TPace::Instant &&
           state_.ScriptPos + 1 < state_.ScriptLen;
}

bool TNetSession::WaitingForPeer() const {
    if (ended_ || !joined_) {
        return !ended_;
    }
    if (seriesDone_) {
        return !peerGoodbye_;
    }
    if (!started_) {
        auto it = rounds_.find({game_, 0});
        return StateIdle() && (it == rounds_.end() || !it->second.Draws);
    }
    if (!MayTick()) {
        return true;
    }
    const bool theirTurn = state_.SideToMove == RemoteSide() && !state_.Playing &&
                           !state_.Thinking && !IsNoSquare(state_.Target[1]);
    return theirTurn && !pendingMove_;
}

void TNetSession::Tick() {
    if (ended_) {
        return;
    }
    Advance();
    if (ended_ || !MayTick()) {
        return;
    }
    {
        TRandomScope scope([this](uint32_t n) { return Draw(n); });
        tmrTickTimer(state_);
    }
    Advance();
}

void TNetSession::StartGame() {
    TRound& r = rounds_[{game_, 0}];
    TRandomScope scope([&r](uint32_t n) { return r.Draws->Next(n); });
    if (game_ == 0) {
        const TStarterChoice choice = channel_->Terms().Starter;
        // Drawn as the game draws its first starter, from the round both copies made.
        firstStarter_ = choice == TStarterChoice::Host ? 1
                        : choice == TStarterChoice::Guest
                            ? 2
                            : static_cast<uint8_t>(1 + Random(100) / 50);
        SetNextStarter(state_, firstStarter_);
    }
    games_.emplace_back();
    started_ = true;
    decided_ = false;
    emit gameStarted(game_);
    NewGame(state_);
}

void TNetSession::GameDecided() {
    decided_ = true;
    // A question about a move of this game has no answer to wait for: the game is over.
    askedByPeer_.reset();
    askShown_ = false;
    takeBack_.reset();
    restoredTurn_.reset();
    roundShift_ = 0;
    offersAfterTurn_.clear();
    if (game_ + 1 < channel_->Terms().Games) {
        ++game_;
        moves_ = 0;
        started_ = false;
        decided_ = false;
        pendingMove_.reset();
        OpenRound(game_, 0);
        return;
    }
    seriesDone_ = true;
    TMessage goodbye = GameMessage(TMessageType::Goodbye, channel_->Terms().Games, 0);
    channel_->Send(goodbye);
}

void TNetSession::Advance() {
    // Re-entered from the game's hooks while it runs; the outer call goes on from there.
    if (advancing_ || !joined_) {
        return;
    }
    advancing_ = true;
    for (int step = 0; step < 8 && !ended_; ++step) {
        // Rounds before the turn now due are used up.
        std::erase_if(rounds_, [this](const auto& entry) {
            return entry.first < TRoundKey{game_, RoundOf(moves_)};
        });
        if (internalFault_) {
            Fault(TRefusal::Protocol, *internalFault_);
            break;
        }
        if (!started_ && !seriesDone_) {
            auto it = rounds_.find({game_, 0});
            if (it != rounds_.end() && it->second.Draws && StateIdle()) {
                StartGame();
                continue;
            }
        }
        const uint16_t movesBefore = moves_;
        AdvanceUndo();
        if (ended_) {
            break;
        }
        ApplyPendingMove();
        if (ended_) {
            break;
        }
        if (started_ && !decided_ && state_.SideToMove == 0) {
            GameDecided();
            continue;
        }
        // Both copies have every move: what is left to play back needs nobody else.
        if (seriesDone_ && peerGoodbye_) {
            Finish(TNetEnd::Finished, QString());
            break;
        }
        if (moves_ == movesBefore) {
            break;
        }
    }
    // A goodbye with the series still waiting on the other copy can never be answered.
    if (!ended_ && peerGoodbye_ && !seriesDone_ && WaitingForPeer()) {
        Fault(TRefusal::Protocol, QStringLiteral("The other copy said goodbye before the series "
                                                 "was over"));
    }
    advancing_ = false;
}

void TNetSession::Fault(TRefusal reason, const QString& message) {
    if (ended_) {
        return;
    }
    TMessage abort;
    abort.Type = TMessageType::Abort;
    abort.Reason = reason;
    abort.Text = message.toStdString();
    channel_->Send(abort);
    Finish(TNetEnd::Fault, message);
}

void TNetSession::Quit(const QString& reason) {
    if (ended_) {
        return;
    }
    TMessage abort;
    abort.Type = TMessageType::Abort;
    abort.Reason = TRefusal::Quit;
    abort.Text = reason.toStdString();
    channel_->Send(abort);
    Finish(TNetEnd::PeerEnded, reason);
}

void TNetSession::Finish(TNetEnd end, const QString& message) {
    if (ended_) {
        return;
    }
    ended_ = true;
    endKind_ = end;
    endMessage_ = message;
    channel_->Finish();
    emit ended(end, message);
}

void TNetSession::ShowStatus(TStatusKind kind, int player, int value) {
    display_->ShowStatus(kind, player, value);
}

void TNetSession::ScoresChanged(int player) {
    display_->ScoresChanged(player);
}

void TNetSession::PlaySoundEffect(const std::string& name) {
    display_->PlaySoundEffect(name);
}

void TNetSession::RefreshBoard() {
    display_->RefreshBoard();
}

uint32_t TNetSession::TickCount() {
    return display_->TickCount();
}

bool TNetSession::IsActive() {
    return display_->IsActive();
}

bool TNetSession::ProcessMessages() {
    return display_->ProcessMessages();
}

bool TNetSession::LayoutBoard(TGameState& state) {
    // The display learns that a board is laid out (a window starts its record of the moves), but
    // the board itself always comes from the draw both copies made.
    display_->LayoutBoard(state);
    return false;
}

void TNetSession::Diagnostic(const std::string& message) {
    display_->Diagnostic(message);
}

void TNetSession::OfferMade(const TGameState& state, int offer) {
    TPlayedGame& game = games_.back();
    if (game.Offers.empty() && game.Choices.empty()) {
        // The board is laid out by now; the record keeps it with the game's first offer.
        for (int x = 1; x <= BoardLanes; ++x) {
            for (int y = 1; y <= BoardRows; ++y) {
                game.Colours[x - 1][y - 1] = state.Board[x][y].Colour;
                if (x < BoardLanes) {
                    game.Valves[x - 1][y - 1] = state.Board[x][y].RightValve;
                }
            }
        }
        if (game_ == 0) {
            emit firstOffer();
        }
    }
    if (OfferMoves(state.Pos[1], state.Pos[2], state.SideToMove) == OfferUndecided) {
        game.Offers.push_back(static_cast<uint8_t>(offer));
    }
    offersAfterTurn_.resize(std::size_t{moves_} + 1);
    offersAfterTurn_[moves_] = game.Offers.size();
    history_.OfferMade(state, offer);
    display_->OfferMade(state, offer);
}

void TNetSession::MoveCommitted(const TGameState& state, int mover, int distance) {
    if (mover == RemoteSide() && !applyingRemote_) {
        // Only the other copy moves its side; a move made for it here would split the games.
        internalFault_ = QStringLiteral("This copy moved for the other player");
    }
    games_.back().Choices.push_back(distance == state.TargetDistance ? 1 : 2);
    history_.MoveCommitted(state, mover, distance);
    if (mover == LocalSide()) {
        TMessage move = GameMessage(TMessageType::Move, game_, moves_);
        move.Offer = OfferFromTargets(state);
        move.Distance = static_cast<uint8_t>(distance);
        channel_->Send(move);
    }
    ++moves_;
    ++movesPlayed_;
    restoredTurn_.reset();
    if (state.SideToMove != 0) {
        OpenRound(game_, RoundOf(moves_));
    }
    display_->MoveCommitted(state, mover, distance);
}

void TNetSession::PlaybackEnded(const TGameState& state) {
    display_->PlaybackEnded(state);
}

void TNetSession::ValvesSettled(const TGameState& state) {
    display_->ValvesSettled(state);
}
