// The players' statistics that last from run to run: per name the games and their results, and
// the series scores of the last two names, kept in a small text file of their own.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "game/game_tally.h"

struct TPlayerRecord {
    uint32_t Games = 0;
    uint32_t Wins = 0;
    uint32_t Draws = 0;
    uint32_t Losses = 0;
    uint64_t Points = 0;
    uint32_t BestWin = 0;
    // The most squares a valve chain carried the player's piece forward in one move.
    uint32_t LongestCarry = 0;

    friend bool operator==(const TPlayerRecord&, const TPlayerRecord&) = default;
};

// Names are UTF-8 as the settings hold them.
struct TStatistics {
    std::map<std::string, TPlayerRecord> Players;
    // The scores of the series between the two names, as they stood when last stored.
    bool HasSeries = false;
    std::string SeriesName[2];
    uint16_t SeriesScore[2] = {0, 0};

    friend bool operator==(const TStatistics&, const TStatistics&) = default;
};

// Adds a finished game between the two names (player 1's first); carries are each side's longest
// forward valve carry of the game.
void RecordGame(TStatistics& stats, const std::string& name1, const std::string& name2,
                const TGameOutcome& outcome, int carry1, int carry2);

// The text of the file, and reading it back. A text that is not whole and as written (a line cut
// short, a number out of range, counts that do not add up, a name twice) is refused with the
// number of the first bad line and what is wrong with it.
std::string FormatStatistics(const TStatistics& stats);
struct TStatisticsParse {
    std::optional<TStatistics> Stats;
    std::string Problem;
};
TStatisticsParse ParseStatistics(std::string_view text);

// A name in the file: tab, line breaks, other control characters and '%' as %XX; everything else,
// any script, as it is.
std::string EscapeName(std::string_view name);
std::optional<std::string> UnescapeName(std::string_view text);

// DataPath + "drelk-stats.txt"; empty when there is no DataPath.
std::string StatisticsFileName();

// What loading found.
struct TStatisticsLoad {
    TStatistics Stats;
    // Whether the statistics may be written back: false when a file that could not be read or
    // set aside is still in the way.
    bool Writable = true;
    // What the player must be told once (a damaged file set aside, a file left unread); empty
    // when all is well.
    std::string Message;
    // Where a damaged file was put; empty when none was.
    std::string SetAsideAs;
};

// Reads the file. A missing file gives empty statistics. A damaged one is renamed beside itself
// to NAME.damaged-YYYYMMDD-HHMMSS (UTC, `now`; a number added when that name is taken) and empty
// statistics are started; when it cannot be renamed it stays as it is and nothing is written over
// it.
TStatisticsLoad LoadStatisticsFile(const std::string& fileName, std::time_t now);
// Writes the statistics as the file's new content, atomically. Returns the error, empty on
// success.
std::string SaveStatisticsFile(const std::string& fileName, const TStatistics& stats);
