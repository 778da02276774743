// Tests of playing the game window by keyboard: digits, the selection, Tab, shortcuts, the focus
// ring.
#include "app/board_overlays.h"
#include "app/form_drelk.h"
#include "app/kiv_button_widget.h"
#include "app/view/board_view.h"
#include "app_test_support.h"
#include "foundation/paths.h"
#include "game/board.h"
#include "game/moves.h"
#include "game/turn_flow.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <vector>

using apptest::Committed;
using apptest::TCommitSpy;
using apptest::TModalDriver;
using apptest::TSettingsFolder;

namespace {

// The settings text each test's window is made from by default; with Sound On=1 the sound starts
// on, which is why the first M press in these tests turns it off.
constexpr char kTwoPeople[] = "[Options]\nAutolevel 1=0\nAutolevel 2=0\nShowSplash=0\nSound On=1\n";

// Builds the 35-by-35 rectangle that starts at the square's PieceOrigin. The tests check that the
// selection frame's geometry contains it, and compare the pixels grabbed around it with the drawn
// picture.
QRect CellOf(TPoint square) {
    const TPoint origin = PieceOrigin(square);
    return {origin.X, origin.Y, 35, 35};
}

} // namespace

// QtTest runs each private slot as one test, calling init before and cleanup after it. The object
// and its fields last across all tests, so every test builds its own window through MakeForm.
class FormKeyboardTest : public QObject {
    Q_OBJECT

private:
    // A fresh settings folder for each test. The window is made over it, so it has to outlive the
    // window.
    std::unique_ptr<TSettingsFolder> Folder;
    std::unique_ptr<TFormDrelk> Form;
    // Filled through Spy with each move the window commits; the tests read its count and each
    // entry's Mover and Distance.
    std::vector<Committed> Moves;
    std::unique_ptr<TCommitSpy> Spy;

    // A shown and active window over the settings, the timer stopped so that the test alone
    // moves the game.
    TFormDrelk& MakeForm(const char* settings = kTwoPeople) {
        // Any earlier window is replaced. Moves and Spy go to the helper together so that the spy
        // can record commits into Moves.
        Form = apptest::MakeSpiedForm(*Folder, settings, DRELK_RUNTIME_DIR, Moves, Spy);
        return *Form;
    }

    // A key as the player types it: to whatever has the focus.
    static void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Sends the key the way a player would, to whichever widget has the focus. After a modal
        // box closes there may be none, so the key then goes to the active window instead.
        QWidget* target = QApplication::focusWidget();
        if (target == nullptr) {
            target = QApplication::activeWindow();
        }
        // keyClick sends a press and then a release. Tests that need a press alone, or a repeat,
        // build the event themselves.
        QTest::keyClick(target, key, mods);
    }

