// CapsLockOn: the locked modifiers through the X keyboard extension, or as the key events carry
// them.
#include "app/caps_lock.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QObject>

#include <optional>

namespace {

bool (*Probe)() = nullptr;

// The native modifiers of a key event are the X core state under X and the xkbcommon modifier
// mask under Wayland. Both keep the eight core modifiers in the same order, Lock second.
constexpr quint32 kLockBit = 1U << 1;

// Learns the lock state from every key event that reaches the program, whichever window has
// the focus, before any handler acts on it.
class TKeyWatcher : public QObject {
public:
    using QObject::QObject;
    bool On = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            On = CapsLockAfterKey(*static_cast<QKeyEvent*>(event), On);
        }
        return QObject::eventFilter(watched, event);
    }
};

TKeyWatcher* Watcher = nullptr;

// Made on first need, once the application exists; it goes with the application.
TKeyWatcher* KeyWatcher() {
    if (Watcher == nullptr && qApp != nullptr) {
        Watcher = new TKeyWatcher(qApp);
        QObject::connect(Watcher, &QObject::destroyed, [] { Watcher = nullptr; });
        qApp->installEventFilter(Watcher);
    }
    return Watcher;
}

// Empty when the program does not draw through X.
std::optional<bool> CapsLockFromX();

} // namespace

void SetCapsLockProbe(bool (*probe)()) {
    Probe = probe;
}

bool CapsLockAfterKey(const QKeyEvent& event, bool before) {
    // Events made by the program itself or by tests carry no native state at all.
    if (event.nativeScanCode() == 0 && event.nativeModifiers() == 0) {
        return before;
    }
    const bool lockBit = (event.nativeModifiers() & kLockBit) != 0;
    if (event.key() != Qt::Key_CapsLock) {
        return lockBit;
    }
    if (event.type() == QEvent::KeyPress && !event.isAutoRepeat()) {
        return !lockBit;
    }
    return before;
}

bool CapsLockOn() {
    if (Probe != nullptr) {
        return Probe();
    }
    TKeyWatcher* watcher = KeyWatcher();
    if (const std::optional<bool> fromX = CapsLockFromX()) {
        return *fromX;
    }
    return watcher != nullptr && watcher->On;
}

// Last, because the X headers define names (KeyPress among them) that Qt uses too.
#if DRELK_HAVE_X11
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#endif

namespace {

std::optional<bool> CapsLockFromX() {
#if DRELK_HAVE_X11
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr) {
        return std::nullopt;
    }
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) {
        return std::nullopt;
    }
    return (state.locked_mods & LockMask) != 0;
#else
    return std::nullopt;
#endif
}

} // namespace
