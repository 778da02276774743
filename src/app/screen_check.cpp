// The real display at start-up: opening it, its depth, and windows kept on the screen.
#include "app/screen_check.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One log message held back while the display opens; the category is copied into a string of its
// own so that it can still be handed back to Qt when the messages are replayed.
struct THeldMessage {
    QtMsgType Type;
    std::string Category;
    QString Text;
};

// Filled by WhileOpening, emptied by WatchDisplayOpening and DisplayOpened, and read by
// DisplayFailureMessage to tell a missing platform plugin from a missing display.
std::vector<THeldMessage>& HeldMessages() {
    static std::vector<THeldMessage> held;
    return held;
}

// The handler that was in place before WatchDisplayOpening; DisplayOpened puts it back.
QtMessageHandler PreviousHandler = nullptr;

// A fatal message while opening ends the program at once with exit code 1, after printing the
// plain words of DisplayFailureMessage; every other message is held, not printed.
void WhileOpening(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", DisplayFailureMessage().toLocal8Bit().constData());
        std::fflush(stderr);
        ::_exit(1);
    }
    HeldMessages().push_back({type, context.category ? context.category : "", text});
}

// Tooltips, popups, splash screens and widgets never shown are neither kept on the screen nor used
// to measure a window manager's frame.
bool IsDecoration(const QWidget* w) {
    return w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup ||
           w->windowType() == Qt::SplashScreen || w->testAttribute(Qt::WA_DontShowOnScreen);
}

// Fits and places one window. Before it is mapped a window knows no frame of its own, and a
// window on the screen tells how much the window manager adds; once mapped it knows its own.
void KeepOnScreen(QWidget* w) {
    const QScreen* screen = w->screen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    // The frame's size beyond the window; while it is zero, the first visible window that is not a
    // decoration lends its own, and the loop stops once one is found.
    QSize extra = w->frameGeometry().size() - w->size();
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (!extra.isNull()) {
            break;
        }
        if (other != w && other->isVisible() && !IsDecoration(other)) {
            extra = other->frameGeometry().size() - other->size();
        }
    }
    const QSize fitted =
        FitInside(w->size(), w->minimumSize(), w->maximumSize(), extra, area.size());
    if (fitted != w->size()) {
        w->resize(fitted);
    }
    // Where window places are not known, only the size is fitted.
    if (!WindowPlacesKnown()) {
        return;
    }
    // Built from the fitted size, since frameGeometry may not yet show the resize.
    const QRect frame(w->frameGeometry().topLeft(), fitted + extra);
    const QPoint place = PlaceInside(frame, area);
    if (place != frame.topLeft()) {
        w->move(place);
    }
}

class TOnScreenKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    // Returns false so the show event still reaches the window.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && !IsDecoration(w)) {
                KeepOnScreen(w);
                // The window manager may place a window itself once it maps it: look again
                // when it is on the screen with its frame.
                QTimer::singleShot(kSettleMs, w, [w] { KeepOnScreen(w); });
            }
        }
        return false;
    }

private:
    static constexpr int kSettleMs = 150;
};

} // namespace

// Call before the display is opened and DisplayOpened after it, in that order.
void WatchDisplayOpening() {
    HeldMessages().clear();
    PreviousHandler = qInstallMessageHandler(WhileOpening);
}

// The old handler goes back first, so the replayed messages reach it and are not held again; the
// swap leaves HeldMessages empty.
void DisplayOpened() {
    qInstallMessageHandler(PreviousHandler);
    std::vector<THeldMessage> held;
    held.swap(HeldMessages());
    for (const THeldMessage& m : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.Category.c_str());
        qt_message_output(m.Type, context, m.Text);
    }
}