private slots:
    // Runs before every test, so no test sees settings or statistics written by another.
    void init() { Folder = std::make_unique<TSettingsFolder>(); }

    void cleanup() {
        // The window is ended before its settings folder is dropped, because the window was made
        // over that folder.
        apptest::EndForm(Form);
        Folder.reset();
    }

    void digitPlaysTheOfferedDistance_data() {
        QTest::addColumn<int>("offer");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("keypad");
        // A played value of 0 means the digit is not among the offered distances. For example, 3
        // against OfferOneTwo must leave the offer standing and commit nothing.
        QTest::addColumn<int>("played"); // 0: nothing
        QTest::newRow("1 of 1-2") << int(OfferOneTwo) << 1 << false << 1;
        QTest::newRow("2 of 1-2") << int(OfferOneTwo) << 2 << false << 2;
        QTest::newRow("3 not in 1-2") << int(OfferOneTwo) << 3 << false << 0;
        QTest::newRow("1 not in 2-3") << int(OfferTwoThree) << 1 << false << 0;
        QTest::newRow("2 of 2-3") << int(OfferTwoThree) << 2 << false << 2;
        QTest::newRow("3 of 2-3, keypad") << int(OfferTwoThree) << 3 << true << 3;
        QTest::newRow("1 of 1 alone") << int(OfferOne) << 1 << false << 1;
        QTest::newRow("2 not in 1 alone") << int(OfferOne) << 2 << false << 0;
    }

    // Qt's digit keys are consecutive, so Key_0 + key gives the key for that digit; with key 3 and
    // keypad set, the key is Key_3 with KeypadModifier. The mover is read before the key so the
    // committed move can be checked against the side that was to move.
    void digitPlaysTheOfferedDistance() {
        QFETCH(int, offer);
        QFETCH(int, key);
        QFETCH(bool, keypad);
        QFETCH(int, played);
        TFormDrelk& form = MakeForm();
        TGameState& state = form.State();
        SetTargets(state, static_cast<uint8_t>(offer));
        const int mover = state.SideToMove;
        Key(static_cast<Qt::Key>(Qt::Key_0 + key), keypad ? Qt::KeypadModifier : Qt::NoModifier);
        if (played == 0) {
            QCOMPARE(Moves.size(), size_t(0));
            // When nothing is played, the first target keeps a non-zero X, which shows the offer
            // is still there to choose from.
            QVERIFY(state.Target[1].X != 0);
        } else {
            QCOMPARE(Moves.size(), size_t(1));
            QCOMPARE(Moves[0].Mover, mover);
            QCOMPARE(Moves[0].Distance, played);
            // A digit that plays commits at once and starts the move playing.
            QVERIFY(state.Playing);
        }
    }

    // Digits held with Ctrl or Alt must play nothing. The plain press that follows is the only one
    // expected to commit.
    void digitsWithAModifierOrHeldDownPlayNothing() {
        TFormDrelk& form = MakeForm();
        SetTargets(form.State(), OfferOneTwo);
        Key(Qt::Key_1, Qt::ControlModifier);
        Key(Qt::Key_2, Qt::AltModifier);
        // A press with no release and no modifier. Ending with one move shows that this press
        // played and that the two modified keys before it did not.
        QTest::sendKeyEvent(QTest::Press, QApplication::focusWidget(), Qt::Key_1, '1',
                            Qt::NoModifier);
        QCOMPARE(Moves.size(), size_t(1));
        // The key's repeats while it is held do not play the next turn's offer.
        form.State().Playing = false;
        SetTargets(form.State(), OfferOneTwo);
        // The last constructor argument marks this press as a key repeat.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"), true);
        QApplication::sendEvent(QApplication::focusWidget(), &repeat);
        QCOMPARE(Moves.size(), size_t(1));
    }

    // Once a move has been committed and is playing, none of the digit, arrow, Return or Space
    // keys may commit another move or bring up a selection.
    void keysPlayNothingWhileAMovePlays() {
        TFormDrelk& form = MakeForm();
        TGameState& state = form.State();
        SetTargets(state, OfferTwoThree);
        Key(Qt::Key_2);
        QCOMPARE(Moves.size(), size_t(1));
        QVERIFY(state.Playing);
        for (Qt::Key key :
             {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_Right, Qt::Key_Return, Qt::Key_Space}) {
            Key(key);
        }
        QCOMPARE(Moves.size(), size_t(1));
        QCOMPARE(form.KeySelection(), 0);
    }

    void keysPlayNothingWhileTheComputerChooses() {
        TFormDrelk& form = MakeForm();
        TGameState& state = form.State();
        SetTargets(state, OfferOneTwo);
        // With two targets offered, Right brings up the selection on the first target.
        Key(Qt::Key_Right);
        QCOMPARE(form.KeySelection(), 1);
        // The keys arrive while the search lets the event loop run.
        bool choosingSeen = false;
        int selectionSeen = -1;
        // The queued call runs only when the event loop turns. That happens inside the owner's
        // ProcessMessages, while the window reports that the computer is choosing, so the keys
        // arrive in the middle of the choice.
        QTimer::singleShot(0, &form, [&] {
            choosingSeen = form.Choosing();
            Key(Qt::Key_1);
            Key(Qt::Key_Return);
            Key(Qt::Key_Right);
            selectionSeen = form.KeySelection();
        });
        // ProcessMessages has to return true here for the choice to have run its course.
        QVERIFY(OwnerOf(state).ProcessMessages());
        QVERIFY(choosingSeen);
        QCOMPARE(Moves.size(), size_t(0));
        // Nothing is played and the selection does not move while the computer chooses.
        QCOMPARE(selectionSeen, 1);
        // After the choice, the same digit plays, which shows the earlier digit was held back only
        // because the computer was choosing.
        Key(Qt::Key_1);
        QCOMPARE(Moves.size(), size_t(1));
    }

    // On the first Enter, the selection and its frame appear without playing. Left from the first
    // target wraps to the last: with two targets, 1 goes to 2. Space then plays target 2, which
    // for OfferTwoThree is distance 3, and the selection and its frame are cleared.
    void arrowsMoveTheSelectionAndEnterPlaysIt() {
        TFormDrelk& form = MakeForm();
        TGameState& state = form.State();
        SetTargets(state, OfferTwoThree);
        QCOMPARE(form.KeySelection(), 0);
        QVERIFY(!form.KeySelectionFrame->isVisible());
        // The first Enter only shows where it would play.
        Key(Qt::Key_Return);
        QCOMPARE(Moves.size(), size_t(0));
        QCOMPARE(form.KeySelection(), 1);
        QVERIFY(form.KeySelectionFrame->isVisible());
        QVERIFY(form.KeySelectionFrame->geometry().contains(CellOf(state.Target[1])));
        Key(Qt::Key_Right);
        QCOMPARE(form.KeySelection(), 2);
        QVERIFY(form.KeySelectionFrame->geometry().contains(CellOf(state.Target[2])));
        QVERIFY(!form.KeySelectionFrame->geometry().contains(CellOf(state.Target[1])));
        Key(Qt::Key_Left);
        QCOMPARE(form.KeySelection(), 1);
        Key(Qt::Key_Left);
        QCOMPARE(form.KeySelection(), 2);
        Key(Qt::Key_Space);
        QCOMPARE(Moves.size(), size_t(1));
        QCOMPARE(Moves[0].Distance, 3);
        QCOMPARE(form.KeySelection(), 0);
        QVERIFY(!form.KeySelectionFrame->isVisible());
    }

    void theSelectionReturnsWithTheNextOfferAndAClickEndsIt() {
        TFormDrelk& form = MakeForm();
        TGameState& state = form.State();
        SetTargets(state, OfferOneTwo);
        Key(Qt::Key_Right);
        Key(Qt::Key_Right);
        QCOMPARE(form.KeySelection(), 2);
        // A new offer with one target: the selection is on the one there is.
        state.Target[1].X = 0;
        state.Target[2].X = 0;
        form.tmrTickTimerEvent();
        QCOMPARE(form.KeySelection(), 0);
        // A new offer with a single target brings the selection back on the next tick, on target
        // 1. Right then has nowhere else to go, so it stays there.
        SetTargets(state, OfferOne);
        form.tmrTickTimerEvent();
        QCOMPARE(form.KeySelection(), 1);
        Key(Qt::Key_Right);
        QCOMPARE(form.KeySelection(), 1);
        // A press on the board away from the targets goes back to mouse play.
        QTest::mousePress(form.pbxDrelk, Qt::LeftButton, {}, QPoint(300, 300));
        QCOMPARE(form.KeySelection(), 0);
        QCOMPARE(Moves.size(), size_t(0));
    }

    // Tab enters the board at target 1, then moves to target 2, then walks the six buttons in
    // order (Help, About, Reset, SetName, NewGame, Sound) and wraps back to the board. Backtab
    // walks the same ring in reverse, and entering the board from Help lands on its last target.
    void tabWalksTheTargetsThenTheButtons() {
        TFormDrelk& form = MakeForm();
        TGameState& state = form.State();
        SetTargets(state, OfferOneTwo);
        form.setFocus(Qt::OtherFocusReason);
        Key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.pbxDrelk));
        QCOMPARE(form.KeySelection(), 1);
        Key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.pbxDrelk));
        QCOMPARE(form.KeySelection(), 2);
        const std::vector<QWidget*> buttons = {form.cmdHelp,    form.cmdAbout,   form.cmdReset,
                                               form.cmdSetName, form.cmdNewGame, form.cmdSound};
        for (QWidget* b : buttons) {
            Key(Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), b);
            // The board's selection goes with the focus.
            QCOMPARE(form.KeySelection(), 0);
        }
        // Round to the board again, and back out the other way through both targets.
        Key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.pbxDrelk));
        QCOMPARE(form.KeySelection(), 1);
        Key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.cmdSound));
        Key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.cmdNewGame));
        // From NewGame, Tab twice goes Sound and then the board at target 1; Tab twice more goes
        // target 2 and then Help.
        Key(Qt::Key_Tab);
        Key(Qt::Key_Tab);
        QCOMPARE(form.KeySelection(), 1);
        Key(Qt::Key_Tab);
        Key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.cmdHelp));
        // Coming back from below, the board is entered at its last target.
        Key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.pbxDrelk));
        QCOMPARE(form.KeySelection(), 2);
        // Return plays the selected target. The second target of OfferOneTwo is distance 2, and
        // the board keeps the focus after the move.
        Key(Qt::Key_Return);
        QCOMPARE(Moves.size(), size_t(1));
        QCOMPARE(Moves[0].Distance, 2);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.pbxDrelk));
    }

    // The window hands the board the focus when it opens, with nothing shown on it yet.
    void firstTabOnTheFocusedBoardShowsTheSelection() {
        TFormDrelk& form = MakeForm();
        SetTargets(form.State(), OfferOneTwo);
        // When the board receives the focus this way, no selection is shown. The first Tab
        // therefore stays on the board and shows target 1.
        form.pbxDrelk->setFocus(Qt::ActiveWindowFocusReason);
        QCOMPARE(form.KeySelection(), 0);
        Key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.pbxDrelk));
        QCOMPARE(form.KeySelection(), 1);
        // The mouse press clears the selection. Backtab on the board, focused again, then starts
        // from the last target, which is 2.
        QTest::mousePress(form.pbxDrelk, Qt::LeftButton, {}, QPoint(300, 300));
        form.pbxDrelk->setFocus(Qt::ActiveWindowFocusReason);
        Key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(form.KeySelection(), 2);
        // With no offer to choose from, Tab goes on to the buttons.
        form.State().Target[1].X = 0;
        form.State().Target[2].X = 0;
        Key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.cmdHelp));
    }

    void focusedButtonIsPressedBySpaceAndEnter() {
        TFormDrelk& form = MakeForm();
        TGameState& state = form.State();
        form.cmdReset->setFocus(Qt::TabFocusReason);
        // Scores are set to non-zero values so that Reset has something to lose and asks first.
        // The driver answers the question box with Yes.
        SetScores(state, 12, 34);
        // Scores to lose: the press asks first, and the answer Yes clears them.
        TModalDriver driver;
        driver.When<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
        Key(Qt::Key_Space);
        QVERIFY2(driver.Acted, qPrintable(driver.Failure));
        // The question took the focus; the window gets it back as the player's click would.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(state.Score[1], 0);
        QCOMPARE(state.Score[2], 0);
        form.cmdSound->setFocus(Qt::TabFocusReason);
        QVERIFY(form.SoundOn());
        // Return, and keypad Enter after it, each press the focused Sound button. This switches
        // the sound off and then on, and the button's Checked state and Hint follow it.
        Key(Qt::Key_Return);
        QVERIFY(!form.SoundOn());
        QVERIFY(!form.cmdSound->Checked());
        Key(Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(form.SoundOn());
        QCOMPARE(form.cmdSound->Hint(),
                 QStringLiteral("Sound is now on. Click button to turn it off."));
        // Enter on a button presses the button, not the board's selection.
        SetTargets(state, OfferOneTwo);
        // The board selection is made first, to show that Space on the focused button toggles the
        // sound and does not play the selected target.
        Key(Qt::Key_Right);
        QCOMPARE(form.KeySelection(), 1);
        form.cmdSound->setFocus(Qt::TabFocusReason);
        Key(Qt::Key_Space);
        QVERIFY(!form.SoundOn());
        QCOMPARE(Moves.size(), size_t(0));
    }

    void commandKeysPressTheirButtons() {
        TFormDrelk& form = MakeForm();
        TGameState& state = form.State();
        // M switches the sound, as its button does.
        Key(Qt::Key_M);
        QVERIFY(!form.SoundOn());
        QVERIFY(!form.cmdSound->Checked());
        Key(Qt::Key_M);
        QVERIFY(form.SoundOn());
        // F2 and Ctrl+N abandon the game for a new one.
        for (const auto& [key, mods] :
             {std::pair{Qt::Key_F2, Qt::KeyboardModifiers{}},
              std::pair{Qt::Key_N, Qt::KeyboardModifiers{Qt::ControlModifier}}}) {
            // Each round commits a move first, so that the new game has to abandon a game in
            // progress. Afterwards, the side to move is the starter read before the key, and the
            // two pieces are back on (1,1) and (8,1).
            SetTargets(state, OfferOneTwo);
            Key(Qt::Key_1);
            QVERIFY(state.Playing);
            const int starter = state.NextStarter;
            Key(key, mods);
            QVERIFY(!state.Playing);
            QCOMPARE(int(state.SideToMove), starter);
            QCOMPARE(state.Pos[1], (TPoint{1, 1}));
            QCOMPARE(state.Pos[2], (TPoint{8, 1}));
        }
        // N alone is no command.
        SetTargets(state, OfferOneTwo);
        Key(Qt::Key_1);
        // N without Ctrl is not a command. The move committed just before is still playing.
        Key(Qt::Key_N);
        QVERIFY(state.Playing);
        // A command key held down runs its command once, at the press.
        QKeyEvent held(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(QApplication::focusWidget(), &held);
        QVERIFY(state.Playing);
    }

    void buttonsShowTheirKeysInTheirTooltips() {
        TFormDrelk& form = MakeForm();
        // Each tooltip is the button's hint, followed in parentheses by the key that presses it.
        // About and Reset have no key, so their tooltips are the hint alone.
        const std::pair<TKivButtonWidget*, const char*> tips[] = {
            {form.cmdNewGame, "Abandon this game, start a new one (F2, Ctrl+N)"},
            {form.cmdHelp, "Explain the rules (F1)"},
            {form.cmdSetName, "Set player names and auto-play mode (Ctrl+P)"},
            {form.cmdSound, "Sound is now on. Click button to turn it off. (M)"},
            // No key presses these two.
            {form.cmdAbout, "Display the About window"},
            {form.cmdReset, "Reset scores to 0"},
        };
        for (const auto& [button, tip] : tips) {
            QCOMPARE(button->toolTip(), QString::fromUtf8(tip));
        }
        // The hint itself, which assistive tools read, has no keys in it.
        QCOMPARE(form.cmdNewGame->Hint(), QStringLiteral("Abandon this game, start a new one"));
        // Switching the sound rewrites the Sound button's tooltip to the off text, and the key is
        // still appended.
        Key(Qt::Key_M);
        QCOMPARE(form.cmdSound->toolTip(),
                 QStringLiteral("Sound is now off. Click button to turn it on. (M)"));
    }

    // The key and its modifiers are stored as ints for the data table. Each row also names the
    // class of the dialog the key is expected to open.
    void dialogKeysOpenAndEscapeCloses_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("F1 rules") << int(Qt::Key_F1) << 0 << QStringLiteral("TDlgHelp");
        QTest::newRow("Ctrl+P players")
            << int(Qt::Key_P) << int(Qt::ControlModifier) << QStringLiteral("TDlgPlayers");
    }

    void dialogKeysOpenAndEscapeCloses() {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QString, dialog);
        TFormDrelk& form = MakeForm();
        const QString names = form.PlayerName(1) + form.PlayerName(2);
        QString seen;
        TModalDriver driver;
        // The driver records the class name of the dialog that opened and presses Escape in it.
        // The key goes to the dialog's focused widget, or to the dialog itself if nothing inside
        // has the focus.
        driver.When<QDialog>([&](QDialog* d) {
            seen = QString::fromLatin1(d->metaObject()->className());
            QTest::keyClick(d->focusWidget() != nullptr ? d->focusWidget() : d, Qt::Key_Escape);
        });
        Key(static_cast<Qt::Key>(key), Qt::KeyboardModifiers(mods));
        // The wait allows up to 5000 ms for the dialog to open and be handled.
        QTRY_VERIFY_WITH_TIMEOUT(driver.Acted, 5000);
        QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
        QCOMPARE(seen, dialog);
        // Escape closes the dialog without applying anything, so the player names are the same as
        // before the key.
        QCOMPARE(form.PlayerName(1) + form.PlayerName(2), names);
        // After the dialog closes, either the main window is active again or no modal widget is
        // left open.
        QVERIFY(form.isActiveWindow() || QApplication::activeModalWidget() == nullptr);
    }

    void ctrlQClosesTheWindowAndTheSettingsAreSaved() {
        TFormDrelk& form = MakeForm();
        // Turning the sound off gives the saved settings a value that differs from the settings
        // the window started with.
        Key(Qt::Key_M);
        QVERIFY(!form.SoundOn());
        // Q alone must not close the window; only Ctrl+Q does.
        Key(Qt::Key_Q);
        QVERIFY(form.isVisible());
        Key(Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!form.isVisible());
        // The window is destroyed before the settings file is read. The test then expects the
        // file's Sound On value to be "0".
        Form.reset();
        QCOMPARE(
            QString::fromStdString(IniReadString("Options", "Sound On", "", SettingsFileName())),
            QStringLiteral("0"));
    }

    void focusRingShowsOnlyWithTheFocus() {
        TFormDrelk& form = MakeForm();
        // The focus is put on the board, so the About button is grabbed without a ring to give the
        // plain picture.
        form.pbxDrelk->setFocus(Qt::OtherFocusReason);
        const QImage plain = form.cmdAbout->grab().toImage();
        // A click gives a button no focus, so the mouse never shows the ring; it takes the
        // focus away from a button that had it.
        form.cmdAbout->setFocus(Qt::TabFocusReason);
        // A mouse click on Reset leaves the focus on the form itself, not on the button. About
        // loses the focus it had, and with it the ring.
        QTest::mouseClick(form.cmdReset, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&form));
        QCOMPARE(form.cmdAbout->grab().toImage(), plain);
        form.cmdAbout->setFocus(Qt::TabFocusReason);
        const QImage ringed = form.cmdAbout->grab().toImage();
        QCOMPARE(ringed.size(), plain.size());
        QVERIFY(ringed != plain);
        // The ring stays inside the button's edge and leaves its middle as it was.
        const QRect middle = plain.rect().adjusted(10, 10, -10, -10);
        QCOMPARE(ringed.copy(middle), plain.copy(middle));
        // The pixel 4 pixels in from the left edge, at half the height, must have the ring's
        // colour.
        QCOMPARE(ringed.pixelColor(4, ringed.height() / 2), QColor(245, 199, 51));
        form.pbxDrelk->setFocus(Qt::TabFocusReason);
        QCOMPARE(form.cmdAbout->grab().toImage(), plain);
    }

    // Until a key is used the window shows the board picture and nothing over it.
    void withoutKeysTheWindowShowsTheBoardAsDrawn() {
        TFormDrelk& form = MakeForm();
        SetTargets(form.State(), OfferOneTwo);
        // The board is refreshed so that the drawn device image matches the current offer before
        // any regions are compared.
        form.View()->RefreshBoard();
        // The target's cell is widened by 3 pixels on each side so that the comparison also covers
        // a frame drawn just outside the cell.
        const QRect cell = CellOf(form.State().Target[1]).adjusted(-3, -3, 3, 3);
        const QRect status(52, 405, 387, 25);
        const QRect panel(218, 40, 225, 56);
        const auto shown = [&](const QRect& r) { return form.BoardArea->grab(r).toImage(); };
        const auto drawn = [&](const QRect& r) {
            // The drawn picture is converted to the grabbed picture's pixel format, so that QImage
            // comparison sees the same format on both sides and the test compares only what is
            // shown.
            return form.DeviceImage().copy(r).convertToFormat(shown(r).format());
        };
        for (const QRect& r : {cell, status, panel}) {
            QCOMPARE(shown(r), drawn(r));
        }
        // Right brings up the selection, so the cell on screen differs from the board picture. A
        // press away from the targets clears it, and the cell shows the board as drawn again.
        Key(Qt::Key_Right);
        QVERIFY(shown(cell) != drawn(cell));
        QTest::mousePress(form.pbxDrelk, Qt::LeftButton, {}, QPoint(300, 300));
        QCOMPARE(shown(cell), drawn(cell));
    }
};

// Generates the program's main, which makes the application object and runs every private slot of
// the test class.
QTEST_MAIN(FormKeyboardTest)
#include "form_keyboard_test.moc"
