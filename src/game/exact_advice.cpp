// The hint's figures and the judging of played moves over a board's exact values.
#include "game/exact_advice.h"

#include <algorithm>

#include "game/board.h"

namespace {

// Player 1's values seen from the mover.
double ForMover(int mover, double value) {
    return mover == 1 ? value : -value;
}

} // namespace

TOfferAdvice AdviseOffer(const TRaceSolution& solution, const TRacePosition& pos, int mover,
                         uint8_t offer) {
    TOfferAdvice advice;
    for (int d = 1; d <= 3; ++d) {
        if (OfferContains(offer, d)) {
            advice.Choices.push_back({d, ForMover(mover, MoveValue(solution, pos, mover, d))});
        }
    }
    advice.Best = BestDistance(solution, pos, mover, offer);
    return advice;
}

TMoveVerdict JudgeMove(const TRaceSolution& solution, const TPlayedMove& move) {
    const TRacePosition pos = RacePositionOf(move.Squares[0], move.Squares[1]);
    TMoveVerdict verdict;
    verdict.Best = BestDistance(solution, pos, move.Mover, move.Offer);
    const double gain = MoveValue(solution, pos, move.Mover, verdict.Best) -
                        MoveValue(solution, pos, move.Mover, move.Distance);
    // A tie within the solver's tolerance may leave a trace of the wrong sign.
    verdict.Lost = std::max(0.0, ForMover(move.Mover, gain));
    return verdict;
}

void TLossTotals::Add(double lost) {
    ++Moves;
    Lost += lost;
    Mistakes += lost > MistakePoints ? 1 : 0;
}

TGameAnalysis AnalyseGame(const TRaceSolution& solution, const std::vector<TPlayedMove>& moves) {
    TGameAnalysis analysis;
    analysis.Moves = moves;
    for (const TPlayedMove& move : moves) {
        const TMoveVerdict verdict = JudgeMove(solution, move);
        analysis.Verdicts.push_back(verdict);
        analysis.Totals[move.Mover - 1].Add(verdict.Lost);
    }
    return analysis;
}
