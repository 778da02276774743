// The playback script and the tick: what a move shows, and when.
#include <gtest/gtest.h>

#include "game/board.h"
#include "game/moves.h"
#include "game/opponent.h"
#include "game/playback.h"
#include "game/turn_flow.h"
#include "game_fixture.h"

namespace {

using Kinds = std::vector<std::string>;

// Drives the tick as the window's timer does: tick k runs with the clock at start + k x interval.
struct Ticker {
    TGameState& State;
    HookLog& Log;
    uint32_t Start;
    uint32_t Interval;
    int Tick = 0;

    void Run() {
        Log.Now = Start + static_cast<uint32_t>(Tick) * Interval;
        tmrTickTimer(State);
        ++Tick;
    }
    // Runs ticks until the condition holds after one; returns the number of that tick.
    template <typename Condition>
    int Until(Condition done, int limit = 1000) {
        while (Tick < limit) {
            Run();
            if (done()) {
                return Tick - 1;
            }
        }
        return -1;
    }
};

TGameState MoveFrom(TPoint pos1, TPoint pos2, int mover, uint8_t offer, int distance,
                    HookLog& log) {
    TGameState state = PlainGame();
    log.Attach(state);
    SetUpTurn(state, pos1, pos2, mover, offer);
    CommitMove(state, distance);
    return state;
}

} // namespace

TEST(Script, WhatEachMoveAppends) {
    struct Case {
        const char* Name;
        TPoint Pos1;
        TPoint Pos2;
        int Mover;
        uint8_t Offer;
        int Distance;
        Kinds Expected;
    };
    const Case cases[] = {
        {"down the lane end and into the next",
         {1, 5},
         {6, 3},
         1,
         OfferTwoThree,
         3,
         {"move", "move", "acw", "move", "sound chord", "acw", "pause"}},
        {"one step to the lane end: the turn waits for the sound",
         {3, 3},
         {8, 6},
         2,
         OfferOneTwo,
         1,
         {"move", "sound chord", "cw", "pause"}},
        {"plain steps",
         {1, 1},
         {8, 1},
         1,
         OfferTwoThree,
         3,
         {"move", "move", "move", "sound chord", "pause"}},
        {"a win", {8, 3}, {3, 3}, 1, OfferOneTwo, 2, {"move", "move"}},
    };
    for (const Case& c : cases) {
        HookLog log;
        TGameState state = MoveFrom(c.Pos1, c.Pos2, c.Mover, c.Offer, c.Distance, log);
        EXPECT_EQ(ScriptKinds(state), c.Expected) << c.Name;
    }
}

TEST(Script, TheFirstExampleInDetail) {
    HookLog log;
    TGameState state = MoveFrom({1, 5}, {6, 3}, 1, OfferTwoThree, 3, log);
    const TimerScriptEvent* s = state.Script.data();
    EXPECT_EQ(s[0].FromSquare, (TPoint{1, 5}));
    EXPECT_EQ(s[0].ToSquare, (TPoint{1, 6}));
    EXPECT_EQ(s[1].ToSquare, (TPoint{1, 7}));
    EXPECT_EQ(s[2].ToSquare, (TPoint{1, 7})); // the square on which the piece turns
    EXPECT_EQ(s[2].Countdown, 5);
    EXPECT_EQ(s[2].Player, 1);
    EXPECT_EQ(s[3].FromSquare, (TPoint{1, 7}));
    EXPECT_EQ(s[3].ToSquare, (TPoint{2, 7}));
    EXPECT_EQ(state.Facing[1], 6); // put back: the playback turns it

    // Played back, the facing goes 6, 3, 0 in quarter turns of three twelfths.
    Ticker ticker{state, log, log.Now, 55};
    std::vector<int> facings{state.Facing[1]};
    ticker.Until([&] {
        if (state.Facing[1] != facings.back()) {
            facings.push_back(state.Facing[1]);
        }
        return !state.Playing;
    });
    EXPECT_EQ(facings, (std::vector<int>{6, 5, 4, 3, 2, 1, 0}));
}

