// What a game comes to: its outcome and the carries of its moves.
#include "game/game_tally.h"

#include <algorithm>

#include "game/board.h"

std::optional<TGameOutcome> OutcomeOf(const TGameState& state, TStatusKind shown) {
    const bool ends = shown == TStatusKind::Win || shown == TStatusKind::Draw ||
                      shown == TStatusKind::DrawWithBonus || shown == TStatusKind::RepetitionDraw;
    // Any other status, or a piece off the board, gives no outcome.
    if (!ends || !OnBoard(state.Pos[1]) || !OnBoard(state.Pos[2])) {
        return std::nullopt;
    }
    // A repetition draw has no winner and no points.
    if (shown == TStatusKind::RepetitionDraw) {
        return TGameOutcome{};
    }
    const TRacePosition pos = RacePositionOf(state.Pos[1], state.Pos[2]);
    TGameOutcome outcome;
    for (int p = 1; p <= 2; ++p) {
        if (pos.Index[p] == GoalIndexOf(p)) {
            outcome.Winner = p;
            // The loser's squares still to go decide the points.
            const int q = OpponentOf(p);
            // Player 1 has LastPathIndex minus its index to go and player 2 its index itself; a
            // player 2 loser at index 5 scores WinPoints(5) for the winner.
            const int remaining = q == 1 ? LastPathIndex - pos.Index[1] : pos.Index[2];
            outcome.Points[p] = WinPoints(remaining);
            return outcome;
        }
    }
    const TDrawResult draw = RaceDraw(pos);
    if (draw.Gainer != 0) {
        outcome.Points[draw.Gainer] = draw.Bonus;
    }
    return outcome;
}

int ForwardCarry(const TMoveResolution& move) {
    // Player 1 moves up the indices, player 2 down: Stepped 10 and To 14 carry player 1 four
    // squares and player 2 none.
    const int forward = move.Mover == 1 ? move.To - move.Stepped : move.Stepped - move.To;
    return std::max(forward, 0);
}
