// TGameMemory: what the window remembers beyond the moment: the turns a person may take back, and
// the players' statistics and series scores that outlast a run.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "game/game_tally.h"
#include "game/statistics_file.h"
#include "game/undo_history.h"

class TGameMemory {
public:
    // The game's observation points, handed on by the window.
    void TurnStarted(const TGameState& state);
    void MoveCommitted(const TGameState& state, int mover, int distance);
    // A status text is being shown: a game's end is recorded for the two names once.
    void StatusShown(const TGameState& state, TStatusKind kind, const std::string& name1,
                     const std::string& name2);

    bool CanUndo(const TGameState& state) const { return History.CanUndo(state); }
    // Takes the last person's move back; a game it had ended is un-ended, and its record in the
    // statistics taken back with it. Returns whether anything was taken back.
    bool Undo(TGameState& state);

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
    TUndoHistory History;
    TGameTally Tally;
    // The file as last read or written, with this copy's changes since.
    TStatistics Stats;
    std::vector<TStatisticsChange> Changes;
    // The last recorded game, while it may still be taken back.
    std::optional<TStatisticsChange> LastGame;
    bool Recorded = false;
    bool Changed = false;
    bool Writable = false;
    std::string File;
};
