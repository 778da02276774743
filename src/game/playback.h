// The timed script that plays a committed move back, and the 55 ms tick that drives the game.
#pragma once

#include <string>

#include "game/game_state.h"

constexpr int MoveMilliseconds = 600;
constexpr int PauseMilliseconds = 300;
constexpr int TurnCountdown = 5;
constexpr int ThinkDelayTicks = 10;

void AppendMove(TGameState& state, int player, TPoint from, TPoint to);
void AppendPause(TGameState& state);
void AppendSound(TGameState& state, const std::string& name);
void AppendTurnClockwise(TGameState& state, int player);
void AppendTurnAnticlockwise(TGameState& state, int player);
void FaceTowards(TGameState& state, bool backward, bool sideways, int player);
void StartPlayback(TGameState& state);
void tmrTickTimer(TGameState& state);

// Marks a square for redrawing; squares off the board are ignored.
void MarkSquareDirty(TGameState& state, TPoint square);
