// The playback script, its appenders, and the tick.
#include "game/playback.h"

#include "game/board.h"
#include "game/moves.h"
#include "game/opponent.h"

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

void AppendTurn(TGameState& state, int player, uint8_t kind, int twelfths) {
    if (TimerScriptEvent* e = NextEvent(state, kind)) {
        e->ToSquare = state.Pos[player];
        e->Player = static_cast<uint8_t>(player);
        e->Countdown = TurnCountdown;
    }
    state.Facing[player] = static_cast<uint8_t>((state.Facing[player] + twelfths) % 12);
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
    int32_t elapsed = Elapsed(state, now);
    bool done = elapsed >= MoveMilliseconds;
    if (!done) {
        state.AnimPixel = {a.X + (b.X - a.X) * elapsed / MoveMilliseconds,
                           a.Y + (b.Y - a.Y) * elapsed / MoveMilliseconds};
    } else {
        state.AnimPixel = b;
        AdvanceTimeBase(state, MoveMilliseconds);
    }
    MarkSquareDirty(state, e.FromSquare);
    MarkSquareDirty(state, e.ToSquare);
    state.PieceDirty[p] = true;
    return done;
}

bool PlayTurn(TGameState& state, TimerScriptEvent& e, uint32_t now, bool clockwise) {
    int p = e.Player;
    e.Countdown -= 1;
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

bool PlayEvent(TGameState& state, TimerScriptEvent& e, uint32_t now) {
    // A turn or move event names its player; anything else in that field is not playable.
    bool player = e.Player == 1 || e.Player == 2;
    switch (e.Kind) {
    case skMove:
        return !player || PlayMove(state, e, now);
    case skPause:
        if (Elapsed(state, now) >= PauseMilliseconds) {
            AdvanceTimeBase(state, PauseMilliseconds);
            return true;
        }
        return false;
    case skSound:
        CallPlaySoundEffect(state, e.SoundName);
        return true;
    case skTurnClockwise:
        return !player || PlayTurn(state, e, now, true);
    case skTurnAnticlockwise:
        return !player || PlayTurn(state, e, now, false);
    default:
        return true;
    }
}

void EndPlayback(TGameState& state) {
    state.Playing = false;
    if (state.Hooks.PlaybackEnded) {
        state.Hooks.PlaybackEnded(state);
    }
    OpenValves(state);
    state.AnimPlayer = 0;
    NextTurn(state);
}

} // namespace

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
    AppendTurn(state, player, skTurnClockwise, 3);
}

void AppendTurnAnticlockwise(TGameState& state, int player) {
    AppendTurn(state, player, skTurnAnticlockwise, 9);
}

void FaceTowards(TGameState& state, bool backward, bool sideways, int p) {
    int t;
    if (sideways) {
        bool left = (p == 1) == backward;
        t = left ? 9 : 3;
    } else {
        t = PathHeading(p, state.Pos[p]);
    }
    int facing = state.Facing[p];
    if ((facing + 3) % 12 == t) {
        AppendTurnClockwise(state, p);
    } else if ((facing + 9) % 12 == t) {
        AppendTurnAnticlockwise(state, p);
    } else if (facing != t) {
        AppendTurnClockwise(state, p);
        AppendTurnClockwise(state, p);
    }
}

void StartPlayback(TGameState& state) {
    state.ScriptPos = 0;
    state.Playing = true;
    for (int k = 1; k <= 2; ++k) {
        if (state.Target[k].X != 0) {
            MarkSquareDirty(state, state.Target[k]);
            state.Target[k].X = 0;
        } else {
            break;
        }
    }
    CallRefreshBoard(state);
    state.TimeBase = static_cast<int32_t>(CallTickCount(state));
}

void tmrTickTimer(TGameState& state) {
    uint32_t now = CallTickCount(state);
    if (CallIsActive(state) && state.Playing) {
        bool done = true;
        if (state.ScriptPos < state.ScriptLen) {
            done = PlayEvent(state, state.Script[state.ScriptPos], now);
        }
        if (done) {
            state.ScriptPos = static_cast<uint8_t>(state.ScriptPos + 1);
            if (state.ScriptPos >= state.ScriptLen) {
                EndPlayback(state);
            }
        }
    } else if (state.Thinking) {
        state.ThinkTicks = static_cast<uint8_t>(state.ThinkTicks + 1);
        if (state.ThinkTicks >= ThinkDelayTicks) {
            NextTurn(state);
        }
    }
    if (state.ValveAnimating) {
        state.ValveTick = static_cast<uint8_t>(state.ValveTick + 1);
        if (state.ValveTick >= 2) {
            state.ValveTick = 0;
            StepValves(state);
        }
    }
    if (state.Target[1].X != 0) {
        state.PieceDirty[1] = true;
        state.PieceDirty[2] = true;
        if (state.CaretTick < 2) {
            state.CaretTick = static_cast<uint8_t>(state.CaretTick + 1);
        } else {
            state.CaretTick = 0;
            state.CaretFrame = static_cast<uint8_t>((state.CaretFrame + 1) % 8);
            MarkSquareDirty(state, state.Target[1]);
            if (state.Target[2].X != 0) {
                MarkSquareDirty(state, state.Target[2]);
            }
        }
    }
    CallRefreshBoard(state);
}
