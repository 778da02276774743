// The hook calls, with what each does when its owner left it empty.
#include "game/game_state.h"

#include <chrono>

void CallShowStatus(const TGameState& state, int kind, int player, int value) {
    if (state.Hooks.ShowStatus) {
        state.Hooks.ShowStatus(kind, player, value);
    }
}

void CallScoresChanged(const TGameState& state, int player) {
    if (state.Hooks.ScoresChanged) {
        state.Hooks.ScoresChanged(player);
    }
}

void CallPlaySoundEffect(const TGameState& state, const std::string& name) {
    if (state.Hooks.PlaySoundEffect) {
        state.Hooks.PlaySoundEffect(name);
    }
}

void CallRefreshBoard(const TGameState& state) {
    if (state.Hooks.RefreshBoard) {
        state.Hooks.RefreshBoard();
    }
}

uint32_t CallTickCount(const TGameState& state) {
    if (state.Hooks.TickCount) {
        return state.Hooks.TickCount();
    }
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

bool CallIsActive(const TGameState& state) {
    return !state.Hooks.IsActive || state.Hooks.IsActive();
}

void CallDiagnostic(const TGameState& state, const std::string& message) {
    if (state.Hooks.Diagnostic) {
        state.Hooks.Diagnostic(message);
    }
}
