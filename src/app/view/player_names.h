// TPlayerNames: the two players' names as the board shows them.
#pragma once

#include <string>

#include "game/one_based.h"

// Player 1's name at index 1, player 2's at 2; kept by whoever runs the game, read by the view.
using TPlayerNames = OneBased<std::u16string, 2>;
