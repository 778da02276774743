// CapsLockOn: whether Caps Lock is toggled on, from the X keyboard extension or the key events.
#pragma once

class QKeyEvent;

// Under X the keyboard extension answers at any moment. Elsewhere (Wayland) the answer is what
// the last key event the program received said: the lock state travels with every key event,
// and before the first one it is taken to be off, so the version label stays hidden. Where
// neither is there (offscreen) the answer is off.
bool CapsLockOn();

// What a key event says of Caps Lock after it, given the state known before it: a key event
// carries the modifier state as it stood just before the key, so the Caps Lock key itself
// reports the opposite of what it brings about, and its release, with the key still counted as
// down, says nothing new.
bool CapsLockAfterKey(const QKeyEvent& event, bool before);

// For tests: answer with this function instead of asking the keyboard; null asks it again.
void SetCapsLockProbe(bool (*probe)());
