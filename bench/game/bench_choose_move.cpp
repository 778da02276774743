// How long the computer takes to choose a move from typical positions at levels 6 and 10, and
// how often a whole game prepares the rules' board.
#include <benchmark/benchmark.h>

#include "game/board.h"
#include "game/moves.h"
#include "game/opponent.h"
#include "game/random.h"
#include "game/turn_flow.h"

namespace {

struct Position {
    const char* Name;
    TPoint Pos1;
    TPoint Pos2;
    int Mover;
    uint8_t Offer;
};

// The opening, the middle of a race with the pieces apart, and a race after the pieces passed.
constexpr Position Positions[] = {
    {"opening", {1, 1}, {8, 1}, 1, OfferTwoThree},
    {"middle", {3, 4}, {6, 2}, 2, OfferOneTwo},
    {"passed", {6, 5}, {3, 3}, 1, OfferTwoThree},
};

void ChooseMoveFrom(benchmark::State& bench, int level, int which) {
    SeedRandom(20261215);
    TGameState state;
    GenerateBoard(state);
    const Position& p = Positions[which];
    state.Pos[1] = p.Pos1;
    state.Pos[2] = p.Pos2;
    state.SideToMove = static_cast<uint8_t>(p.Mover);
    state.Level[p.Mover] = static_cast<uint8_t>(level);
    SetTargets(state, p.Offer);
    bench.SetLabel(p.Name);
    for (auto _ : bench) {
        benchmark::DoNotOptimize(ChooseMove(state, p.Mover));
    }
}

// A clock that moves on by one tick each time the game is ticked, and a count of decisions.
struct TickingOwner : TGameOwner {
    uint32_t Now = 0;
    int64_t Decisions = 0;
    uint32_t TickCount() override { return Now; }
    void MoveCommitted(const TGameState&, int, int) override { ++Decisions; }
};

// Whole games between two level-6 computers: the board the rules read is prepared when the game
// is laid out, and every decision after that reads it as it stands.
void SelfPlayGame(benchmark::State& bench) {
    SeedRandom(20261215);
    TickingOwner owner;
    TGameState state;
    SetOwner(state, &owner);
    ChangeLevels(state, 6, 6);
    SetNextStarter(state, 1);
    int64_t games = 0;
    uint32_t preparedBefore = state.RacePreparations;
    for (auto _ : bench) {
        NewGame(state);
        while (state.SideToMove != 0 || state.Playing || state.Thinking) {
            owner.Now += TickMilliseconds;
            tmrTickTimer(state);
        }
        ++games;
    }
    bench.counters["decisions_per_game"] = double(owner.Decisions) / double(games);
    bench.counters["boards_prepared_per_game"] =
        double(state.RacePreparations - preparedBefore) / double(games);
}

// What a decision would cost on top of its search if it prepared the board itself.
void PrepareTheBoard(benchmark::State& bench) {
    SeedRandom(20261215);
    TGameState state;
    GenerateBoard(state);
    for (auto _ : bench) {
        benchmark::DoNotOptimize(PrepareRaceBoard(state.Board));
    }
}

} // namespace

BENCHMARK_CAPTURE(ChooseMoveFrom, level6_opening, 6, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ChooseMoveFrom, level6_middle, 6, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ChooseMoveFrom, level6_passed, 6, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ChooseMoveFrom, level10_opening, 10, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ChooseMoveFrom, level10_middle, 10, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ChooseMoveFrom, level10_passed, 10, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(SelfPlayGame)->Unit(benchmark::kMillisecond);
BENCHMARK(PrepareTheBoard)->Unit(benchmark::kNanosecond);
