// Tests of the window's one keyboard focus, of held keys that repeat, and of the game waiting
// behind the program's own modal dialogs.
#include "app/board_overlays.h"
#include "app/form_drelk.h"
#include "app/key_repeat.h"
#include "app/kiv_button_widget.h"
#include "app_test_support.h"
#include "game/moves.h"
#include "game/turn_flow.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QtTest>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using apptest::Committed;
using apptest::TCommitSpy;
using apptest::TModalDriver;
using apptest::TSettingsFolder;

namespace {

constexpr char kTwoPeople[] = "[Options]\nAutolevel 1=0\nAutolevel 2=0\nShowSplash=0\nSound On=1\n";
constexpr char kTwoComputers[] = "[Options]\nAutolevel 1=1\nAutolevel 2=1\nShowSplash=0\n";

// How a held key's repeat reaches the program.
enum class TRepeatKind {
    // Marked as a repeat by the platform.
    Marked,
    // A second press while the key is down, not marked.
    PressWhileDown,
    // X without detectable auto-repeat: a release and a press with the same time stamp.
    ReleasePressPair,
};

QString TextOf(Qt::Key key) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return QString(QChar('0' + (key - Qt::Key_0)));
    }
    return key == Qt::Key_Return ? QStringLiteral("\r") : QString();
}

// A key event as the platform delivers it, to whatever has the focus.
void SendKey(QEvent::Type type, Qt::Key key, quint64 time, bool marked = false) {
    QKeyEvent event(type, key, Qt::NoModifier, TextOf(key), marked);
    event.setTimestamp(time);
    QWidget* target = QApplication::focusWidget();
    QApplication::sendEvent(target != nullptr ? target : QApplication::activeWindow(), &event);
}

