// The held keys and the filter that keeps their repeats from the game window.
#include "app/key_repeat.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

namespace {

// The physical key where the platform gives it: the same key before and after Shift changes
// what it types.
uint32_t KeyCode(const QKeyEvent& event) {
    return event.nativeScanCode() != 0 ? event.nativeScanCode()
                                       : static_cast<uint32_t>(event.key()) | 0x80000000u;
}

} // namespace

bool TKeyRepeat::Pressed(const QKeyEvent& event) {
    const uint32_t code = KeyCode(event);
    // Events made without a time stamp (0) cannot be paired by it.
    const bool pairedWithRelease =
        LastReleaseTime != 0 && code == LastReleased && event.timestamp() == LastReleaseTime;
    LastReleased = 0;
    LastReleaseTime = 0;
    const bool held = std::find(Down.begin(), Down.end(), code) != Down.end();
    if (!held) {
        Down.push_back(code);
    }
    return held || pairedWithRelease || event.isAutoRepeat();
}

void TKeyRepeat::Released(const QKeyEvent& event) {
    // The release of a marked repeat lets nothing go.
    if (event.isAutoRepeat()) {
        return;
    }
    const uint32_t code = KeyCode(event);
    std::erase(Down, code);
    LastReleased = code;
    LastReleaseTime = event.timestamp();
}

void TKeyRepeat::Clear() {
    Down.clear();
    LastReleased = 0;
    LastReleaseTime = 0;
}

TKeyRepeatFilter::TKeyRepeatFilter(QWidget& window, std::function<bool(const QKeyEvent&)> repeats,
                                   std::function<void()> dropped)
    : QObject(&window), Window(window), Repeats(std::move(repeats)), Dropped(std::move(dropped)) {
    // Every key of the program: a key pressed in the window may be let go in a dialog it opened.
    qApp->installEventFilter(this);
}

TKeyRepeatFilter::~TKeyRepeatFilter() {
    qApp->removeEventFilter(this);
}

bool TKeyRepeatFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        // The platform's window hands the same press on to the focused widget: the widgets are
        // where it is counted.
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (widget == nullptr) {
            break;
        }
        const auto* key = static_cast<const QKeyEvent*>(event);
        // (A widget counts as its own ancestor; a press is never handed to the same one twice.)
        const bool passedOn = event == Passing && PassedTo != nullptr && widget != PassedTo &&
                              widget->isAncestorOf(PassedTo);
        if (!passedOn) {
            PassingRepeats = Keys.Pressed(*key);
        }
        Passing = event;
        PassedTo = widget;
        if (PassingRepeats && widget->window() == &Window && !Repeats(*key)) {
            if (Dropped) {
                Dropped();
            }
            return true;
        }
        break;
    }
    case QEvent::KeyRelease:
        Passing = nullptr;
        PassedTo.clear();
        Keys.Released(*static_cast<const QKeyEvent*>(event));
        break;
    case QEvent::ApplicationStateChange:
        if (QGuiApplication::applicationState() != Qt::ApplicationActive) {
            Keys.Clear();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
