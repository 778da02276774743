// TGameMemory: undo and statistics fed by the game's observation points.
#include "app/game_memory.h"

void TGameMemory::TurnStarted(const TGameState& state) {
    History.TurnStarted(state);
    Tally.TurnStarted(state);
    // A turn under way: the game is on, and a later end is a new one to record.
    Recorded = false;
    BeforeLastGame.reset();
}

void TGameMemory::MoveCommitted(const TGameState& state, int mover, int distance) {
    History.MoveCommitted(state, mover);
    Tally.MoveCommitted(state, mover, distance);
}

void TGameMemory::StatusShown(const TGameState& state, TStatusKind kind, const std::string& name1,
                              const std::string& name2) {
    const std::optional<TGameOutcome> outcome = OutcomeOf(state, kind);
    if (!outcome || Recorded) {
        return;
    }
    Recorded = true;
    BeforeLastGame = Stats;
    RecordGame(Stats, name1, name2, *outcome, Tally.LongestCarry(1), Tally.LongestCarry(2));
    Changed = true;
}

bool TGameMemory::Undo(TGameState& state) {
    if (!History.CanUndo(state)) {
        return false;
    }
    const bool ended = state.SideToMove == 0;
    History.Undo(state);
    Tally.KeepMoves(History.MovesMade());
    if (ended && Recorded && BeforeLastGame) {
        Stats = *BeforeLastGame;
        Changed = true;
    }
    Recorded = false;
    BeforeLastGame.reset();
    return true;
}

std::string TGameMemory::Load(const std::string& file, std::time_t now) {
    File = file;
    TStatisticsLoad load = LoadStatisticsFile(file, now);
    Stats = std::move(load.Stats);
    Writable = load.Writable;
    return load.Message;
}

std::optional<std::pair<uint16_t, uint16_t>>
TGameMemory::SeriesFor(const std::string& name1, const std::string& name2) const {
    if (!Stats.HasSeries || Stats.SeriesName[0] != name1 || Stats.SeriesName[1] != name2) {
        return std::nullopt;
    }
    return std::make_pair(Stats.SeriesScore[0], Stats.SeriesScore[1]);
}

std::string TGameMemory::Save(const std::string& name1, const std::string& name2, uint16_t score1,
                              uint16_t score2) {
    Stats.HasSeries = true;
    Stats.SeriesName[0] = name1;
    Stats.SeriesName[1] = name2;
    Stats.SeriesScore[0] = score1;
    Stats.SeriesScore[1] = score2;
    if (!Writable) {
        return {};
    }
    std::string error = SaveStatisticsFile(File, Stats);
    if (error.empty()) {
        Changed = false;
    }
    return error;
}

void TGameMemory::ResetPlayers() {
    Stats.Players.clear();
    BeforeLastGame.reset();
    Changed = true;
}
