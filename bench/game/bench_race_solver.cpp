// How long solving a whole board takes, and how much memory the solution holds, beside the
// level-10 look-ahead of one decision.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "game/board.h"
#include "game/race_solver.h"
#include "game/random.h"

namespace {

// Solves a different random board each time round, so that no board's easy shape flatters it.
void SolveBoards(benchmark::State& bench) {
    SeedRandom(20261216);
    constexpr int Boards = 16;
    std::vector<TRaceBoard> boards;
    for (int i = 0; i < Boards; ++i) {
        TGameState state;
        GenerateBoard(state);
        boards.push_back(PrepareRaceBoard(state.Board));
    }
    auto solution = std::make_unique<TRaceSolution>();
    int64_t solved = 0;
    int64_t sweeps = 0;
    for (auto _ : bench) {
        SolveRaceBoard(boards[solved % Boards], *solution);
        benchmark::DoNotOptimize(solution->Value.data());
        sweeps += solution->Sweeps;
        ++solved;
    }
    bench.counters["sweeps_per_board"] = double(sweeps) / double(solved);
    bench.counters["solution_bytes"] = double(sizeof(TRaceSolution));
}

} // namespace

BENCHMARK(SolveBoards)->Unit(benchmark::kMicrosecond);