TEST(Script, AValveHopTurnsThePieceSidewaysAndBack) {
    HookLog log;
    TGameState state = PlainGame();
    log.Attach(state);
    state.Board[7][5].Colour = 1;
    SetValve(state, 2, 4, 2);
    SetUpTurn(state, {3, 3}, {7, 5}, 1, OfferOneTwo);
    CommitMove(state, 1);
    EXPECT_EQ(ScriptKinds(state),
              (Kinds{"move", "pause", "sound ouch", "cw", "move", "cw", "pause"}));
    EXPECT_EQ(state.Script[4].FromSquare, (TPoint{3, 4}));
    EXPECT_EQ(state.Script[4].ToSquare, (TPoint{2, 4}));
    // Down (6), then left (9) through the valve, then up (0) along lane 2.
    Ticker ticker{state, log, log.Now, 55};
    ticker.Until([&] { return !state.Playing; });
    EXPECT_EQ(state.Facing[1], 0);
}

TEST(Script, FaceTowards) {
    struct Case {
        int Player;
        TPoint Square;
        uint8_t Facing;
        bool Backward;
        bool Sideways;
        Kinds Expected;
        uint8_t After;
    };
    const Case cases[] = {
        {1, {3, 4}, 6, true, true, {"cw"}, 9},         // backward for player 1 is left
        {1, {3, 4}, 6, false, true, {"acw"}, 3},       // forward is right
        {2, {3, 4}, 6, true, true, {"acw"}, 3},        // backward for player 2 is right
        {1, {3, 4}, 3, true, true, {"cw", "cw"}, 9},   // a half turn, always clockwise
        {1, {3, 4}, 9, true, true, {}, 9},             // already facing the valve
        {1, {2, 4}, 9, false, false, {"cw"}, 0},       // player 1 goes up even lanes
        {1, {1, 7}, 3, false, false, {}, 3},           // and right at the bottom of odd lanes
        {2, {7, 1}, 3, false, false, {"cw", "cw"}, 9}, // player 2 left at the top of odd lanes
        {2, {6, 4}, 9, false, false, {"acw"}, 6},      // and down even lanes
    };
    for (const Case& c : cases) {
        TGameState state = PlainGame();
        state.Pos[c.Player] = c.Square;
        state.Facing[c.Player] = c.Facing;
        FaceTowards(state, c.Backward, c.Sideways, c.Player);
        EXPECT_EQ(ScriptKinds(state), c.Expected) << c.Player << " " << int(c.Facing);
        EXPECT_EQ(state.Facing[c.Player], c.After);
    }
}

TEST(Script, AppendingPastTheLastPlaceDropsTheEvent) {
    TGameState state = PlainGame();
    for (int i = 0; i < 150; ++i) {
        AppendMove(state, 1, {1, 1}, {1, 2});
        AppendSound(state, "chord");
    }
    EXPECT_EQ(state.ScriptLen, ScriptCapacity);
    // A turn beyond the capacity still turns the piece for the rest of the build.
    AppendTurnClockwise(state, 1);
    EXPECT_EQ(state.ScriptLen, ScriptCapacity);
    EXPECT_EQ(state.Facing[1], 9);
}

TEST(Timing, MovesKeepASteadyPaceWhateverTheTickInterval) {
    struct Case {
        uint32_t Interval;
        std::vector<int> MoveEnds; // ms after the commit at which each square is reached
    };
    const Case cases[] = {
        {55, {605, 1210, 1815}},
        {100, {600, 1200, 1800}},
        {160, {640, 1280, 1920}},
        {250, {750, 1250, 2000}}, // late ticks do not add up
    };
    for (const Case& c : cases) {
        HookLog log;
        TGameState state = MoveFrom({1, 1}, {8, 1}, 1, OfferTwoThree, 3, log);
        uint32_t start = log.Now;
        Ticker ticker{state, log, start, c.Interval};
        std::vector<int> ends;
        ticker.Until([&] {
            if (state.ScriptPos > ends.size() && ends.size() < 3) {
                ends.push_back(static_cast<int>(log.Now - start));
            }
            return ends.size() == 3;
        });
        EXPECT_EQ(ends, c.MoveEnds) << c.Interval;
    }
}

