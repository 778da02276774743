// The network games each player left unfinished because the connection stayed lost too long,
// kept in a small file of their own beside the statistics.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

// The statistics file refuses any line it does not know, so a copy of the program from before
// network play would set a statistics file holding these counts aside as damaged. They live in a
// file that such a copy never opens; the statistics file keeps its format.
using TAbandonedGames =
    std::map<std::string, uint32_t>; // name (as StatisticsName makes it) -> games

// DataPath + "drelk-abandoned.txt"; empty when there is no DataPath.
std::string AbandonedGamesFileName();

// The text of the file: "Drelk abandoned games 1", then a line "NAME<TAB>COUNT" a name, the name
// as the statistics escape it. Reading keeps every line that is whole and skips the others, so
// that a damaged line costs that player's count alone.
std::string FormatAbandonedGames(const TAbandonedGames& games);
TAbandonedGames ParseAbandonedGames(std::string_view text);

// Reads the file (missing: none).
TAbandonedGames LoadAbandonedGames(const std::string& fileName);
// Adds a game to each of the two names, under a lock beside the file, as other copies of the
// program may add theirs at the same time. Returns the error, empty on success.
std::string RecordAbandonedGame(const std::string& fileName, const std::string& name1,
                                const std::string& name2);
