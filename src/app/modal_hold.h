// TModalHold: whether one of the program's own modal dialogs stands over the game window, so that
// the game waits behind it.
#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Qt blocks a window while a modal dialog of the same program is open over it and tells the window
// when it is blocked and unblocked; a window of another program in front blocks nothing. One
// watcher on the game window therefore covers every dialog, message box and question the program
// opens, whoever opens it.
class TModalHold : public QObject {
    Q_OBJECT
public:
    // Watches the window; `released` runs each time the last modal dialog over it has closed.
    TModalHold(QWidget& window, std::function<void()> released);

    bool Held() const { return Blocked; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Blocked = false;
    std::function<void()> Released;
};
