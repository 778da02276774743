// TModalHold: follows the game window's blocked state through the events Qt sends it.
#include "app/modal_hold.h"

#include <QEvent>
#include <QWidget>

TModalHold::TModalHold(QWidget& window, std::function<void()> released)
    : QObject(&window), Released(std::move(released)) {
    window.installEventFilter(this);
}

bool TModalHold::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowBlocked) {
        Blocked = true;
    } else if (event->type() == QEvent::WindowUnblocked && Blocked) {
        Blocked = false;
        if (Released) {
            Released();
        }
    }
    return QObject::eventFilter(watched, event);
}
