// TGameMemory: the statistics fed by the ends of games and their taking back.
#include "app/game_memory.h"

#include "game/game_record.h"

namespace {

TPlayerRecord RecordOf(const TStatistics& stats, const std::string& name) {
    const auto found = stats.Players.find(StatisticsName(name));
    return found == stats.Players.end() ? TPlayerRecord{} : found->second;
}

} // namespace

// Each player's record is taken just before and just after ApplyStatisticsChange, so the queued
// change holds both sides of the game's effect; it waits in Changes for the next Save and stays in
// LastGame so TakeBackGame can reverse it.
void TGameMemory::RecordGame(const TGameRecord& record, const std::string& name1,
                             const std::string& name2) {
    // A record with no outcome yet adds nothing and leaves Changed as it was.
    if (!record.Outcome()) {
        return;
    }
    TStatisticsChange game;
    game.Name[0] = name1;
    game.Name[1] = name2;
    game.Outcome = *record.Outcome();
    game.Carry[0] = record.LongestCarry(1);
    game.Carry[1] = record.LongestCarry(2);
    game.When = std::time(nullptr);
    for (int p = 0; p < 2; ++p) {
        game.Before[p] = RecordOf(Stats, game.Name[p]);
    }
    ApplyStatisticsChange(Stats, game);
    for (int p = 0; p < 2; ++p) {
        game.After[p] = RecordOf(Stats, game.Name[p]);
    }
    Changes.push_back(game);
    LastGame = game;
    Changed = true;
}

void TGameMemory::TakeBackGame() {
    if (!LastGame) {
        return;
    }
    TStatisticsChange takenBack = *LastGame;
    // The same change, marked TakenBack, is played onto Stats to reverse the recorded game.
    takenBack.Kind = TStatisticsChange::TKind::TakenBack;
    ApplyStatisticsChange(Stats, takenBack);
    // A game not stored yet is simply not stored; one stored already is taken out of the file
    // at the next save.
    if (!Changes.empty() && Changes.back().Kind == TStatisticsChange::TKind::Recorded) {
        Changes.pop_back();
    } else {
        Changes.push_back(takenBack);
    }
    Changed = true;
    // Only one take-back per recorded game: a second call does nothing until RecordGame runs
    // again.
    LastGame.reset();
}

std::string TGameMemory::Load(const std::string& file, std::time_t now) {
    File = file;
    TStatisticsLoad load = LoadStatisticsFile(file, now);
    Stats = std::move(load.Stats);
    Changes.clear();
    // Writable decides whether Save writes the file at all.
    Writable = load.Writable;
    return load.Message;
}

std::optional<std::pair<uint16_t, uint16_t>>
TGameMemory::SeriesFor(const std::string& name1, const std::string& name2) const {
    if (!Stats.HasSeries || Stats.SeriesName[0] != StatisticsName(name1) ||
        Stats.SeriesName[1] != StatisticsName(name2)) {
        return std::nullopt;
    }
    return std::make_pair(Stats.SeriesScore[0], Stats.SeriesScore[1]);
}

std::string TGameMemory::Save(const std::string& name1, const std::string& name2, uint16_t score1,
                              uint16_t score2) {
    // The series is set in Stats even when nothing can be written, so it still holds for this run.
    SetSeries(Stats, name1, name2, score1, score2);
    if (!Writable) {
        // Changes and Changed stay as they are, so Unsaved() stays true.
        return {};
    }
    TStatistics merged;
    std::string error = SaveStatisticsChanges(File, Changes, Stats, std::time(nullptr), merged);
    // On failure Stats and Changes are kept, and the next Save tries the same changes again.
    if (error.empty()) {
        Stats = std::move(merged);
        Changes.clear();
        Changed = false;
    }
    return error;
}

void TGameMemory::ResetPlayers() {
    Stats.Players.clear();
    TStatisticsChange forget;
    // The Forgotten change makes the next Save clear the players in the file too.
    forget.Kind = TStatisticsChange::TKind::Forgotten;
    Changes.push_back(forget);
    LastGame.reset();
    Changed = true;
}
