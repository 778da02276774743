// The window's side of exact play: the hint's words, and the moves of the games kept so that the
// last one can be analysed.
#pragma once

#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "game/exact_advice.h"
#include "game/game_state.h"

// Expected points as a player reads them: one decimal, a plus or a real minus sign, none on 0.0.
QString ExpectedPointsText(double points);
// "2 squares: +12.4 expected, 3 squares: −3.1. Best: 2 squares." in distance order.
QString HintText(const TOfferAdvice& advice);

// The moves of the game being played and of the last one that ended, with the board's exact
// values and the players' names of that game.
class TGameMoves {
public:
    // A new game has been laid out.
    void Start();
    void OfferMade(const TGameState& state, int offer);
    void MoveCommitted(int distance);
    // The game has gone back to the start of a turn it played: that turn and the moves after it
    // are forgotten, and the turn waits for its move again.
    void TakeBackTo(const TGameState& state);
    // The game has ended: it becomes the last game.
    void Finish(std::shared_ptr<const TRaceSolution> solution, const QString& name1,
                const QString& name2);

    const std::vector<TPlayedMove>& Current() const { return Moves; }
    bool HasLast() const { return LastSolution != nullptr; }
    const std::vector<TPlayedMove>& LastMoves() const { return Last; }
    TGameAnalysis AnalyseLast() const;
    const std::array<QString, 2>& LastNames() const { return Names; }

private:
    std::vector<TPlayedMove> Moves;
    std::optional<TPlayedMove> Offered;
    std::vector<TPlayedMove> Last;
    std::shared_ptr<const TRaceSolution> LastSolution;
    std::array<QString, 2> Names;
};