TEST(Timing, OneSquareThenSoundThenPause) {
    // The move ends on tick 11 (605 ms), the sound plays on tick 12, and the pause, timed from
    // 600 ms, ends on tick 17 (935 ms); the valves then settle two and four ticks later.
    HookLog log;
    TGameState state = PlainGame();
    log.Attach(state);
    state.Board[1][2].Colour = 2;
    SetValve(state, 3, 3, 3);
    SetUpTurn(state, {1, 1}, {8, 1}, 1, OfferOneTwo);
    CommitMove(state, 1);
    log.Lines.clear();
    Ticker ticker{state, log, log.Now, 55};
    EXPECT_EQ(ticker.Until([&] { return state.ScriptPos == 1; }), 11);
    EXPECT_EQ(ticker.Until([&] { return !log.With("sound").empty(); }), 12);
    EXPECT_EQ(ticker.Until([&] { return !state.Playing; }), 17);
    EXPECT_TRUE(state.ValveAnimating);
    EXPECT_EQ(state.Board[3][3].RightPhase, 1);
    EXPECT_EQ(ticker.Until([&] { return state.Board[3][3].RightPhase == 2; }), 18);
    EXPECT_EQ(ticker.Until([&] { return !state.ValveAnimating; }), 20);
    EXPECT_EQ(state.Board[3][3].RightPhase, 3);
}

TEST(Timing, AQuarterTurnTakesNineTicksAndAHalfTurnEighteen) {
    for (int turns : {1, 2}) {
        TGameState state = PlainGame();
        HookLog log;
        log.Attach(state);
        for (int i = 0; i < turns; ++i) {
            AppendTurnClockwise(state, 1);
        }
        state.Facing[1] = 6;
        StartPlayback(state);
        Ticker ticker{state, log, log.Now, 55};
        std::vector<int> twelfths;
        int end = ticker.Until([&] {
            if (state.Facing[1] != (6 + static_cast<int>(twelfths.size())) % 12) {
                twelfths.push_back(ticker.Tick - 1);
            }
            return !state.Playing;
        });
        std::vector<int> expected = {4, 6, 8};
        if (turns == 2) {
            expected.insert(expected.end(), {13, 15, 17});
        }
        EXPECT_EQ(twelfths, expected);
        EXPECT_EQ(end + 1, 9 * turns);
        EXPECT_EQ(state.Facing[1], (6 + 3 * turns) % 12);
    }
}

TEST(Timing, ThePieceSlidesInWholePixels) {
    TGameState state = PlainGame();
    HookLog log;
    log.Attach(state);
    AppendMove(state, 2, {8, 4}, {7, 4}); // a hop to the left: x falls by 47
    StartPlayback(state);
    TPoint a = PieceOrigin({8, 4});
    struct Case {
        uint32_t Ms;
        TPoint Pixel;
    };
    const Case cases[] = {{0, a}, {300, {a.X - 23, a.Y}}, {599, {a.X - 46, a.Y}}};
    for (const Case& c : cases) {
        log.Now = state.TimeBase + c.Ms;
        tmrTickTimer(state);
        EXPECT_EQ(state.AnimPixel, c.Pixel) << c.Ms;
        EXPECT_EQ(state.AnimPlayer, 2);
        EXPECT_TRUE(state.Playing);
    }
    log.Now = state.TimeBase + 600;
    tmrTickTimer(state);
    EXPECT_EQ(state.AnimPixel, PieceOrigin({7, 4}));
    EXPECT_FALSE(state.Playing);
    EXPECT_EQ(state.AnimPlayer, 0);
}

TEST(Timing, TheClockMayWrapDuringAMove) {
    HookLog log;
    log.Now = 0xFFFFFF00u; // 256 ms before the counter wraps
    TGameState state = MoveFrom({1, 1}, {8, 1}, 1, OfferOneTwo, 1, log);
    Ticker ticker{state, log, log.Now, 55};
    EXPECT_EQ(ticker.Until([&] { return state.ScriptPos == 1; }), 11);
}

