// The perfect player over the solver.
#include "game/perfect_player.h"

#include "game/board.h"
#include "game/moves.h"

// The solve runs only when no solution is held yet or RacePreparations has changed since the last
// one; SolvedPreparation records which preparation the held solution was built from.
const TRaceSolution& SolutionOf(TGameState& state) {
    const TRaceBoard& board = RaceBoardOf(state);
    if (!state.Solution || state.SolvedPreparation != state.RacePreparations) {
        auto solution = std::make_shared<TRaceSolution>();
        SolveRaceBoard(board, *solution);
        state.Solution = std::move(solution);
        state.SolvedPreparation = state.RacePreparations;
    }
    return *state.Solution;
}

int PerfectMove(TGameState& state) {
    const int p = state.SideToMove;
    const uint8_t offer = OfferFromTargets(state);
    const TRaceSolution& solution = SolutionOf(state);
    const int best = BestDistance(solution, RacePositionOf(state.Pos[1], state.Pos[2]), p, offer);
    // When the solver gives no best distance (0), 1 is taken if the offer holds it and 2
    // otherwise, so an offer of 12 (two or three squares) falls back to 2.
    return best != 0 ? best : OfferContains(offer, 1) ? 1 : 2;
}
