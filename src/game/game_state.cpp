// The owner interface's do-nothing defaults.
#include "game/game_state.h"

#include <chrono>

void TGameOwner::ShowStatus(TStatusKind, int, int) {}

void TGameOwner::ScoresChanged(int) {}

void TGameOwner::PlaySoundEffect(const std::string&) {}

void TGameOwner::RefreshBoard() {}

uint32_t TGameOwner::TickCount() {
    // Milliseconds since the steady clock's epoch; the cast keeps the low 32 bits, hence the wrap
    // at 2^32.
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

bool TGameOwner::IsActive() {
    return true;
}

bool TGameOwner::ProcessMessages() {
    // True lets a deep search go on; this default never stops one.
    return true;
}

void TGameOwner::Diagnostic(const std::string&) {}

bool TGameOwner::LayoutBoard(TGameState&) {
    return false;
}

void TGameOwner::OfferMade(const TGameState&, int) {}

void TGameOwner::MoveCommitted(const TGameState&, int, int) {}

void TGameOwner::PlaybackEnded(const TGameState&) {}

void TGameOwner::NewGameStarting(const TGameState&) {}

void TGameOwner::ValvesSettled(const TGameState&) {}

TGameOwner& OwnerOf(const TGameState& state) {
    // Built on first use and shared by every state without an owner, so callers never check for
    // null.
    static TGameOwner nobody;
    return state.Owner != nullptr ? *state.Owner : nobody;
}
