// How long the computer takes to choose a move from typical positions at levels 6 and 10.
#include <benchmark/benchmark.h>

#include "game/board.h"
#include "game/moves.h"
#include "game/opponent.h"
#include "game/random.h"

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

} // namespace

BENCHMARK_CAPTURE(ChooseMoveFrom, level6_opening, 6, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ChooseMoveFrom, level6_middle, 6, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ChooseMoveFrom, level6_passed, 6, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ChooseMoveFrom, level10_opening, 10, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ChooseMoveFrom, level10_middle, 10, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ChooseMoveFrom, level10_passed, 10, 2)->Unit(benchmark::kMicrosecond);
