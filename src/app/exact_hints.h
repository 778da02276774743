// The window's side of exact play: the hint's words, and the last game that ended kept so that it
// can be analysed.
#pragma once

#include <QString>

#include <array>
#include <memory>
#include <vector>

#include "game/exact_advice.h"
#include "game/game_state.h"

// Expected points as a player reads them: one decimal, a plus or a real minus sign, none on 0.0.
QString ExpectedPointsText(double points);
// "2 squares: +12.4 expected, 3 squares: −3.1. Best: 2 squares." in distance order.
QString HintText(const TOfferAdvice& advice);

// The position as a move's offer was made: what the analysis shows of that move.
using TTurnView = TGamePosition;

// The last game that ended: its moves with the board at each, the board's exact values and the
// players' names of that game.
struct TEndedGame {
    std::vector<TPlayedMove> Moves;
    std::vector<TTurnView> Views;
    std::shared_ptr<const TRaceSolution> Solution;
    std::array<QString, 2> Names;

    TGameAnalysis Analyse() const;
};
