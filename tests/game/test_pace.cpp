// The pace of the playback: how long the same script takes at Normal, Fast and Instant, and
// that every pace ends in the same place.
#include <gtest/gtest.h>

#include "game/board.h"
#include "game/moves.h"
#include "game/playback.h"
#include "game/turn_flow.h"
#include "game_fixture.h"

namespace {

// Runs the 55 ms tick from the commit (tick 0 at the commit's clock) until `done` holds after a
// tick; returns that tick's number, or -1.
template <typename Condition>
int TicksUntil(TGameState& state, HookLog& log, Condition done, int limit = 400) {
    const uint32_t start = log.Now;
    for (int tick = 0; tick < limit; ++tick) {
        log.Now = start + static_cast<uint32_t>(tick * TickMilliseconds);
        tmrTickTimer(state);
        if (done()) {
            return tick;
        }
    }
    return -1;
}

const char* Name(TPace pace) {
    switch (pace) {
    case TPace::Fast:
        return "fast";
    case TPace::Instant:
        return "instant";
    default:
        return "normal";
    }
}

} // namespace

TEST(Pace, AScriptsDurationAtEachPace) {
    // Three slides, the sound and the last pause. Normal: the slides end at 605, 1210 and
    // 1815 ms, the pause (timed from 1800) at 2145. Fast: at 330, 605 and 935, the pause (from
    // 900) at 1100, about half. Instant: the whole script on the first tick.
    struct Case {
        TPace Pace;
        int EndTick;
    };
    const Case cases[] = {{TPace::Normal, 39}, {TPace::Fast, 20}, {TPace::Instant, 0}};
    for (const Case& c : cases) {
        HookLog log;
        TGameState state = PlainGame();
        log.Attach(state);
        SetPace(state, c.Pace);
        SetUpTurn(state, {1, 1}, {8, 1}, 1, OfferTwoThree);
        CommitMove(state, 3);
        ASSERT_EQ(ScriptKinds(state),
                  (std::vector<std::string>{"move", "move", "move", "sound chord", "pause"}));
        log.Lines.clear();
        const int end = TicksUntil(state, log, [&] { return !state.Playing; });
        EXPECT_EQ(end, c.EndTick) << Name(c.Pace);
        // Whatever the pace, the sound plays once and the piece is drawn on its square.
        EXPECT_EQ(log.With("sound").size(), 1u) << Name(c.Pace);
        EXPECT_EQ(state.AnimPlayer, 0);
        EXPECT_EQ(state.AnimPixel, PieceOrigin({1, 4})) << Name(c.Pace);
        EXPECT_FALSE(state.Frozen[1]);
    }
}

TEST(Pace, QuarterTurnsAreQuickerButStillTurnTwelfthByTwelfth) {
    struct Case {
        TPace Pace;
        std::vector<int> Twelfths; // the ticks on which the heading changes
    };
    const Case cases[] = {
        {TPace::Normal, {4, 6, 8}}, {TPace::Fast, {2, 3, 4}}, {TPace::Instant, {0}}};
    for (const Case& c : cases) {
        HookLog log;
        TGameState state = PlainGame();
        log.Attach(state);
        SetPace(state, c.Pace);
        AppendTurnClockwise(state, 1);
        state.Facing[1] = 6;
        StartPlayback(state);
        std::vector<int> changes;
        int tick = 0;
        uint8_t facing = state.Facing[1];
        TicksUntil(state, log, [&] {
            if (state.Facing[1] != facing) {
                facing = state.Facing[1];
                changes.push_back(tick);
            }
            ++tick;
            return !state.Playing;
        });
        EXPECT_EQ(changes, c.Twelfths) << Name(c.Pace);
        EXPECT_EQ(state.Facing[1], 9) << Name(c.Pace);
    }
}

TEST(Pace, EveryPaceEndsAValveCarryInTheSamePlaceAndTheValvesStillAnimate) {
    // A backward valve: pause, "ouch", a turn towards the valve, the hop, a turn back.
    for (TPace pace : {TPace::Normal, TPace::Fast, TPace::Instant}) {
        HookLog log;
        TGameState state = PlainGame();
        log.Attach(state);
        state.Board[7][5].Colour = 1;
        state.Board[2][4].Colour = 2;
        SetValve(state, 2, 4, 2);
        SetValve(state, 5, 6, 3);
        SetPace(state, pace);
        SetUpTurn(state, {3, 3}, {7, 5}, 1, OfferOneTwo);
        CommitMove(state, 1);
        const TPoint end = state.Pos[1];
        ASSERT_EQ(end, (TPoint{2, 4}));
        log.Lines.clear();
        const int last = TicksUntil(state, log, [&] { return !state.Playing; });
        EXPECT_GE(last, 0) << Name(pace);
        EXPECT_EQ(state.Facing[1], 0) << Name(pace);
        EXPECT_EQ(log.With("sound"), (std::vector<std::string>{"sound ouch"})) << Name(pace);
        // The valves of the new square's colour open in their three phases afterwards.
        EXPECT_TRUE(state.ValveAnimating) << Name(pace);
        EXPECT_EQ(state.Board[5][6].RightPhase, 1) << Name(pace);
        int phases = 0;
        for (int i = 0; i < 10 && state.ValveAnimating; ++i) {
            log.Now += TickMilliseconds;
            const uint8_t before = state.Board[5][6].RightPhase;
            tmrTickTimer(state);
            phases += state.Board[5][6].RightPhase != before ? 1 : 0;
        }
        EXPECT_EQ(phases, 2) << Name(pace);
        EXPECT_EQ(state.Board[5][6].RightPhase, 3) << Name(pace);
    }
}

TEST(Pace, TheComputersThinkDelayIsTheFullOneOnlyAtNormal) {
    struct Case {
        TPace Pace;
        int Delay;
    };
    const Case cases[] = {{TPace::Normal, 10}, {TPace::Fast, 5}, {TPace::Instant, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(ThinkDelayTicksAt(c.Pace), c.Delay);
        HookLog log;
        TGameState state = PlainGame();
        log.Attach(state);
        state.Level[2] = 1;
        SetPace(state, c.Pace);
        SetUpTurn(state, {1, 1}, {8, 1}, 1, OfferOneTwo);
        CommitMove(state, 1);
        int end = -1;
        int tick = 0;
        const int turn = TicksUntil(state, log, [&] {
            if (end < 0 && !state.Playing) {
                end = tick;
            }
            ++tick;
            return !log.With("status 0 2").empty();
        });
        EXPECT_EQ(turn - end, c.Delay) << Name(c.Pace);
    }
}
