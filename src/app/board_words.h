// The board and the names-and-scores panel in words, as assistive tools and tool tips tell them.
#pragma once

#include <QString>

#include <cstdint>

#include "app/view/player_names.h"
#include "game/game_state.h"

// What a level means: "a person", "computer, level 3" or "computer, perfect".
QString LevelWords(uint8_t level);
// Where the pieces stand and, when offersShown, which squares are offered with their keys.
QString DescribeBoard(const TGameState& game, const TPlayerNames& names, bool offersShown);
// The names with the computers' levels, and the scores: "Anna: 0; Bob (computer, level 1): 0".
QString DescribeScores(const TGameState& game, const TPlayerNames& names);
