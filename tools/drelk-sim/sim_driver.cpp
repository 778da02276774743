// The headless driver's game loop and transcript.
#include "sim_driver.h"

#include "game/board.h"
#include "game/moves.h"
#include "game/playback.h"
#include "game/random.h"
#include "game/turn_flow.h"

using nlohmann::ordered_json;

namespace {

// Raised when the record has no entry left where one is needed, or at the tick the caller asked
// to stop after (no reason then); ends the replay early.
struct ReplayStop {
    // Null means the stop was asked for with StopAfterTick, and then Run writes no "stop" line.
    const char* Reason;
};

ordered_json Square(TPoint p) {
    return ordered_json::array({p.X, p.Y});
}

// The state indexes players 1 and 2; the transcript lists them as a pair with player 1 first.
ordered_json Positions(const TGameState& state) {
    return ordered_json::array({Square(state.Pos[1]), Square(state.Pos[2])});
}

ordered_json Facings(const TGameState& state) {
    return ordered_json::array({state.Facing[1], state.Facing[2]});
}

ordered_json Scores(const TGameState& state) {
    return ordered_json::array({state.Score[1], state.Score[2]});
}

// Anything that is not a move, a pause or a sound is written as a turn: "turnCW" when it is
// clockwise and "turnACW" otherwise.
ordered_json ScriptEvent(const TimerScriptEvent& e) {
    ordered_json out;
    switch (e.Kind) {
    case skMove:
        out["kind"] = "move";
        out["player"] = e.Player;
        out["from"] = Square(e.FromSquare);
        out["to"] = Square(e.ToSquare);
        break;
    case skPause:
        out["kind"] = "pause";
        break;
    case skSound:
        out["kind"] = "sound";
        out["name"] = e.SoundName;
        break;
    default:
        out["kind"] = e.Kind == skTurnClockwise ? "turnCW" : "turnACW";
        out["player"] = e.Player;
        out["square"] = Square(e.ToSquare);
        break;
    }
    return out;
}

} // namespace

SimDriver::SimDriver(Sink sink) : sink_(std::move(sink)) {}

// Clears the random source so the engine can no longer call NextOffer on a driver that is gone.
SimDriver::~SimDriver() {
    SetRandomSource({});
}

// Every line starts with the tick and the event name, followed by the fields in the order they
// were given. A line is still built when no sink is set; it is then dropped, while the counts in
// stats_ keep going.
void SimDriver::Emit(const char* event, ordered_json fields) {
    ordered_json line;
    line["t"] = tick_;
    line["event"] = event;
    for (auto& [key, value] : fields.items()) {
        line[key] = std::move(value);
    }
    if (sink_) {
        sink_(line);
    }
}

// The synthetic clock that TickCount reports is computed from the tick, so a replay sees the same
// times. For example, ClockStart 1000 and Interval 55 at tick 10 give 1550. It is cut to 32 bits.
void SimDriver::SetClock() {
    now_ = static_cast<uint32_t>(record_->ClockStart + tick_ * record_->Interval);
}

// During a replay, each random draw the engine makes takes the next recorded offer. With n = 100,
// a stored OfferTwoThree returns 0 and any other byte returns 99.
uint32_t SimDriver::NextOffer(uint32_t n) {
    if (offerIndex_ >= game_->Offers.size()) {
        throw ReplayStop{"offers exhausted"};
    }
    // The turn draws Random(100) and offers {2, 3} below 50.
    uint8_t offer = game_->Offers[offerIndex_++];
    return offer == OfferTwoThree ? 0 : n - 1;
}

// Live play lays a random board and copies its colours and right-hand valves into the record,
// turning the board's 1-based squares into 0-based indices. The last lane has no right valve. A
// replay lays the board from those arrays instead.
bool SimDriver::LayoutBoard(TGameState& state) {
    if (live_) {
        GenerateBoard(state);
        for (int x = 1; x <= BoardLanes; ++x) {
            for (int y = 1; y <= BoardRows; ++y) {
                game_->Colours[x - 1][y - 1] = state.Board[x][y].Colour;
                if (x < BoardLanes) {
                    game_->Valves[x - 1][y - 1] = state.Board[x][y].RightValve;
                }
            }
        }
        return true;
    }
    PlaceColours(state.Board, [this](int x, int y) { return game_->Colours[x - 1][y - 1]; });
    PlaceValves(state.Board, [this](int x, int y) { return game_->Valves[x - 1][y - 1]; });
    return true;
}

