// The summary table of a computer-against-computer series.
#include "series.h"

#include <cstdio>

namespace {

// One table row: the label left-aligned in 26 columns and each player's value right-aligned in 14,
// so every row lines up under the header row that has an empty label.
std::string Line(const char* label, const std::string& a, const std::string& b) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%-26s %14s %14s\n", label, a.c_str(), b.c_str());
    return buffer;
}

// Nanoseconds to milliseconds with four decimals; for example 1234567 ns prints as "1.2346 ms".
std::string Milliseconds(std::chrono::nanoseconds t) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4f ms", double(t.count()) / 1e6);
    return buffer;
}

// The perfect player is shown as a word; every other level is shown as its number.
std::string LevelName(int level) {
    return level == PerfectLevel ? "perfect" : std::to_string(level);
}

} // namespace

std::string FormatSeriesSummary(const SeriesStats& stats, int level1, int level2) {
    std::string out;
    out += Line("", "player 1", "player 2");
    out += Line("level", LevelName(level1), LevelName(level2));
    out += Line("games won", std::to_string(stats.Wins[0]), std::to_string(stats.Wins[1]));
    out += Line("points", std::to_string(stats.Points[0]), std::to_string(stats.Points[1]));
    char buffer[160];
    // A series of zero games prints an average of 0.00 instead of dividing by zero.
    std::snprintf(buffer, sizeof buffer,
                  "games %llu, draws %llu (%llu by repetition), average moves per game %.2f\n",
                  static_cast<unsigned long long>(stats.Games),
                  static_cast<unsigned long long>(stats.Draws),
                  static_cast<unsigned long long>(stats.Repetitions),
                  stats.Games == 0 ? 0.0 : double(stats.Moves) / double(stats.Games));
    out += buffer;
    out += "decision time by level:\n";
    for (const auto& [level, times] : stats.DecisionsByLevel) {
        // The mean is the total divided by the count in whole nanoseconds, and a level with no
        // decisions shows 0.
        auto average = times.Count == 0 ? std::chrono::nanoseconds(0)
                                        : times.Total / static_cast<int64_t>(times.Count);
        std::snprintf(buffer, sizeof buffer, "  level %2s: %8llu decisions, average %s, worst %s\n",
                      LevelName(level).c_str(), static_cast<unsigned long long>(times.Count),
                      Milliseconds(average).c_str(), Milliseconds(times.Worst).c_str());
        out += buffer;
    }
    return out;
}
