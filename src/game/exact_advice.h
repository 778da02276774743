// What the exact values tell a player: the expected points of each offered distance, and how
// many points each move of a game gave away.
#pragma once

#include <array>
#include <vector>

#include "foundation/geometry.h"
#include "game/race_solver.h"

// A move losing more than this many expected points counts as a mistake.
constexpr double MistakePoints = 1.0;

// One offered distance and the points the mover can expect from the rest of the game after
// playing it (its own points minus the opponent's, a win's points included).
struct TOfferedChoice {
    int Distance = 0;
    double Expected = 0;
};

// The choices of an offer in distance order, and the best of them.
struct TOfferAdvice {
    std::vector<TOfferedChoice> Choices;
    int Best = 0;
};

// The offer must be one the position draws (2, 6 or 12).
TOfferAdvice AdviseOffer(const TRaceSolution& solution, const TRacePosition& pos, int mover,
                         uint8_t offer);

// A move as it was played: both pieces' squares before it, the mover, the offer and the distance.
struct TPlayedMove {
    std::array<TPoint, 2> Squares{};
    int Mover = 0;
    uint8_t Offer = 0;
    int Distance = 0;
};

// The best distance of the move's offer and the expected points the distance played lost
// against it (0 for a best move).
struct TMoveVerdict {
    int Best = 0;
    double Lost = 0;
};

TMoveVerdict JudgeMove(const TRaceSolution& solution, const TPlayedMove& move);

// One player's moves, points lost and mistakes.
struct TLossTotals {
    int Moves = 0;
    double Lost = 0;
    int Mistakes = 0;

    void Add(double lost);
    double MeanLost() const { return Moves == 0 ? 0 : Lost / Moves; }
};

// A whole game judged move by move, with both players' totals ([0] player 1).
struct TGameAnalysis {
    std::vector<TPlayedMove> Moves;
    std::vector<TMoveVerdict> Verdicts;
    std::array<TLossTotals, 2> Totals{};
};

TGameAnalysis AnalyseGame(const TRaceSolution& solution, const std::vector<TPlayedMove>& moves);