QString DisplayFailureMessage() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray display = qgetenv("DISPLAY");
    if (platform.startsWith("wayland")) {
        for (const THeldMessage& m : HeldMessages()) {
            if (m.Text.contains(QLatin1String("Could not find the Qt platform plugin"))) {
                return QStringLiteral("drelk: cannot start: the display platform \"%1\" is not "
                                      "installed")
                    .arg(QString::fromLocal8Bit(platform));
            }
        }
        // The compositor's socket is looked for in the runtime folder, by default as wayland-0.
        const QByteArray socket = qgetenv("WAYLAND_DISPLAY");
        // With neither variable set the text reads: no Wayland compositor answers at "wayland-0"
        // (WAYLAND_DISPLAY is not set; XDG_RUNTIME_DIR is not set).
        QString where = socket.isEmpty() ? QStringLiteral("WAYLAND_DISPLAY is not set")
                                         : QStringLiteral("WAYLAND_DISPLAY");
        if (qgetenv("XDG_RUNTIME_DIR").isEmpty()) {
            where += QStringLiteral("; XDG_RUNTIME_DIR is not set");
        }
        return QStringLiteral("drelk: cannot start: no Wayland compositor answers at \"%1\" (%2)")
            .arg(QString::fromLocal8Bit(socket.isEmpty() ? QByteArray("wayland-0") : socket),
                 where);
    }
    // A platform that is set and is neither Wayland nor xcb is named as unusable; an unset one is
    // treated as X.
    if (!platform.isEmpty() && !platform.startsWith("xcb")) {
        return QStringLiteral("drelk: cannot start: the display platform \"%1\" cannot be used")
            .arg(QString::fromLocal8Bit(platform));
    }
    if (display.isEmpty()) {
        return QStringLiteral("drelk: cannot start: no display (DISPLAY is not set); start the "
                              "game inside a desktop session");
    }
    return QStringLiteral("drelk: cannot start: the display \"%1\" cannot be opened (no X "
                          "server answers there, or it refuses this program)")
        .arg(QString::fromLocal8Bit(display));
}

// Empty when the depth is enough; a 1-bit screen gets words of its own.
QString UnsupportedScreenMessage(int depth) {
    if (depth >= kLowestScreenDepth) {
        return {};
    }
    if (depth == 1) {
        return QStringLiteral("This program cannot be played on a monochrome display.");
    }
    return QStringLiteral("Drelk cannot draw on this screen: it has %1 bits per pixel and the game "
                          "needs at least %2 (for example, a 24-bit screen).")
        .arg(depth)
        .arg(kLowestScreenDepth);
}

// Moves the frame left and up until its right and bottom edges are inside, then clamps it to the
// area's top-left; a frame larger than the area ends at that corner. For example, a 400-wide frame
// at x 1800 on a 1920-wide area moves to x 1520.
QPoint PlaceInside(const QRect& frame, const QRect& area) {
    int x = frame.x();
    int y = frame.y();
    if (x + frame.width() > area.x() + area.width()) {
        x = area.x() + area.width() - frame.width();
    }
    if (y + frame.height() > area.y() + area.height()) {
        y = area.y() + area.height() - frame.height();
    }
    x = std::max(x, area.x());
    y = std::max(y, area.y());
    return {x, y};
}

// Only a dimension the window may change (minimum below maximum) is fitted, never below its
// minimum. For example, height 600 on a 600-high area with 30 of frame becomes 570 when the
// minimum is 400.
QSize FitInside(const QSize& size, const QSize& minimum, const QSize& maximum, const QSize& extra,
                const QSize& area) {
    QSize fitted = size;
    if (minimum.width() < maximum.width()) {
        fitted.setWidth(
            std::max(minimum.width(), std::min(size.width(), area.width() - extra.width())));
    }
    if (minimum.height() < maximum.height()) {
        fitted.setHeight(
            std::max(minimum.height(), std::min(size.height(), area.height() - extra.height())));
    }
    return fitted;
}

// A saved place is kept on the area that shares the most pixels with it, the first such area on a
// tie; with no saved place or no overlap, the frame is centred on the primary area.
QPoint StartPlace(const std::optional<QPoint>& saved, const QSize& frame,
                  const std::vector<QRect>& areas, const QRect& primary) {
    if (saved) {
        const QRect there(*saved, frame);
        const QRect* best = nullptr;
        long long bestShare = 0;
        for (const QRect& area : areas) {
            const QRect common = there.intersected(area);
            const long long share = common.isEmpty() ? 0 : 1LL * common.width() * common.height();
            if (share > bestShare) {
                best = &area;
                bestShare = share;
            }
        }
        if (best != nullptr) {
            return PlaceInside(there, *best);
        }
    }
    return primary.center() - QPoint(frame.width() / 2, frame.height() / 2);
}

// One filter for the whole application, owned by it.
void KeepWindowsOnScreen() {
    qApp->installEventFilter(new TOnScreenKeeper(qApp));
}

bool RunsOnWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool WindowPlacesKnown() {
    return !RunsOnWayland();
}
