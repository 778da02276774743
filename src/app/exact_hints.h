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

// The board as it stood when a move's offer was made: what the analysis shows of that move.
struct TTurnView {
    TBoard Board;
    OneBased<uint8_t, 2> Facing;
    OneBased<TPoint, 2> Pos;
    OneBased<TPoint, 2> Target;
    uint8_t TargetDistance = 0;
    uint8_t SideToMove = 0;
    // The valves may still be turning from the last move; the picture shows them settled.
    bool ValveAnimating = false;
    uint8_t ValveStep = 0;
};

TTurnView TurnViewOf(const TGameState& state);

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
    // The board at each move of the last game, in the order of its moves.
    const std::vector<TTurnView>& LastViews() const { return LastTurnViews; }
    TGameAnalysis AnalyseLast() const;
    const std::array<QString, 2>& LastNames() const { return Names; }

private:
    std::vector<TPlayedMove> Moves;
    std::optional<TPlayedMove> Offered;
    std::vector<TTurnView> Views;
    std::optional<TTurnView> OfferedView;
    std::vector<TPlayedMove> Last;
    std::vector<TTurnView> LastTurnViews;
    std::shared_ptr<const TRaceSolution> LastSolution;
    std::array<QString, 2> Names;
};
