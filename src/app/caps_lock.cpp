// CapsLockOn: the locked modifiers of the core keyboard through the X keyboard extension.
#include "app/caps_lock.h"

#include <QGuiApplication>

#if DRELK_HAVE_X11
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#endif

namespace {
bool (*Probe)() = nullptr;
} // namespace

void SetCapsLockProbe(bool (*probe)()) {
    Probe = probe;
}

bool CapsLockOn() {
    if (Probe != nullptr) {
        return Probe();
    }
#if DRELK_HAVE_X11
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr) {
        return false;
    }
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) {
        return false;
    }
    return (state.locked_mods & LockMask) != 0;
#else
    return false;
#endif
}
