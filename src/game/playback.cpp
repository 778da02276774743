// The playback script: its appenders, the script of a resolved move, and playing one event.
#include "game/playback.h"

#include <optional>

#include "game/board.h"

void MarkSquareDirty(TGameState& state, TPoint square) {
    if (OnBoard(square)) {
        state.At(square).Dirty = true;
    }
}

namespace {

// The next free place of the script, or null when all are taken: an event beyond the capacity
// is dropped rather than written past the end.
TimerScriptEvent* NextEvent(TGameState& state, uint8_t kind) {
    if (state.ScriptLen >= ScriptCapacity) {
        return nullptr;
    }
    TimerScriptEvent& e = state.Script[state.ScriptLen];
    state.ScriptLen = static_cast<uint8_t>(state.ScriptLen + 1);
    e = TimerScriptEvent{};
    e.Kind = kind;
    return &e;
}

// A quarter turn of the piece standing on `square`; `facing` follows it at once, so that the
// next turn decision of the same build starts from the heading the piece will have by then.
void AppendTurnAt(TGameState& state, int player, TPoint square, bool clockwise, uint8_t& facing) {
    if (TimerScriptEvent* e = NextEvent(state, clockwise ? skTurnClockwise : skTurnAnticlockwise)) {
        e->ToSquare = square;
        e->Player = static_cast<uint8_t>(player);
        e->Countdown = TurnCountdown;
    }
    facing = static_cast<uint8_t>((facing + (clockwise ? 3 : 9)) % 12);
}

// The heading of the player's next step along the path from `square`.
int PathHeading(int player, TPoint square) {
    bool odd = square.X % 2 != 0;
    if (player == 1) {
        if (odd) {
            return square.Y == 7 ? 3 : 6;
        }
        return square.Y == 1 ? 3 : 0;
    }
    if (odd) {
        return square.Y == 1 ? 9 : 0;
    }
    return square.Y == 7 ? 9 : 6;
}

// Appends the turns that bring the piece on `square` to a wanted heading: sideways towards a
// valve, or else along its path.
void FaceTowardsAt(TGameState& state, int p, TPoint square, uint8_t& facing, bool backward,
                   bool sideways) {
    int t;
    if (sideways) {
        bool left = (p == 1) == backward;
        t = left ? 9 : 3;
    } else {
        t = PathHeading(p, square);
    }
    if ((facing + 3) % 12 == t) {
        AppendTurnAt(state, p, square, true, facing);
    } else if ((facing + 9) % 12 == t) {
        AppendTurnAt(state, p, square, false, facing);
    } else if (facing != t) {
        // A half turn is always made clockwise.
        AppendTurnAt(state, p, square, true, facing);
        AppendTurnAt(state, p, square, true, facing);
    }
}

// Time since TimeBase on the wrapping millisecond counter.
int32_t Elapsed(const TGameState& state, uint32_t now) {
    return static_cast<int32_t>(now - static_cast<uint32_t>(state.TimeBase));
}

// Moves TimeBase on along the same wrapping counter: after 24.8 days of uptime it passes the
// largest int32_t, where a signed addition would overflow.
void AdvanceTimeBase(TGameState& state, int milliseconds) {
    state.TimeBase = static_cast<int32_t>(static_cast<uint32_t>(state.TimeBase) +
                                          static_cast<uint32_t>(milliseconds));
}

bool PlayMove(TGameState& state, TimerScriptEvent& e, uint32_t now) {
    int p = e.Player;
    TPoint a = PieceOrigin(e.FromSquare);
    TPoint b = PieceOrigin(e.ToSquare);
    state.Frozen[p] = false;
    state.AnimPlayer = static_cast<uint8_t>(p);
    const int32_t length = MoveMillisecondsAt(state.Pace);
    int32_t elapsed = Elapsed(state, now);
    bool done = length == 0 || elapsed >= length;
    if (!done) {
        state.AnimPixel = {a.X + (b.X - a.X) * elapsed / length,
                           a.Y + (b.Y - a.Y) * elapsed / length};
    } else {
        state.AnimPixel = b;
        AdvanceTimeBase(state, length);
    }
    MarkSquareDirty(state, e.FromSquare);
    MarkSquareDirty(state, e.ToSquare);
    state.PieceDirty[p] = true;
    return done;
}

bool PlayTurn(TGameState& state, TimerScriptEvent& e, uint32_t now, bool clockwise) {
    int p = e.Player;
    // Fast counts the ticks down twice as quickly; Instant reaches every twelfth at once.
    if (state.Pace == TPace::Instant) {
        e.Countdown = 0;
    } else {
        e.Countdown -= state.Pace == TPace::Fast && e.Countdown > 1 ? 2 : 1;
    }
    int lastTwelfth = clockwise ? 2 : 1;
    bool done = state.Facing[p] % 3 == lastTwelfth && e.Countdown == 0;
    if (e.Countdown == 0) {
        state.Facing[p] = static_cast<uint8_t>((state.Facing[p] + (clockwise ? 1 : 11)) % 12);
        MarkSquareDirty(state, e.ToSquare);
        state.PieceDirty[p] = true;
        e.Countdown = 2;
        state.TimeBase = static_cast<int32_t>(now);
    }
    return done;
}

bool PlayEventOf(TGameState& state, TimerScriptEvent& e, uint32_t now) {
    // A turn or move event names its player; anything else in that field is not playable.
    bool player = e.Player == 1 || e.Player == 2;
    switch (e.Kind) {
    case skMove:
        return !player || PlayMove(state, e, now);
    case skPause:
        if (Elapsed(state, now) >= PauseMillisecondsAt(state.Pace)) {
            AdvanceTimeBase(state, PauseMillisecondsAt(state.Pace));
            return true;
        }
        return false;
    case skSound:
        OwnerOf(state).PlaySoundEffect(e.SoundName);
        return true;
    case skTurnClockwise:
        return !player || PlayTurn(state, e, now, true);
    case skTurnAnticlockwise:
        return !player || PlayTurn(state, e, now, false);
    default:
        return true;
    }
}

} // namespace

