// The statistics dialog opened over many players: the time until it has been laid out and
// painted once, and the memory it holds while it is open.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/dlg_statistics.h"
#include "game/statistics_file.h"

namespace {

QApplication& Application() {
    static int argc = 1;
    static char name[] = "bench_app";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

// Resident memory of the process, in bytes.
double ResidentBytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

// players records with names of about 20 letters, as a file of many short lines holds them.
TStatistics ManyPlayers(int64_t players) {
    TStatistics stats;
    for (int64_t k = 0; k < players; ++k) {
        TPlayerRecord r{3, 1, 1, 1, 250, 150, 7, static_cast<uint64_t>(k)};
        stats.Players.emplace("player number " + std::to_string(k), r);
    }
    SetSeries(stats, "player number 1", "player number 2", 120, 300);
    return stats;
}

void BM_OpenStatisticsDialog(benchmark::State& state) {
    Application();
    const TStatistics stats = ManyPlayers(state.range(0));
    double held = 0;
    for (auto _ : state) {
        const double before = ResidentBytes();
        TDlgStatistics dialog(stats, [&stats]() -> const TStatistics& { return stats; });
        dialog.show();
        QApplication::processEvents();
        dialog.grab();
        held = ResidentBytes() - before;
        benchmark::DoNotOptimize(dialog.grdPlayers->model()->rowCount());
    }
    state.counters["held_MB"] = held / (1024.0 * 1024.0);
}

} // namespace

// The most players the file keeps, and about as many as a 16 MB file of short names holds.
BENCHMARK(BM_OpenStatisticsDialog)
    ->Arg(kStatisticsMostPlayers)
    ->Arg(280000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
