// The players' statistics that last from run to run: per name the games and their results, and
// the series scores of the last two names, kept in a small text file of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/paths.h"
#include "game/game_tally.h"
#include "game/race_rules.h"

struct TPlayerRecord {
    uint32_t Games = 0;
    uint32_t Wins = 0;
    uint32_t Draws = 0;
    uint32_t Losses = 0;
    uint64_t Points = 0;
    uint32_t BestWin = 0;
    // The most squares a valve chain carried the player's piece forward in one move.
    uint32_t LongestCarry = 0;
    // When the player's last game was recorded, in seconds since 1970 (UTC); 0 when not known.
    // The file keeps the players who played last when it has no room for all.
    uint64_t LastPlayed = 0;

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

// The limits of the file, which the writer never passes and the reader holds it to. A name is at
// most kPlayerNameMax UTF-16 units of valid UTF-8 (the settings' limit), and the file keeps at most
// kStatisticsMostPlayers players, those who played last. So the text the writer makes is never
// longer than kStatisticsLongestText, and the reader takes a file of at most
// kStatisticsLargestFile bytes: that text with a byte-order mark before it and a carriage return
// ending every line, as an editor may leave it.
inline constexpr std::size_t kStatisticsMostPlayers = 10000;
namespace statistics_limits {
constexpr std::size_t Digits(uint64_t n) {
    std::size_t digits = 1;
    for (; n >= 10; n /= 10) {
        ++digits;
    }
    return digits;
}
// A UTF-16 unit takes at most three bytes in the file: a character of three UTF-8 bytes (a pair
// of units takes four), or an escape.
inline constexpr std::size_t kLongestName = 3 * kPlayerNameMax;
inline constexpr std::size_t kHeaderLine = sizeof "Drelk statistics 2\n" - 1;
inline constexpr std::size_t kSeriesLine =
    sizeof "series" - 1 + 4 + 2 * kLongestName + 2 * Digits(UINT16_MAX) + 1;
inline constexpr std::size_t kPlayerLine = sizeof "player" - 1 + 9 + kLongestName +
                                           5 * Digits(UINT32_MAX) + 2 * Digits(UINT64_MAX) +
                                           Digits(LastPathIndex) + 1;
inline constexpr std::size_t kEndLine = sizeof "end" - 1 + 1 + Digits(kStatisticsMostPlayers) + 1;
} // namespace statistics_limits
inline constexpr std::size_t kStatisticsLongestText =
    statistics_limits::kHeaderLine + statistics_limits::kSeriesLine +
    kStatisticsMostPlayers * statistics_limits::kPlayerLine + statistics_limits::kEndLine;
inline constexpr std::size_t kStatisticsLargestFile =
    kStatisticsLongestText + 3 + (kStatisticsMostPlayers + 3);

// The name as the statistics hold it: every byte that is not part of a UTF-8 character turned
// into U+FFFD, then cut to kPlayerNameMax UTF-16 units without splitting a character.
std::string StatisticsName(std::string_view name);

// Adds a finished game between the two names (player 1's first, each as StatisticsName makes it),
// played at `when`; carries are each side's longest forward valve carry of the game.
void RecordGame(TStatistics& stats, const std::string& name1, const std::string& name2,
                const TGameOutcome& outcome, int carry1, int carry2, std::time_t when = 0);
// Sets the series of the two names (each as StatisticsName makes it) at the scores.
void SetSeries(TStatistics& stats, const std::string& name1, const std::string& name2,
               uint16_t score1, uint16_t score2);
// Keeps the `most` players who played last (the two of the series before all others, then the
// later LastPlayed, then more games, then the name) and forgets the rest.
void KeepLatestPlayers(TStatistics& stats, std::size_t most = kStatisticsMostPlayers);

// The text of the file, and reading it back. The writer puts down at most kStatisticsMostPlayers
// players (KeepLatestPlayers) and only names that are as StatisticsName makes them. The reader
// takes back what the writer puts down, also with a byte-order mark before it or carriage returns
// before the line breaks; an empty text is no statistics at all. A text that is not whole and as
// written (a line cut short, a number out of range, counts that do not add up, a name twice or
// too long, more players than the file keeps) is refused with the number of the first bad line
// and what is wrong with it; every record that can still be read is kept in Salvaged.
std::string FormatStatistics(const TStatistics& stats);
struct TStatisticsParse {
    std::optional<TStatistics> Stats;
    std::string Problem;
    // Of a text that is refused: every record that can still be read (the first of each name)
    // and the first whole series; empty for a text that is read.
    TStatistics Salvaged;
};
TStatisticsParse ParseStatistics(std::string_view text);

// A name in the file: tab, line breaks, other control characters and '%' as %XX; everything else,
// any script, as it is.
std::string EscapeName(std::string_view name);
// The name, or none when the text is no name the writer would put down.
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

// Reads the file, under the lock that saving takes. A missing file gives empty statistics. A
// damaged one is set aside beside itself as NAME.damaged-YYYYMMDD-HHMMSS (UTC, `now`; see
// SetFileAside) and every record that can still be read from it is written to a new file in its
// place; when it cannot be set aside it stays as it is and nothing is written over it.
TStatisticsLoad LoadStatisticsFile(const std::string& fileName, std::time_t now);
// Writes the statistics as the file's new content, atomically. Returns the error, empty on
// success.
std::string SaveStatisticsFile(const std::string& fileName, const TStatistics& stats);

// A change one copy of the program made to the statistics since it last read or wrote the file:
// a game recorded, a game taken back, or every record forgotten. Saving plays the changes onto
// the file as it is then, so copies of the program that share the file keep each other's games.
struct TStatisticsChange {
    enum class TKind { Recorded, TakenBack, Forgotten };
    TKind Kind = TKind::Recorded;
    std::string Name[2];
    TGameOutcome Outcome;
    int Carry[2] = {0, 0};
    std::time_t When = 0;
    // For a game taken back: each player's record before the game and after it, as this copy
    // had them. A best win or longest carry the game set goes back to what it was, unless another
    // copy has changed it since.
    TPlayerRecord Before[2];
    TPlayerRecord After[2];
};
void ApplyStatisticsChange(TStatistics& stats, const TStatisticsChange& change);

// Under the file's lock: reads the file as it is now (a damaged one is set aside as
// LoadStatisticsFile does, keeping what can be read), plays the changes onto it in order, sets
// the series of `series`, and writes it back. On success merged holds what was written and the
// result is empty; otherwise the error, and nothing changed.
std::string SaveStatisticsChanges(const std::string& fileName,
                                  const std::vector<TStatisticsChange>& changes,
                                  const TStatistics& series, std::time_t now, TStatistics& merged);
// The lock file beside the statistics file.
std::string StatisticsLockFileName(const std::string& fileName);