int AtPace(TPace pace, int normal, int instant) {
    switch (pace) {
    case TPace::Fast:
        return normal / 2;
    case TPace::Instant:
        return instant;
    default:
        return normal;
    }
}

int MoveMillisecondsAt(TPace pace) {
    return AtPace(pace, MoveMilliseconds, 0);
}

int PauseMillisecondsAt(TPace pace) {
    return AtPace(pace, PauseMilliseconds, 0);
}

void AppendMove(TGameState& state, int player, TPoint from, TPoint to) {
    if (TimerScriptEvent* e = NextEvent(state, skMove)) {
        e->Player = static_cast<uint8_t>(player);
        e->FromSquare = from;
        e->ToSquare = to;
    }
}

void AppendPause(TGameState& state) {
    NextEvent(state, skPause);
}

void AppendSound(TGameState& state, const std::string& name) {
    if (TimerScriptEvent* e = NextEvent(state, skSound)) {
        e->SoundName = name;
    }
}

void AppendTurnClockwise(TGameState& state, int player) {
    AppendTurnAt(state, player, state.Pos[player], true, state.Facing[player]);
}

void AppendTurnAnticlockwise(TGameState& state, int player) {
    AppendTurnAt(state, player, state.Pos[player], false, state.Facing[player]);
}

void FaceTowards(TGameState& state, bool backward, bool sideways, int p) {
    FaceTowardsAt(state, p, state.Pos[p], state.Facing[p], backward, sideways);
}

void BuildScript(TGameState& state, const TMoveResolution& move) {
    const int m = move.Mover;
    const TRaceBoard& board = RaceBoardOf(state);
    TPoint square = board.Squares[move.From].Square;
    state.ScriptPos = 0;
    state.ScriptLen = 0;
    state.FrozenPixel[m] = PieceOrigin(square);
    // The facing changes as the turns are appended; the playback turns the piece again from its
    // heading before the move, so the state's own facing is left as it is.
    uint8_t facing = state.Facing[m];
    const int dir = m == 1 ? 1 : -1;

    // A turn at a lane end on the last step waits until it is known whether a valve follows.
    std::optional<bool> deferredClockwise;
    for (int i = 1; i <= move.Distance; ++i) {
        TPoint from = square;
        square = board.Squares[move.From + i * dir].Square;
        AppendMove(state, m, from, square);
        if (square.Y == 1 || square.Y == BoardRows) {
            bool clockwise = (m == 1) == (square.Y == 1);
            if (i < move.Distance) {
                AppendTurnAt(state, m, square, clockwise, facing);
            } else {
                deferredClockwise = clockwise;
            }
        }
    }
    if (move.Wins) {
        return;
    }
    if (move.ChainStep != 0) {
        AppendPause(state);
        AppendSound(state, move.Backward ? "ouch" : "bugle");
        FaceTowardsAt(state, m, square, facing, move.Backward, true);
        for (int lane = 0; lane < move.LanesCrossed; ++lane) {
            TPoint from = square;
            square.X += move.ChainStep;
            AppendMove(state, m, from, square);
        }
        FaceTowardsAt(state, m, square, facing, false, false);
    } else {
        AppendSound(state, "chord");
        if (deferredClockwise) {
            AppendTurnAt(state, m, square, *deferredClockwise, facing);
        }
    }
    AppendPause(state);
}

void StartPlayback(TGameState& state) {
    state.ScriptPos = 0;
    state.Playing = true;
    for (int k = 1; k <= 2; ++k) {
        if (!IsNoSquare(state.Target[k])) {
            MarkSquareDirty(state, state.Target[k]);
            MakeNoSquare(state.Target[k]);
        } else {
            break;
        }
    }
    OwnerOf(state).RefreshBoard();
    state.TimeBase = static_cast<int32_t>(OwnerOf(state).TickCount());
}

bool PlayEvent(TGameState& state, uint32_t now) {
    if (state.ScriptPos >= state.ScriptLen) {
        return true;
    }
    return PlayEventOf(state, state.Script[state.ScriptPos], now);
}
