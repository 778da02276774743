// The smallest Qt window like the game's: the same client size, fixed, with a 55 ms precise
// timer running that does nothing. Its caption is "Minimal".
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.setFixedSize(492, 433);
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [] {});
    tick.start(55);
    window.show();
    return QApplication::exec();
}
