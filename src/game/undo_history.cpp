// Taking moves back: keeping the game at each person's turn start and putting it back.
#include "game/undo_history.h"

namespace {

// Copies every field that a turn's start holds, the whole board and the turn-start list included.
// MovesBefore and Played keep their defaults here, for TurnStarted and MoveCommitted to set.
TTurnSnapshot SnapshotOf(const TGameState& state) {
    TTurnSnapshot s;
    s.Board = state.Board;
    s.Facing = state.Facing;
    s.Pos = state.Pos;
    s.Score = state.Score;
    s.Frozen = state.Frozen;
    s.FrozenPixel = state.FrozenPixel;
    s.SideToMove = state.SideToMove;
    s.NextStarter = state.NextStarter;
    s.Target = state.Target;
    s.TargetDistance = state.TargetDistance;
    s.ValveAnimating = state.ValveAnimating;
    s.ValveTick = state.ValveTick;
    s.ValveStep = state.ValveStep;
    s.TurnStarts = state.TurnStarts;
    return s;
}

// Puts the snapshot's fields back, then empties the playback and thinking state and marks every
// square and both pieces dirty, so the next refresh redraws the whole board and not only what
// changed.
void Restore(TGameState& state, const TTurnSnapshot& s) {
    state.Board = s.Board;
    state.Facing = s.Facing;
    state.Pos = s.Pos;
    state.Score = s.Score;
    state.Frozen = s.Frozen;
    state.FrozenPixel = s.FrozenPixel;
    state.SideToMove = s.SideToMove;
    state.NextStarter = s.NextStarter;
    state.Target = s.Target;
    state.TargetDistance = s.TargetDistance;
    state.ValveAnimating = s.ValveAnimating;
    state.ValveTick = s.ValveTick;
    state.ValveStep = s.ValveStep;
    state.TurnStarts = s.TurnStarts;
    // Whatever was playing or about to play belongs to the moves taken back.
    state.Playing = false;
    state.Thinking = false;
    state.ThinkTicks = 0;
    state.AnimPlayer = 0;
    state.ScriptPos = 0;
    state.ScriptLen = 0;
    state.Script.fill(TimerScriptEvent{});
    state.CaretFrame = 0;
    state.CaretTick = 0;
    for (int x = 1; x <= BoardLanes; ++x) {
        for (int y = 1; y <= BoardRows; ++y) {
            state.Board[x][y].Dirty = true;
        }
    }
    state.PieceDirty[1] = true;
    state.PieceDirty[2] = true;
}

} // namespace

void TUndoHistory::Clear() {
    Snapshots.clear();
    TurnKept = false;
    Moves = 0;
}

void TUndoHistory::TurnStarted(const TGameState& state) {
    // A different RacePreparations value means a newly prepared board, so the last game's
    // snapshots are dropped before this turn is kept.
    if (state.RacePreparations != Preparation) {
        Clear();
        Preparation = state.RacePreparations;
    }
    const int m = state.SideToMove;
    // Only a person's turn (level 0) is kept. A computer's turn leaves TurnKept false, so its move
    // marks nothing as played.
    TurnKept = m != 0 && state.Level[m] == 0;
    if (TurnKept) {
        Snapshots.push_back(SnapshotOf(state));
        Snapshots.back().MovesBefore = Moves;
    }
}

void TUndoHistory::MoveCommitted(const TGameState& state, int mover) {
    // The mover must be the kept turn's side, on the same board; Moves counts every move all the
    // same, both sides' included.
    if (TurnKept && !Snapshots.empty() && Snapshots.back().SideToMove == mover &&
        state.RacePreparations == Preparation) {
        Snapshots.back().Played = true;
    }
    TurnKept = false;
    ++Moves;
}

int TUndoHistory::LastPlayed() const {
    // Searches from the newest snapshot back, since a kept turn that has not been moved from may
    // sit after the last played one.
    for (int i = static_cast<int>(Snapshots.size()) - 1; i >= 0; --i) {
        if (Snapshots[i].Played) {
            return i;
        }
    }
    return -1;
}

bool TUndoHistory::CanUndo(const TGameState& state) const {
    if (state.Playing || state.Thinking || state.RacePreparations != Preparation) {
        return false;
    }
    const int i = LastPlayed();
    // That turn's side must still be a person now, because the levels may have changed since the
    // turn was kept.
    return i >= 0 && state.Level[Snapshots[i].SideToMove] == 0;
}

bool TUndoHistory::Undo(TGameState& state) {
    if (!CanUndo(state)) {
        return false;
    }
    const int i = LastPlayed();
    // Drops every snapshot after the one gone back to: with 5 kept and the last played one at
    // index 2, 3 remain, and index 2 becomes the last.
    Snapshots.resize(static_cast<std::size_t>(i) + 1);
    TTurnSnapshot& back = Snapshots.back();
    back.Played = false;
    // The turn gone back to is under way again; its move, when made, is the one to take back.
    TurnKept = true;
    Moves = back.MovesBefore;
    Restore(state, back);
    TGameOwner& owner = OwnerOf(state);
    owner.ShowStatus(TStatusKind::ToMove, state.SideToMove, 0);
    // Both scores are announced, since an undone win or draw may have changed either of them.
    owner.ScoresChanged(1);
    owner.ScoresChanged(2);
    owner.RefreshBoard();
    return true;
}
