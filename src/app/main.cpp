// main: the drelk program.
#include "app/screen_check.h"
#include "app/startup.h"

#include <QApplication>

int main(int argc, char** argv) {
    // The board repaints a few small rectangles many times a second. Through X shared memory
    // each of them waits for a completion event, which wakes the program once more per
    // repaint; sent over the connection they cost less. A value set by the user stands.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", "1");
    }
    WatchDisplayOpening();
    QApplication app(argc, argv);
    DisplayOpened();
    QGuiApplication::setDesktopFileName(QStringLiteral("example.pellworth.Drelk"));
    return RunDrelk();
}
