// The timed script that plays a committed move back: its events, the script of a resolved move,
// and playing the current event.
#pragma once

#include <string>

#include "game/game_state.h"

constexpr int MoveMilliseconds = 600;
constexpr int PauseMilliseconds = 300;
constexpr int TurnCountdown = 5;

// A length of time at a pace: `normal` at Normal, half of it at Fast, `instant` at Instant.
int AtPace(TPace pace, int normal, int instant);
// How long a slide of one square and a pause last at a pace; nothing at Instant.
int MoveMillisecondsAt(TPace pace);
int PauseMillisecondsAt(TPace pace);

void AppendMove(TGameState& state, int player, TPoint from, TPoint to);
void AppendPause(TGameState& state);
void AppendSound(TGameState& state, const std::string& name);
void AppendTurnClockwise(TGameState& state, int player);
void AppendTurnAnticlockwise(TGameState& state, int player);
void FaceTowards(TGameState& state, bool backward, bool sideways, int player);
// Replaces the script by the one that shows `move` from the mover's square before it.
void BuildScript(TGameState& state, const TMoveResolution& move);
void StartPlayback(TGameState& state);
// Plays the event at ScriptPos at the time `now`; returns whether it has finished (past the end
// of the script there is nothing to play, which counts as finished).
bool PlayEvent(TGameState& state, uint32_t now);

// Marks a square for redrawing; squares off the board are ignored.
void MarkSquareDirty(TGameState& state, TPoint square);
