// The abandoned network games: the file's text, reading it back, and adding a game under a lock.
#include "game/abandoned_games.h"

#include "foundation/output_file.h"
#include "foundation/paths.h"
#include "game/statistics_file.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace {

// The first line must equal this exactly, apart from a trailing '\r', or the whole file reads as
// no games.
constexpr std::string_view kHeader = "Drelk abandoned games 1";
// No more than the statistics keep players.
constexpr std::size_t kMostNames = kStatisticsMostPlayers;

} // namespace

std::string AbandonedGamesFileName() {
    return DataPath.empty() ? std::string() : DataPath + "drelk-abandoned.txt";
}

std::string FormatAbandonedGames(const TAbandonedGames& games) {
    std::string text(kHeader);
    text += '\n';
    for (const auto& [name, count] : games) {
        text += EscapeName(name) + '\t' + std::to_string(count) + '\n';
    }
    return text;
}

TAbandonedGames ParseAbandonedGames(std::string_view text) {
    TAbandonedGames games;
    bool first = true;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A line cut short at the end of the file may be cut inside its number.
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (first) {
            first = false;
            if (line != kHeader) {
                return {};
            }
            continue;
        }
        const std::size_t tab = line.find('\t');
        // Once kMostNames names are held, the remaining lines are still read but skipped.
        if (tab == std::string_view::npos || games.size() == kMostNames) {
            continue;
        }
        const auto name = UnescapeName(line.substr(0, tab));
        const std::string_view digits = line.substr(tab + 1);
        uint32_t count = 0;
        const auto [rest, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), count);
        // A line is refused unless its name is non-empty and unchanged by StatisticsName, and
        // every byte after the tab is a digit. The count must also be non-zero and fit uint32_t:
        // "Ann\t12x" stops at 'x' and is skipped.
        if (!name || name->empty() || *name != StatisticsName(*name) || error != std::errc() ||
            rest != digits.data() + digits.size() || digits.empty() || count == 0) {
            continue;
        }
        // emplace does not overwrite, so a name that appears twice keeps its first count.
        games.emplace(*name, count);
    }
    return games;
}

TAbandonedGames LoadAbandonedGames(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseAbandonedGames(text.str());
}

std::string RecordAbandonedGame(const std::string& fileName, const std::string& name1,
                                const std::string& name2) {
    if (fileName.empty()) {
        return std::string();
    }
    // The lock is held from the load through the rewrite, so two copies adding at once cannot lose
    // each other's game.
    const TFileLock lock(StatisticsLockFileName(fileName), 2000);
    if (!lock.Held()) {
        return fileName + ": " + lock.Problem();
    }
    TAbandonedGames games = LoadAbandonedGames(fileName);
    // When both names come out the same through StatisticsName, that name gains two games.
    for (const std::string& name : {StatisticsName(name1), StatisticsName(name2)}) {
        auto it = games.find(name);
        if (it == games.end()) {
            // A full file keeps the names it has.
            if (games.size() < kMostNames) {
                games.emplace(name, 1);
            }
        } else if (it->second < UINT32_MAX) {
            ++it->second;
        }
    }
    return ReplaceFileContent(fileName, FormatAbandonedGames(games));
}