// The key's repeat after it has been held since `time`.
void SendRepeat(TRepeatKind kind, Qt::Key key, quint64 time) {
    switch (kind) {
    case TRepeatKind::Marked:
        SendKey(QEvent::KeyRelease, key, time, true);
        SendKey(QEvent::KeyPress, key, time, true);
        break;
    case TRepeatKind::PressWhileDown:
        SendKey(QEvent::KeyPress, key, time);
        break;
    case TRepeatKind::ReleasePressPair:
        SendKey(QEvent::KeyRelease, key, time);
        SendKey(QEvent::KeyPress, key, time);
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(TRepeatKind)

class FormFocusTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TSettingsFolder> Folder;
    std::unique_ptr<TFormDrelk> Form;
    std::vector<Committed> Moves;
    std::unique_ptr<TCommitSpy> Spy;

    TFormDrelk& MakeForm(const char* settings) {
        Form = apptest::MakeSpiedForm(*Folder, settings, DRELK_RUNTIME_DIR, Moves, Spy);
        return *Form;
    }

    static void Key(Qt::Key key) {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target != nullptr ? target : QApplication::activeWindow(), key);
    }

    // The played move is over and the next person is offered a choice, at once.
    static void NextOffer(TGameState& state) {
        state.Playing = false;
        SetTargets(state, OfferOneTwo);
    }

private slots:
    void init() { Folder = std::make_unique<TSettingsFolder>(); }

    void cleanup() {
        apptest::EndForm(Form);
        Folder.reset();
    }

    void aHeldKeyPlaysOneMove_data() {
        QTest::addColumn<TRepeatKind>("kind");
        QTest::addColumn<int>("key");
        QTest::newRow("2, marked repeat") << TRepeatKind::Marked << int(Qt::Key_2);
        QTest::newRow("2, press while down") << TRepeatKind::PressWhileDown << int(Qt::Key_2);
        QTest::newRow("2, release-press pair") << TRepeatKind::ReleasePressPair << int(Qt::Key_2);
        QTest::newRow("Return, press while down")
            << TRepeatKind::PressWhileDown << int(Qt::Key_Return);
        QTest::newRow("Return, release-press pair")
            << TRepeatKind::ReleasePressPair << int(Qt::Key_Return);
    }

    // Holding a key plays at most one move, however its repeats arrive; letting it go and
    // pressing it again plays the next.
    void aHeldKeyPlaysOneMove() {
        QFETCH(TRepeatKind, kind);
        QFETCH(int, key);
        const auto k = static_cast<Qt::Key>(key);
        TFormDrelk& form = MakeForm(kTwoPeople);
        TGameState& state = form.State();
        SetTargets(state, OfferOneTwo);
        if (k == Qt::Key_Return) {
            // Enter first shows the selection; with it shown, the press plays it.
            Key(Qt::Key_Right);
            QCOMPARE(form.KeySelection(), 1);
        }
        SendKey(QEvent::KeyPress, k, 1000);
        QCOMPARE(Moves.size(), size_t(1));
        NextOffer(state);
        // The selection comes back with the next offer.
        form.tmrTickTimerEvent();
        QVERIFY(k != Qt::Key_Return || form.KeySelection() != 0);
        // The key is held: a second, a tenth of a second apart.
        for (quint64 t = 1500; t <= 2500; t += 100) {
            SendRepeat(kind, k, t);
        }
        QCOMPARE(Moves.size(), size_t(1));
        SendKey(QEvent::KeyRelease, k, 2600);
        SendKey(QEvent::KeyPress, k, 2900);
        QCOMPARE(Moves.size(), size_t(2));
        SendKey(QEvent::KeyRelease, k, 3000);
    }

    void aHeldKeyPressesAFocusedButtonOnce_data() {
        QTest::addColumn<TRepeatKind>("kind");
        QTest::newRow("marked repeat") << TRepeatKind::Marked;
        QTest::newRow("press while down") << TRepeatKind::PressWhileDown;
        QTest::newRow("release-press pair") << TRepeatKind::ReleasePressPair;
    }

    // A focused button held down with Enter is pressed once: a second press would switch the
    // sound back on.
    void aHeldKeyPressesAFocusedButtonOnce() {
        QFETCH(TRepeatKind, kind);
        TFormDrelk& form = MakeForm(kTwoPeople);
        form.cmdSound->setFocus(Qt::TabFocusReason);
        QVERIFY(form.SoundOn());
        SendKey(QEvent::KeyPress, Qt::Key_Return, 1000);
        SendRepeat(kind, Qt::Key_Return, 1500);
        SendKey(QEvent::KeyRelease, Qt::Key_Return, 1600);
        QVERIFY(!form.SoundOn());
    }

    // The selection keys go on repeating while held, a step per repeat.
    void aHeldArrowKeepsMovingTheSelection() {
        TFormDrelk& form = MakeForm(kTwoPeople);
        SetTargets(form.State(), OfferOneTwo);
        SendKey(QEvent::KeyPress, Qt::Key_Right, 1000);
        QCOMPARE(form.KeySelection(), 1);
        SendRepeat(TRepeatKind::PressWhileDown, Qt::Key_Right, 1500);
        QCOMPARE(form.KeySelection(), 2);
        SendRepeat(TRepeatKind::ReleasePressPair, Qt::Key_Right, 1540);
        QCOMPARE(form.KeySelection(), 1);
        SendKey(QEvent::KeyRelease, Qt::Key_Right, 1600);
        QCOMPARE(Moves.size(), size_t(0));
    }

    // Repeats are told apart from presses by the keys' state alone.
    void repeatsAreToldFromPresses() {
        TKeyRepeat keys;
        const auto press = [&keys](Qt::Key key, quint64 time, bool marked = false) {
            QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, QString(), marked);
            e.setTimestamp(time);
            return keys.Pressed(e);
        };
        const auto release = [&keys](Qt::Key key, quint64 time) {
            QKeyEvent e(QEvent::KeyRelease, key, Qt::NoModifier, QString());
            e.setTimestamp(time);
            keys.Released(e);
        };
        QVERIFY(!press(Qt::Key_2, 10));
        // Another key pressed while the first is down is a press of its own.
        QVERIFY(!press(Qt::Key_3, 12));
        QVERIFY(press(Qt::Key_2, 20));
        release(Qt::Key_2, 30);
        QVERIFY(press(Qt::Key_2, 30));
        release(Qt::Key_2, 40);
        // Let go and pressed again later: a new press.
        QVERIFY(!press(Qt::Key_2, 90));
        release(Qt::Key_2, 95);
        // Events without a time stamp are never paired by it.
        release(Qt::Key_3, 0);
        QVERIFY(!press(Qt::Key_3, 0));
        QVERIFY(press(Qt::Key_4, 100, true));
        // A release the program never saw is forgotten with the rest.
        keys.Clear();
        QVERIFY(!press(Qt::Key_3, 200));
    }

    void upAndDownMoveAsLeftAndRight_data() {
        QTest::addColumn<int>("back");
        QTest::addColumn<int>("forward");
        QTest::newRow("Left and Right") << int(Qt::Key_Left) << int(Qt::Key_Right);
        QTest::newRow("Up and Down") << int(Qt::Key_Up) << int(Qt::Key_Down);
    }

    void upAndDownMoveAsLeftAndRight() {
        QFETCH(int, back);
        QFETCH(int, forward);
        TFormDrelk& form = MakeForm(kTwoPeople);
        TGameState& state = form.State();
        SetTargets(state, OfferTwoThree);
        const auto b = static_cast<Qt::Key>(back);
        const auto f = static_cast<Qt::Key>(forward);
        // Back first shows the farther target, forward the nearer one; then each steps.
        QList<int> seen;
        for (Qt::Key key : {b, f, f, b, b}) {
            Key(key);
            seen << form.KeySelection();
        }
        QCOMPARE(seen, (QList<int>{2, 1, 2, 1, 2}));
        Key(Qt::Key_Return);
        QCOMPARE(Moves.size(), size_t(1));
        QCOMPARE(Moves[0].Distance, 3);
    }

    // The selection on the board and a button's focus ring never show together, and Enter plays
    // what is shown.
    void theSelectionAndAFocusedButtonNeverShowTogether() {
        TFormDrelk& form = MakeForm(kTwoPeople);
        TGameState& state = form.State();
        SetTargets(state, OfferOneTwo);
        form.cmdHelp->setFocus(Qt::TabFocusReason);
        QVERIFY(form.cmdHelp->hasFocus());
        // An arrow shows the selection: the button gives up the focus to the board.
        Key(Qt::Key_Right);
        QCOMPARE(form.KeySelection(), 1);
        QVERIFY(!form.cmdHelp->hasFocus());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.pbxDrelk));
        // Enter plays the selection; the rules, whose button had the focus, stay shut.
        TModalDriver driver;
        driver.When<QDialog>([](QDialog* d) { d->reject(); }, 1500);
        Key(Qt::Key_Return);
        QCOMPARE(Moves.size(), size_t(1));
        QTest::qWait(1700);
        QVERIFY2(!driver.Acted, "Enter opened a dialog");

        // A button that takes the focus takes the selection away.
        NextOffer(state);
        Key(Qt::Key_Down);
        QVERIFY(form.KeySelection() != 0);
        for (TKivButtonWidget* button : {form.cmdAbout, form.cmdSound}) {
            button->setFocus(Qt::OtherFocusReason);
            QCOMPARE(form.KeySelection(), 0);
            QVERIFY(!form.KeySelectionFrame->isVisible());
            // Ticks do not bring it back while the button keeps the focus.
            form.tmrTickTimerEvent();
            QCOMPARE(form.KeySelection(), 0);
            QVERIFY(button->hasFocus());
            Key(Qt::Key_Left);
            QCOMPARE(form.KeySelection(), 2);
            QVERIFY(!button->hasFocus());
        }
    }

    void theGameWaitsBehindAModalDialog_data() {
        QTest::addColumn<int>("which");
        QTest::newRow("rules") << 0;
        QTest::newRow("about") << 1;
        QTest::newRow("message box") << 2;
    }

    // While one of the program's modal dialogs is open, the playback of a move and the
    // computer's pause before its move stand still; both go on once it is closed.
    void theGameWaitsBehindAModalDialog() {
        QFETCH(int, which);
        TFormDrelk& form = MakeForm(kTwoComputers);
        TGameState& state = form.State();
        const std::function<void()> open[] = {
            [&] { form.cmdHelpClick(); }, [&] { form.cmdAboutClick(); },
            [&] { QMessageBox::information(&form, QStringLiteral("Drelk"), QStringLiteral("?")); }};
        // The starting computer's first move was played as the window opened.
        QVERIFY(state.Playing);
        QVERIFY(form.PlayVisible());

        // The move's playback: its first slide lasts 600 ms from the dialog's closing.
        const int before = state.ScriptPos;
        bool visibleBehind = true;
        int posBehind = -1;
        TModalDriver driver;
        driver.When<QDialog>([&](QDialog* d) {
            visibleBehind = form.PlayVisible();
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            for (int i = 0; i < 5; ++i) {
                form.tmrTickTimerEvent();
            }
            posBehind = state.ScriptPos;
            d->close();
        });
        open[which]();
        QVERIFY2(driver.Acted, qPrintable(driver.Failure));
        QVERIFY(!visibleBehind);
        QCOMPARE(posBehind, before);
        QVERIFY(form.PlayVisible());
        form.tmrTickTimerEvent();
        QCOMPARE(int(state.ScriptPos), before);
        std::this_thread::sleep_for(std::chrono::milliseconds(650));
        form.tmrTickTimerEvent();
        QCOMPARE(int(state.ScriptPos), before + 1);

        // The pause before the other computer's move.
        for (int i = 0; i < 1000 && !state.Thinking; ++i) {
            state.TimeBase -= 10000;
            form.tmrTickTimerEvent();
        }
        QVERIFY(state.Thinking);
        QCOMPARE(Moves.size(), size_t(0));
        size_t movesBehind = 99;
        driver.When<QDialog>([&](QDialog* d) {
            for (int i = 0; i < 3 * ThinkDelayTicks; ++i) {
                form.tmrTickTimerEvent();
            }
            movesBehind = Moves.size();
            d->close();
        });
        open[which]();
        QVERIFY2(driver.Acted, qPrintable(driver.Failure));
        QCOMPARE(movesBehind, size_t(0));
        QVERIFY(state.Thinking);
        for (int i = 0; i <= ThinkDelayTicks && Moves.empty(); ++i) {
            form.tmrTickTimerEvent();
        }
        QCOMPARE(Moves.size(), size_t(1));
    }

    // Another window in front, not modal, holds nothing.
    void anotherWindowInFrontHoldsNothing() {
        TFormDrelk& form = MakeForm(kTwoComputers);
        TGameState& state = form.State();
        QWidget other;
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!form.isActiveWindow());
        QVERIFY(form.PlayVisible());
        // The first move plays out, the other computer waits its pause and moves.
        for (int i = 0; i < 1000 && Moves.empty(); ++i) {
            state.TimeBase -= 10000;
            form.tmrTickTimerEvent();
        }
        QCOMPARE(Moves.size(), size_t(1));
    }
};

QTEST_MAIN(FormFocusTest)
#include "form_focus_test.moc"
