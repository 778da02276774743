// What a game comes to for the players' statistics: how far the valves carried each piece and
// how the game ended.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "game/game_state.h"

// How a game ended: the winner (0 for a draw) and the points each side earned by it.
struct TGameOutcome {
    int Winner = 0;
    OneBased<int, 2> Points{};
};

// The outcome of a game as its end is shown (`shown` a win or a draw; none for any other text):
// the winner is the piece on its goal, else the game is drawn with the bonus of the blocked
// pieces, or with none when a position came round the third time. It reads only the pieces, so
// it holds also before the draw's bonus is added.
std::optional<TGameOutcome> OutcomeOf(const TGameState& state, TStatusKind shown);

// The squares along the mover's path that a move's valve chain carried it forward (0 for no
// chain, and for a chain that took it back towards home).
int ForwardCarry(const TMoveResolution& move);

// The moves of one game with their carries. The owner hands on the game's two observation points
// (OfferMade and MoveCommitted); a new game is recognised by its newly prepared board.
class TGameTally {
public:
    void TurnStarted(const TGameState& state);
    void MoveCommitted(const TGameState& state, int mover, int distance);
    // Forgets the moves from the index `moves` on, as when they are taken back.
    void KeepMoves(std::size_t moves);
    std::size_t Moves() const { return Carries.size(); }
    // The longest forward carry of the player's piece in this game.
    int LongestCarry(int player) const;

private:
    struct TMove {
        int Mover = 0;
        int Carry = 0;
    };
    std::vector<TMove> Carries;
    TRacePosition Before;
    uint32_t Preparation = 0;
};
