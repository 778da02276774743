// TGameMemory: the players' statistics and series scores that outlast a run, fed from the game's
// record.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "game/statistics_file.h"

class TGameRecord;

class TGameMemory {
public:
    // The record's game has ended: it is recorded for the two names.
    void RecordGame(const TGameRecord& record, const std::string& name1, const std::string& name2);
    // The end of the game last recorded has been taken back, and its record with it.
    void TakeBackGame();

    // Reads the statistics from file (missing: empty). Returns what the player must be told,
    // empty when all is well.
    std::string Load(const std::string& file, std::time_t now);
    // The series scores stored for exactly these two names, player 1's first.
    std::optional<std::pair<uint16_t, uint16_t>> SeriesFor(const std::string& name1,
                                                           const std::string& name2) const;
    // Stores the statistics with the series of the two names at the given scores: this copy's
    // changes since the last load or save are played onto the file as it is now, so another copy
    // of the program sharing the file loses none of its games, and the statistics then are the
    // file's. Returns the error, empty on success or when there is nowhere to store them.
    std::string Save(const std::string& name1, const std::string& name2, uint16_t score1,
                     uint16_t score2);
    // Forgets every player's record; the series scores stay, as they show on the board.
    void ResetPlayers();

    const TStatistics& Statistics() const { return Stats; }
    const std::string& FileName() const { return File; }
    // Whether a game's end has been recorded since the last save.
    bool Unsaved() const { return Changed; }

private:
    // The file as last read or written, with this copy's changes since.
    TStatistics Stats;
    std::vector<TStatisticsChange> Changes;
    // The last recorded game, while it may still be taken back.
    std::optional<TStatisticsChange> LastGame;
    bool Changed = false;
    bool Writable = false;
    std::string File;
};
