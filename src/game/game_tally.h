// What a game comes to for the players' statistics: how far the valves carried each piece and
// how the game ended.
#pragma once

#include <optional>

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