// The tick count passes the largest int32_t after 24.8 days of uptime and wraps after 49.7;
// a move and a pause running across either take the ticks they take at any other time.
TEST(Timing, AMoveAndAPauseAcrossTheCounterLimits) {
    for (uint32_t start : {1000u, 0x7FFFFF00u, 0xFFFFFF00u}) {
        HookLog log;
        log.Now = start;
        TGameState state = PlainGame();
        log.Attach(state);
        AppendMove(state, 2, {8, 4}, {7, 4});
        AppendPause(state);
        StartPlayback(state);
        Ticker ticker{state, log, log.Now, 55};
        // The move ends at 605 ms, the pause, timed from 600 ms, at 935 ms.
        EXPECT_EQ(ticker.Until([&] { return state.ScriptPos == 1; }), 11) << start;
        EXPECT_EQ(ticker.Until([&] { return !state.Playing; }), 17) << start;
        EXPECT_EQ(state.AnimPixel, PieceOrigin({7, 4})) << start;
    }
}

TEST(Timing, AnInactiveWindowHoldsThePlaybackButNotTheRest) {
    HookLog log;
    TGameState state = MoveFrom({1, 1}, {8, 1}, 1, OfferOneTwo, 1, log);
    log.Active = false;
    state.Thinking = true;
    state.ThinkTicks = 0;
    state.ValveAnimating = true;
    state.ValveStep = 1;
    Ticker ticker{state, log, log.Now, 55};
    for (int i = 0; i < 20; ++i) {
        ticker.Run();
    }
    EXPECT_TRUE(state.Playing);
    EXPECT_EQ(state.ScriptPos, 0);
    EXPECT_FALSE(state.ValveAnimating); // the valve steps went on
    // The think delay went on too: it ended on the tenth tick and the turn began.
    EXPECT_FALSE(state.Thinking);
    EXPECT_EQ(log.With("status 0 2").size(), 1u);

    // Back in front, the move resumes from a fresh time base and takes 600 ms again.
    log.Active = true;
    state.TimeBase = static_cast<int32_t>(log.Now);
    Ticker resumed{state, log, log.Now, 55};
    EXPECT_EQ(resumed.Until([&] { return state.ScriptPos == 1; }), 11);
}

TEST(Timing, TheComputerMovesTenTicksAfterThePlaybackAPersonAtOnce) {
    for (int level : {0, 3}) {
        HookLog log;
        TGameState state = PlainGame();
        log.Attach(state);
        state.Level[2] = static_cast<uint8_t>(level);
        SetUpTurn(state, {1, 1}, {8, 1}, 1, OfferOneTwo);
        CommitMove(state, 1);
        Ticker ticker{state, log, log.Now, 55};
        int end = ticker.Until([&] { return !state.Playing; });
        auto started = [&] { return !log.With("status 0 2").empty(); };
        int turn = started() ? end : ticker.Until(started, 200);
        EXPECT_EQ(turn, level == 0 ? end : end + 10) << "level " << level;
        EXPECT_EQ(log.With("commit 2").size(), level == 0 ? 0u : 1u);
    }
}

TEST(Timing, TheCaretsAdvanceEveryThirdTick) {
    HookLog log;
    TGameState state = PlainGame();
    log.Attach(state);
    SetUpTurn(state, {1, 1}, {8, 1}, 1, OfferOneTwo);
    Ticker ticker{state, log, log.Now, 55};
    std::vector<int> frames;
    for (int i = 0; i < 9; ++i) {
        state.Board[1][2].Dirty = false;
        state.PieceDirty[1] = false;
        ticker.Run();
        frames.push_back(state.CaretFrame);
        EXPECT_TRUE(state.PieceDirty[1]);
        EXPECT_EQ(state.Board[1][2].Dirty, i % 3 == 2) << i;
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 0, 1, 1, 1, 2, 2, 2, 3}));
}
