// main: the drelk program.
#include "app/startup.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("example.pellworth.Drelk"));
    return RunDrelk();
}
