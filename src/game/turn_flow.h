// The flow of a game above the rules: the start of a game and of a turn, the commit, the next
// turn and the computer's move, the tick, and the commands by which the owner changes the game.
#pragma once

#include <cstdint>

#include "game/game_state.h"

// The computer's turn starts this many ticks after the playback before it has ended.
constexpr int ThinkDelayTicks = 10;
// The same delay at a pace: the full delay at Normal, shorter when the player wants it quicker.
int ThinkDelayTicksAt(TPace pace);

void NewGame(TGameState& state);
void StartTurn(TGameState& state);
void CommitMove(TGameState& state, int distance);
void NextTurn(TGameState& state);
void ComputerMove(TGameState& state);
// One tick of the game's clock, every TickMilliseconds.
void tmrTickTimer(TGameState& state);

// Commands for the owner.
void SetOwner(TGameState& state, TGameOwner* owner);
// Sets the scores, as a run carried on from a record starts.
void SetScores(TGameState& state, uint16_t score1, uint16_t score2);
void ResetScores(TGameState& state);
// Sets the starter of the next game (1 or 2).
void SetNextStarter(TGameState& state, int player);
// Sets both sides' levels (0 a person). Returns true when the side to move has just become a
// computer during its turn: the caller then lets it play (ComputerMove) once the new levels are
// shown.
bool ChangeLevels(TGameState& state, uint8_t level1, uint8_t level2);
// Sets how fast the moves are played back from the next tick on.
void SetPace(TGameState& state, TPace pace);
// Makes a move in progress resume from now, after a dialog has held the clock.
void RestartClock(TGameState& state);
