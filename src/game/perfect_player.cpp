// The perfect player over the solver.
#include "game/perfect_player.h"

#include "game/board.h"
#include "game/moves.h"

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

int PerfectMove(TGameState& state, int avoid) {
    const int p = state.SideToMove;
    const uint8_t offer = OfferFromTargets(state);
    const TRaceSolution& solution = SolutionOf(state);
    const TRacePosition pos = RacePositionOf(state.Pos[1], state.Pos[2]);
    int best = BestDistance(solution, pos, p, offer);
    if (avoid != 0 && best == avoid) {
        // Leaving a loop: the other offered distance, if there is one.
        for (int d = 1; d <= 3; ++d) {
            if (d != avoid && OfferContains(offer, d)) {
                return d;
            }
        }
    }
    return best != 0 ? best : OfferContains(offer, 1) ? 1 : 2;
}