// Repetition draws are counted both among the draws and on their own.
void SimDriver::ShowStatus(TStatusKind kind, int player, int value) {
    const bool repeated = kind == TStatusKind::RepetitionDraw;
    if (kind == TStatusKind::DrawWithBonus || kind == TStatusKind::Draw || repeated) {
        ++stats_.Draws;
    }
    ordered_json fields = {{"kind", int(kind)}, {"player", player}, {"value", value}};
    if (repeated) {
        // The end of a game by repetition is new to the status kinds: the line says it in words.
        ++stats_.Repetitions;
        fields["text"] = RepetitionDrawText;
    }
    Emit("status", std::move(fields));
    if (observer_ != nullptr) {
        observer_->ShowStatus(kind, player, value);
    }
}

// Example: a score that goes from 65530 to 4 has gained (uint16_t)(4 - 65530) = 10 points.
void SimDriver::ScoresChanged(int player) {
    // Points are summed without the scores' 16-bit wrap, for the series table.
    auto gained = static_cast<uint16_t>(state_->Score[player] - lastScores_[player - 1]);
    stats_.Points[player - 1] += gained;
    lastScores_[player - 1] = state_->Score[player];
    Emit("scores", {{"player", player}, {"scores", Scores(*state_)}});
    if (observer_ != nullptr) {
        observer_->ScoresChanged(player);
    }
}

void SimDriver::RefreshBoard() {
    if (observer_ != nullptr) {
        observer_->RefreshBoard();
    }
}

void SimDriver::PlaySoundEffect(const std::string& name) {
    Emit("sound", {{"name", name}});
}

void SimDriver::Diagnostic(const std::string& message) {
    Emit("diagnostic", {{"message", message}});
}

// Live play records an offer only when the position leaves it undecided. Those are exactly the
// offers that were drawn at random, and they are the ones NextOffer hands back during a replay. A
// computer mover (a nonzero level) starts the decision timer here, and the timer stops at the
// commit.
void SimDriver::OfferMade(const TGameState& state, int offer) {
    int mover = state.SideToMove;
    if (live_ && OfferMoves(state.Pos[1], state.Pos[2], mover) == OfferUndecided) {
        game_->Offers.push_back(static_cast<uint8_t>(offer));
    }
    ordered_json targets = ordered_json::array({Square(state.Target[1])});
    if (!IsNoSquare(state.Target[2])) {
        targets.push_back(Square(state.Target[2]));
    }
    Emit("offer", {{"mover", mover},
                   {"offer", offer},
                   {"targets", targets},
                   {"distance", state.TargetDistance}});
    if (state.Level[mover] != 0) {
        deciding_ = true;
        decisionStart_ = std::chrono::steady_clock::now();
    }
}

// The decision time runs from the offer to this commit. It is added to the mover's level, along
// with the count, the total and the worst. A commit that leaves no side to move is counted as a
// win for the mover.
void SimDriver::MoveCommitted(const TGameState& state, int mover, int distance) {
    if (deciding_) {
        auto elapsed = std::chrono::steady_clock::now() - decisionStart_;
        DecisionTimes& times = stats_.DecisionsByLevel[state.Level[mover]];
        ++times.Count;
        times.Total += elapsed;
        times.Worst = std::max(times.Worst, std::chrono::nanoseconds(elapsed));
        deciding_ = false;
    }
    ++stats_.Moves;
    if (state.SideToMove == 0) {
        ++stats_.Wins[mover - 1];
    }
    ordered_json script = ordered_json::array();
    for (int i = 0; i < state.ScriptLen; ++i) {
        script.push_back(ScriptEvent(state.Script[i]));
    }
    Emit("commit", {{"mover", mover},
                    {"distance", distance},
                    {"pos", Positions(state)},
                    {"facing", Facings(state)},
                    {"scores", Scores(state)},
                    {"sideToMove", state.SideToMove},
                    {"script", script}});
}

void SimDriver::PlaybackEnded(const TGameState& state) {
    Emit("playbackEnd", {{"pos", Positions(state)}, {"facing", Facings(state)}});
}

// An open valve is one that exists and whose phase is 3. The x loop stops before the last lane
// because that lane has no right valve.
void SimDriver::ValvesSettled(const TGameState& state) {
    ordered_json open = ordered_json::array();
    for (int x = 1; x < BoardLanes; ++x) {
        for (int y = 1; y <= BoardRows; ++y) {
            const TBoardSquare& square = state.Board[x][y];
            if (square.RightValve != 0 && square.RightPhase == 3) {
                open.push_back(ordered_json::array({x, y}));
            }
        }
    }
    Emit("valvesSettled", {{"open", open}});
}

// The game counts as over only once no side is to move and the playback, the valve animation and
// the thinking have all finished.
bool SimDriver::GameOver() const {
    const TGameState& s = *state_;
    return s.SideToMove == 0 && !s.Playing && !s.ValveAnimating && !s.Thinking;
}

