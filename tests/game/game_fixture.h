// A plain board the tests can colour square by square, and a recorder of the calls to the owner.
#pragma once

#include <string>
#include <vector>

#include "game/game_state.h"

// Every square colour 0 except the four fixed corners, no valves, both pieces at home.
TGameState PlainGame();

// The square at a place 0..55 of player 1's path.
TPoint AtIndex(int index);

// Puts valve v into the divider between lanes x and x + 1 in row y, closed.
void SetValve(TGameState& state, int x, int y, uint8_t v);

// Places the pieces and gives the side to move the targets of `offer`.
void SetUpTurn(TGameState& state, TPoint pos1, TPoint pos2, int mover, uint8_t offer);

// The board of seed 13, whose loop both sides can keep going: player 1 shuttles between (5, 2)
// and (6, 4), player 2 between (2, 4) and (1, 6), each taking 2 squares that a valve carries on
// or back. The pieces stand on (5, 2) and (2, 4), player 1 to move, the turn not yet started.
TGameState LoopGame();
// The squares of the loop's first position, and how many moves go once round it.
constexpr TPoint LoopSquare1{5, 2};
constexpr TPoint LoopSquare2{2, 4};
constexpr int LoopMoves = 4;

// Records every call to the owner as a line of text and runs a settable clock.
struct HookLog : TGameOwner {
    std::vector<std::string> Lines;
    uint32_t Now = 100000;
    bool Active = true;

    void Attach(TGameState& state);
    void ShowStatus(TStatusKind kind, int player, int value) override;
    void ScoresChanged(int player) override;
    void PlaySoundEffect(const std::string& name) override;
    void Diagnostic(const std::string& message) override;
    uint32_t TickCount() override { return Now; }
    bool IsActive() override { return Active; }
    void PlaybackEnded(const TGameState&) override;
    void ValvesSettled(const TGameState&) override;
    void MoveCommitted(const TGameState&, int mover, int distance) override;
    // Lines with the given prefix only.
    std::vector<std::string> With(const std::string& prefix) const;
};

// The kinds of the script's events, as short words.
std::vector<std::string> ScriptKinds(const TGameState& state);
