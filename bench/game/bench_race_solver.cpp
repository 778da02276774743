// How long solving and proving a whole board takes, how much memory it holds, and whether every
// board is proven, beside the level-10 look-ahead of one decision.
#include <time.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "game/board.h"
#include "game/race_solver.h"
#include "game/random.h"

namespace {

TRaceBoard BoardOfSeed(uint64_t seed) {
    SeedRandom(seed);
    TGameState state;
    GenerateBoard(state);
    return PrepareRaceBoard(state.Board);
}

// The processor time this thread has used, in milliseconds: the machine is shared, and a board
// waiting for the processor has not been slow to solve.
double ThreadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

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
    bench.counters["work_bytes"] = double(SolverWorkBytes());
}

// The boards of seeds 1 to 3000, the ones whose loops both sides keep going among them: each
// board's processor time, the share of the boards proven, the rounds of proof they needed and
// the largest gap left between the bounds.
void SolveSeeds1To3000(benchmark::State& bench) {
    constexpr int Seeds = 3000;
    std::vector<TRaceBoard> boards;
    for (int seed = 1; seed <= Seeds; ++seed) {
        boards.push_back(BoardOfSeed(uint64_t(seed)));
    }
    auto solution = std::make_unique<TRaceSolution>();
    std::vector<double> times;
    int proven = 0;
    int moreRounds = 0;
    int discounted = 0;
    double maxGap = 0;
    for (auto _ : bench) {
        times.clear();
        proven = moreRounds = discounted = 0;
        maxGap = 0;
        for (const TRaceBoard& board : boards) {
            const double start = ThreadMilliseconds();
            SolveRaceBoard(board, *solution);
            times.push_back(ThreadMilliseconds() - start);
            benchmark::DoNotOptimize(solution->Value.data());
            proven += solution->Proven ? 1 : 0;
            moreRounds += solution->Rounds > 1 ? 1 : 0;
            discounted += solution->Discounted ? 1 : 0;
            maxGap = std::max(maxGap, solution->MaxGap);
        }
    }
    std::sort(times.begin(), times.end());
    bench.counters["median_ms"] = times[times.size() / 2];
    bench.counters["p99_ms"] = times[times.size() * 99 / 100];
    bench.counters["max_ms"] = times.back();
    bench.counters["proven"] = proven;
    bench.counters["boards"] = Seeds;
    bench.counters["more_rounds"] = moreRounds;
    bench.counters["discounted"] = discounted;
    bench.counters["max_gap"] = maxGap;
    bench.counters["peak_bytes"] = double(sizeof(TRaceSolution) + SolverWorkBytes());
}

} // namespace

BENCHMARK(SolveBoards)->Unit(benchmark::kMicrosecond);
BENCHMARK(SolveSeeds1To3000)->Unit(benchmark::kMillisecond)->Iterations(1);