// This acts only when a human (level 0) is to move, targets are offered and no playback is
// running. Choice 2 takes the second target if there is one; any other choice takes the first.
void SimDriver::CommitHumanChoice() {
    TGameState& s = *state_;
    if (s.SideToMove == 0 || s.Level[s.SideToMove] != 0 || IsNoSquare(s.Target[1]) || s.Playing) {
        return;
    }
    if (choiceIndex_ >= game_->Choices.size()) {
        throw ReplayStop{"choices exhausted"};
    }
    uint8_t choice = game_->Choices[choiceIndex_++];
    bool second = choice == 2 && !IsNoSquare(s.Target[2]);
    CommitMove(s, DistanceOfTarget(s, second ? 2 : 1));
}

// The offer and choice indices restart because each game entry holds its own lists. tick_ runs on
// across games, and the tick limit is counted from this game's start.
void SimDriver::PlayGame(uint64_t index) {
    offerIndex_ = 0;
    choiceIndex_ = 0;
    uint64_t start = tick_;
    SetClock();
    Emit("newGame", {{"game", index}, {"starter", state_->NextStarter}});
    NewGame(*state_);
    for (;;) {
        if (tick_ - start >= GameTickLimit) {
            throw ReplayStop{"tick limit"};
        }
        SetClock();
        CommitHumanChoice();
        inTick_ = true;
        tmrTickTimer(*state_);
        inTick_ = false;
        ++tick_;
        // Example: StopAfterTick(5) stops right after tick 5 has run, when tick_ has become 6.
        if (stopAfter_ && tick_ > *stopAfter_) {
            throw ReplayStop{nullptr};
        }
        if (GameOver()) {
            // The gameOver line is stamped with the tick that ended the game, not with the next
            // one.
            --tick_;
            Emit("gameOver", {{"scores", Scores(*state_)}});
            ++tick_;
            ++stats_.Games;
            return;
        }
    }
}

// The levels, scores and starter are set before the owner and the observer see the state. The
// random source is chosen before the first game starts.
void SimDriver::Run(GameRecord& record, bool live, uint64_t games, bool keepGames) {
    record_ = &record;
    live_ = live;
    stats_ = {};
    tick_ = 0;
    inTick_ = false;
    deciding_ = false;
    state_ = std::make_unique<TGameState>();
    ChangeLevels(*state_, record.Levels[0], record.Levels[1]);
    SetScores(*state_, record.Scores[0], record.Scores[1]);
    SetNextStarter(*state_, record.Starter);
    lastScores_ = record.Scores;
    SetOwner(*state_, this);
    if (observer_ != nullptr) {
        observer_->StateCreated(*state_);
    }
    if (live) {
        SetRandomSource({});
    } else {
        SetRandomSource([this](uint32_t n) { return NextOffer(n); });
    }
    uint64_t ticksRun = 0;
    try {
        for (uint64_t g = 0; g < games; ++g) {
            if (live && keepGames) {
                record.Games.emplace_back();
            } else if (live) {
                record.Games.assign(1, GameRecordEntry{});
            }
            // Live play without keepGames clears and reuses entry 0. Otherwise game g uses entry
            // g. game_ is set again after each emplace_back because that call can move the
            // entries.
            game_ = &record.Games[live && !keepGames ? 0 : g];
            PlayGame(g);
        }
        ticksRun = tick_;
    } catch (const ReplayStop& stop) {
        // When an entry runs out in the middle of tmrTickTimer, the tick that was cut short still
        // counts as run.
        ticksRun = inTick_ ? tick_ + 1 : tick_;
        if (stop.Reason != nullptr) {
            Emit("stop", {{"reason", stop.Reason}});
        }
    }
    // Later calls to Random use the program's generator again.
    SetRandomSource({});
    tick_ = ticksRun;
    Emit("end", {{"scores", Scores(*state_)}});
}

void SimDriver::Replay(const GameRecord& record) {
    // Run takes a record it may change, so a replay works on a copy and the caller's record is
    // left as it was.
    GameRecord copy = record;
    Run(copy, false, copy.Games.size());
}

GameRecord SimDriver::PlayComputers(uint8_t level1, uint8_t level2, uint64_t games,
                                    bool keepGames) {
    GameRecord record;
    record.Levels = {level1, level2};
    // Random(100) / 50 is 0 or 1, so the starter is player 1 or player 2.
    record.Starter = static_cast<uint8_t>(1 + Random(100) / 50);
    Run(record, true, games, keepGames);
    return record;
}
