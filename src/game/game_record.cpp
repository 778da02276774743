// TGameRecord: one game's turns, moves and end as its events come, and taking moves back.
#include "game/game_record.h"

#include <algorithm>

#include "game/board.h"

namespace {

// Puts a turn's position back; the levels stay as the players have set them since, and whatever
// was playing or about to play belongs to the moves taken back.
void Restore(TGameState& state, const TGamePosition& position) {
    const OneBased<uint8_t, 2> levels = state.Level;
    static_cast<TGamePosition&>(state) = position;
    state.Level = levels;
    TGamePlayback stopped;
    stopped.AnimPixel = state.AnimPixel;
    stopped.TimeBase = state.TimeBase;
    stopped.Pace = state.Pace;
    stopped.PieceDirty[1] = true;
    stopped.PieceDirty[2] = true;
    static_cast<TGamePlayback&>(state) = stopped;
    for (int x = 1; x <= BoardLanes; ++x) {
        for (int y = 1; y <= BoardRows; ++y) {
            state.Board[x][y].Dirty = true;
        }
    }
}

} // namespace

void TGameRecord::NewGameStarting(const TGameState&) {
    Current = TGame{};
    AwaitingBoard = true;
}

void TGameRecord::OfferMade(const TGameState& state, int offer) {
    if (AwaitingBoard || state.RacePreparations != Current.Preparation) {
        Current = TGame{};
        Current.Preparation = state.RacePreparations;
        AwaitingBoard = false;
    }
    const int m = state.SideToMove;
    TPlayedMove offered;
    offered.Squares = {state.Pos[1], state.Pos[2]};
    offered.Mover = m;
    offered.Offer = static_cast<uint8_t>(offer);
    Current.Offered = offered;
    Current.TurnKept = m != 0 && state.Level[m] == 0;
    if (Current.TurnKept) {
        Current.Turns.push_back({state, Current.Moves.size(), false});
    }
}

void TGameRecord::MoveCommitted(const TGameState& state, int mover, int distance) {
    if (Current.TurnKept && !Current.Turns.empty() &&
        Current.Turns.back().Position.SideToMove == mover &&
        state.RacePreparations == Current.Preparation) {
        Current.Turns.back().Played = true;
    }
    Current.TurnKept = false;
    TRecordedMove move;
    move.Played.Mover = mover;
    if (Current.Offered) {
        move.Played = *Current.Offered;
        const std::array<TPoint, 2>& from = Current.Offered->Squares;
        move.Carry = ForwardCarry(
            ResolveMove(RaceBoardOf(state), RacePositionOf(from[0], from[1]), mover, distance));
    }
    move.Played.Distance = distance;
    Current.Moves.push_back(move);
    Current.Offered.reset();
}

bool TGameRecord::StatusShown(const TGameState& state, TStatusKind kind) {
    if (Current.Outcome) {
        return false;
    }
    Current.Outcome = OutcomeOf(state, kind);
    return Current.Outcome.has_value();
}

int TGameRecord::LastPlayed() const {
    for (int i = static_cast<int>(Current.Turns.size()) - 1; i >= 0; --i) {
        if (Current.Turns[i].Played) {
            return i;
        }
    }
    return -1;
}

bool TGameRecord::CanUndo(const TGameState& state) const {
    if (state.Playing || state.Thinking || state.RacePreparations != Current.Preparation) {
        return false;
    }
    const int i = LastPlayed();
    return i >= 0 && state.Level[Current.Turns[i].Position.SideToMove] == 0;
}

TUndone TGameRecord::Undo(TGameState& state) {
    if (!CanUndo(state)) {
        return TUndone::Nothing;
    }
    const TUndone undone = Current.Outcome ? TUndone::EndedGame : TUndone::Move;
    Current.Outcome.reset();
    const int i = LastPlayed();
    Current.Turns.resize(static_cast<std::size_t>(i) + 1);
    TTurnSnapshot& back = Current.Turns.back();
    back.Played = false;
    // The turn gone back to is under way again with its offer; its move, when made, is the one
    // to take back.
    Current.TurnKept = true;
    Current.Offered.reset();
    if (back.MovesBefore < Current.Moves.size()) {
        Current.Offered = Current.Moves[back.MovesBefore].Played;
        Current.Offered->Distance = 0;
        Current.Moves.resize(back.MovesBefore);
    }
    Restore(state, back.Position);
    TGameOwner& owner = OwnerOf(state);
    owner.ShowStatus(TStatusKind::ToMove, state.SideToMove, 0);
    owner.ScoresChanged(1);
    owner.ScoresChanged(2);
    owner.RefreshBoard();
    return undone;
}

std::vector<TPlayedMove> TGameRecord::PlayedMoves() const {
    std::vector<TPlayedMove> played;
    for (const TRecordedMove& m : Current.Moves) {
        // A move made without an offer drawn for it (a board set by hand) has nothing to judge.
        if (m.Played.Offer != 0) {
            played.push_back(m.Played);
        }
    }
    return played;
}

int TGameRecord::LongestCarry(int player) const {
    int longest = 0;
    for (const TRecordedMove& m : Current.Moves) {
        if (m.Played.Mover == player) {
            longest = std::max(longest, m.Carry);
        }
    }
    return longest;
}
