// CapsLockOn: whether Caps Lock is toggled on, as the X keyboard extension reports it.
#pragma once

// False where the session has no X display (offscreen, Wayland without X) or no keyboard
// extension: the version label then simply stays hidden.
bool CapsLockOn();

// For tests: answer with this function instead of asking the keyboard; null asks it again.
void SetCapsLockProbe(bool (*probe)());
