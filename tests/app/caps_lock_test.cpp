// Tests of the Caps Lock state as the key events carry it, where no X display answers for it.
#include "app/caps_lock.h"
#include "app/form_drelk.h"
#include "app_test_support.h"

#include <QKeyEvent>
#include <QLabel>
#include <QtTest>

#include <memory>

namespace {

// The native modifier bits as both X and xkbcommon number them.
constexpr quint32 kShift = 1U << 0;
constexpr quint32 kLock = 1U << 1;
constexpr quint32 kNumLock = 1U << 4;
// Scan codes of a real keyboard; zero marks an event made by a program.
constexpr quint32 kCapsScan = 66;
constexpr quint32 kLetterScan = 38;

QKeyEvent NativeKey(QEvent::Type type, int key, quint32 scan, quint32 modifiers,
                    bool repeat = false) {
    const QString text = key == Qt::Key_A ? QStringLiteral("a") : QString();
    return QKeyEvent(type, key, Qt::NoModifier, scan, 0, modifiers, text, repeat);
}

} // namespace

class CapsLockTest : public QObject {
    Q_OBJECT

private slots:
    void stateAfterAKey_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("key");
        QTest::addColumn<quint32>("scan");
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        const int press = QEvent::KeyPress;
        const int release = QEvent::KeyRelease;
        const int a = Qt::Key_A;
        const int caps = Qt::Key_CapsLock;
        QTest::newRow("letter, lock on")
            << press << a << kLetterScan << kLock << false << false << true;
        QTest::newRow("letter, lock off")
            << press << a << kLetterScan << 0U << false << true << false;
        QTest::newRow("letter, Shift and lock")
            << press << a << kLetterScan << (kShift | kLock) << false << false << true;
        QTest::newRow("letter, Shift and Num Lock only")
            << press << a << kLetterScan << (kShift | kNumLock) << false << true << false;
        QTest::newRow("letter let go, lock on")
            << release << a << kLetterScan << kLock << false << false << true;
        QTest::newRow("Caps Lock pressed while off")
            << press << caps << kCapsScan << 0U << false << false << true;
        QTest::newRow("Caps Lock pressed while on")
            << press << caps << kCapsScan << kLock << false << true << false;
        QTest::newRow("Caps Lock let go after switching on")
            << release << caps << kCapsScan << kLock << false << true << true;
        QTest::newRow("Caps Lock let go after switching off")
            << release << caps << kCapsScan << kLock << false << false << false;
        QTest::newRow("Caps Lock held down, repeating")
            << press << caps << kCapsScan << kLock << true << false << false;
        QTest::newRow("made by a program, no native state")
            << press << a << 0U << 0U << false << true << true;
    }

    void stateAfterAKey() {
        QFETCH(int, type);
        QFETCH(int, key);
        QFETCH(quint32, scan);
        QFETCH(quint32, modifiers);
        QFETCH(bool, repeat);
        QFETCH(bool, before);
        QFETCH(bool, after);
        const QKeyEvent event =
            NativeKey(static_cast<QEvent::Type>(type), key, scan, modifiers, repeat);
        QCOMPARE(CapsLockAfterKey(event, before), after);
    }

    // With no X display (offscreen here, Wayland in a session) the version label follows the
    // state the window's key events carry, as a keyboard sends them: the Caps Lock key reports
    // the state before it, every other key the state as it is.
    void versionLabelFollowsTheKeyEventsWithoutX() {
        apptest::TSettingsFolder folder;
        std::unique_ptr<TFormDrelk> form =
            apptest::MakeStillForm(folder, "[Options]\nShowSplash=0\n", DRELK_RUNTIME_DIR);
        QVERIFY(form->Created());
        const auto send = [&form](QEvent::Type type, int key, quint32 scan, quint32 modifiers) {
            QKeyEvent event = NativeKey(type, key, scan, modifiers);
            QApplication::sendEvent(form.get(), &event);
        };
        const auto shown = [&form] { return form->VersionLabel()->isVisibleTo(form.get()); };
        send(QEvent::KeyPress, Qt::Key_A, kLetterScan, 0);
        QVERIFY(!shown());
        // Switched on: the press carries the state before it, its release the key still down.
        send(QEvent::KeyPress, Qt::Key_CapsLock, kCapsScan, 0);
        QVERIFY(shown());
        send(QEvent::KeyRelease, Qt::Key_CapsLock, kCapsScan, kLock);
        QVERIFY(shown());
        send(QEvent::KeyPress, Qt::Key_A, kLetterScan, kLock);
        QVERIFY(shown());
        // Switched off with that key press.
        send(QEvent::KeyPress, Qt::Key_CapsLock, kCapsScan, kLock);
        QVERIFY(!shown());
        send(QEvent::KeyRelease, Qt::Key_CapsLock, kCapsScan, kLock);
        QVERIFY(!shown());
        // Switched on while another program had the keys: the next key here tells.
        send(QEvent::KeyPress, Qt::Key_A, kLetterScan, kLock | kNumLock);
        QVERIFY(shown());
        apptest::EndForm(form);
    }
};

QTEST_MAIN(CapsLockTest)
#include "caps_lock_test.moc"
