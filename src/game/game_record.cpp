// TGameRecord: one game's turns, moves and end as its events come, and taking moves back.
#include "game/game_record.h"

#include <algorithm>

#include "game/board.h"

namespace {

// The board and both pieces are drawn afresh.
void MarkAllDirty(TGameState& state) {
    for (int x = 1; x <= BoardLanes; ++x) {
        for (int y = 1; y <= BoardRows; ++y) {
            state.Board[x][y].Dirty = true;
        }
    }
    state.PieceDirty[1] = true;
    state.PieceDirty[2] = true;
}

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
    static_cast<TGamePlayback&>(state) = stopped;
    MarkAllDirty(state);
}

} // namespace

void TGameRecord::NewGameStarting(const TGameState& state) {
    if (state.SideToMove == 0 || Current.Outcome) {
        Replaced.clear();
    } else if (!Current.Moves.empty() && state.RacePreparations == Current.Preparation) {
        TReplaced replaced{std::move(Current), state, state, nullptr};
        if (state.SolvedPreparation == state.RacePreparations) {
            replaced.Solution = state.Solution;
        }
        Replaced.push_back(std::move(replaced));
    }
    Current = TGame{};
    AwaitingBoard = true;
}

void TGameRecord::OfferMade(const TGameState& state, int offer) {
    if (AwaitingBoard || state.RacePreparations != Current.Preparation) {
        // A board laid by other means than New Game leaves nothing to go back to.
        if (!AwaitingBoard) {
            Replaced.clear();
        }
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
    Current.OfferedAt = state;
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
        move.Before = Current.OfferedAt;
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

TUndone TGameRecord::NextUndo(const TGameState& state) const {
    if (state.Playing || state.Thinking || state.RacePreparations != Current.Preparation) {
        return TUndone::Nothing;
    }
    if (const int i = LastPlayed(); i >= 0) {
        if (state.Level[Current.Turns[i].Position.SideToMove] != 0) {
            return TUndone::Nothing;
        }
        return Current.Outcome ? TUndone::EndedGame : TUndone::Move;
    }
    if (!Replaced.empty() && state.SideToMove != 0 && !Current.Outcome &&
        Replaced.back().Position.Level == state.Level) {
        return TUndone::NewGame;
    }
    return TUndone::Nothing;
}

TUndone TGameRecord::Undo(TGameState& state) {
    const TUndone undone = NextUndo(state);
    if (undone == TUndone::NewGame) {
        BringBackReplaced(state);
    } else if (undone != TUndone::Nothing) {
        TakeBackMove(state);
    }
    if (undone != TUndone::Nothing) {
        TGameOwner& owner = OwnerOf(state);
        owner.ShowStatus(TStatusKind::ToMove, state.SideToMove, 0);
        owner.ScoresChanged(1);
        owner.ScoresChanged(2);
        owner.RefreshBoard();
    }
    return undone;
}

void TGameRecord::TakeBackMove(TGameState& state) {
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
        Current.OfferedAt = Current.Moves[back.MovesBefore].Before;
        Current.Moves.resize(back.MovesBefore);
    }
    Restore(state, back.Position);
}

void TGameRecord::BringBackReplaced(TGameState& state) {
    TReplaced replaced = std::move(Replaced.back());
    Replaced.pop_back();
    const TPace pace = state.Pace;
    static_cast<TGamePosition&>(state) = replaced.Position;
    static_cast<TGamePlayback&>(state) = replaced.Playback;
    // The pace is the player's choice of now; a move that was playing goes on from the start of
    // the step it was in.
    state.Pace = pace;
    state.TimeBase = static_cast<int32_t>(OwnerOf(state).TickCount());
    PrepareBoard(state);
    if (replaced.Solution != nullptr) {
        state.Solution = std::move(replaced.Solution);
        state.SolvedPreparation = state.RacePreparations;
    }
    Current = std::move(replaced.Game);
    Current.Preparation = state.RacePreparations;
    AwaitingBoard = false;
    MarkAllDirty(state);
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
