// Tests of what the game window adds to explain itself: the last move's trace and its setting,
// the pace setting, the points a game's end gave, the New Game button's invitation and Enter,
// and the hint that explains a computer's level.
#include "app/board_words.h"
#include "app/form_drelk.h"
#include "app/kiv_button_widget.h"
#include "app/view/board_view.h"
#include "app_test_support.h"
#include "foundation/paths.h"
#include "game/board.h"
#include "game/moves.h"
#include "game/turn_flow.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QtTest>

#include <memory>
#include <vector>

using apptest::Committed;
using apptest::TCommitSpy;
using apptest::TSettingsFolder;

namespace {

constexpr char kTwoPeople[] = "[Options]\nAutolevel 1=0\nAutolevel 2=0\nShowSplash=0\n";
constexpr char kTwoPeopleInstant[] =
    "[Options]\nAutolevel 1=0\nAutolevel 2=0\nShowSplash=0\nPace=2\n";

// The square at a place 0..55 of player 1's path: down the odd lanes, up the even ones.
TPoint AtIndex(int index) {
    // Worked example: index 0 gives lane 1, step 0, an odd lane, so {1, 1}; index 7 gives lane 2,
    // step 0, an even lane, so {2, 7}; index 55 gives lane 8, step 6, so {8, 1}, the square player
    // 2 starts a new game on.
    const int lane = index / 7 + 1;
    const int step = index % 7;
    return {lane, lane % 2 == 1 ? step + 1 : 7 - step};
}

} // namespace

// Each test gets a fresh settings folder from init, and cleanup ends the form before dropping the
// folder. Through the spy, every committed move lands in Moves, so tests count moves without
// reading the board.
class FormGuidanceTest : public QObject {
    Q_OBJECT

private:
    // Each test gets a new temporary settings folder, which MakeForm writes its settings text
    // into.
    std::unique_ptr<TSettingsFolder> Folder;
    std::unique_ptr<TFormDrelk> Form;
    // Filled by Spy as moves are committed; tests compare its size before and after key presses.
    std::vector<Committed> Moves;
    std::unique_ptr<TCommitSpy> Spy;

    // A shown window over the settings, the timer stopped so that the test alone moves the game.
    TFormDrelk& MakeForm(const char* settings = kTwoPeopleInstant) {
        // Moves and Spy are passed in so that moves committed by the new form are recorded in this
        // test's Moves.
        Form = apptest::MakeSpiedForm(*Folder, settings, DRELK_RUNTIME_DIR, Moves, Spy);
        return *Form;
    }

    static void Key(Qt::Key key) {
        // The key goes to the focused widget, or to the active window if nothing has focus, as a
        // real key press would.
        QWidget* target = QApplication::focusWidget();
        if (target == nullptr) {
            target = QApplication::activeWindow();
        }
        QTest::keyClick(target, key);
    }

    // Each call stands for one timer tick, so n ticks are n * TickMilliseconds of game time, which
    // the gain test uses to count seconds.
    static void Ticks(TFormDrelk& form, int n) {
        for (int i = 0; i < n; ++i) {
            form.tmrTickTimerEvent();
        }
    }

    // Places the pieces and starts the turn of `mover` there.
    static void TurnAt(TFormDrelk& form, TPoint pos1, TPoint pos2, int mover) {
        TGameState& state = form.State();
        state.Pos[1] = pos1;
        state.Pos[2] = pos2;
        state.SideToMove = static_cast<uint8_t>(mover);
        // The pieces were moved behind the view's back, so every square is marked for redrawing.
        form.View()->MarkAllSquaresDirty();
        // Called after the positions are set, so the turn's targets come from the new squares.
        // With the pieces side by side, as in the draw test, the game ends here and SideToMove
        // becomes 0.
        StartTurn(state);
    }

    // Player 1 wins with a move from two squares before the goal; the playback (Instant) ends.
    void WinForPlayerOne(TFormDrelk& form) {
        TGameState& state = form.State();
        // Each attempt restarts the turn until one of the two offered targets is the goal. Target
        // k lies at distance TargetDistance + k - 1: if TargetDistance is 2, Target[1] is two
        // squares on, at LastPathIndex. The game's end sets SideToMove to 0, which stops the loop.
        for (int attempt = 0; attempt < 50 && state.SideToMove != 0; ++attempt) {
            TurnAt(form, AtIndex(LastPathIndex - 2), {3, 4}, 1);
            for (int k = 1; k <= 2; ++k) {
                if (state.Target[k] == AtIndex(LastPathIndex)) {
                    CommitMove(state, state.TargetDistance + k - 1);
                    break;
                }
            }
        }
        QCOMPARE(state.SideToMove, uint8_t(0));
        // Under the Instant pace a single tick ends the winning move's playback.
        form.tmrTickTimerEvent();
        QVERIFY(!state.Playing);
    }

private slots:
    void init() { Folder = std::make_unique<TSettingsFolder>(); }

    void cleanup() {
        apptest::EndForm(Form);
        Folder.reset();
    }

    void traceAppearsWhenThePlaybackEndsAndGoesWhenTheNextMoveStarts() {
        TFormDrelk& form = MakeForm();
        TGameState& state = form.State();
        const int first = state.SideToMove;
        const TPoint start = state.Pos[first];
        QVERIFY(form.View()->Trace().Empty());
        // Key 2 plays a move for the player to move.
        Key(Qt::Key_2);
        QCOMPARE(Moves.size(), size_t(1));
        // Nothing is traced while the move is played.
        QVERIFY(form.View()->Trace().Empty());
        // With the Instant pace one tick ends the playback, and only then is the trace drawn.
        form.tmrTickTimerEvent();
        QVERIFY(!state.Playing);
        const TMoveTrace trace = form.View()->Trace();
        QVERIFY(!trace.Empty());
        QCOMPARE(trace.Squares.front(), start);
        QCOMPARE(trace.Squares.back(), state.Pos[first]);
        // The start square and at least two more squares.
        QVERIFY(trace.Squares.size() >= 3); // two steps, and any valve's hops

        // The other player's move starts: the trace of the first is gone at once, and the
        // second's appears when its playback ends.
        const int second = state.SideToMove;
        QVERIFY(second != first);
        const TPoint secondStart = state.Pos[second];
        Key(Qt::Key_2);
        QCOMPARE(Moves.size(), size_t(2));
        QVERIFY(form.View()->Trace().Empty());
        form.tmrTickTimerEvent();
        QCOMPARE(form.View()->Trace().Squares.front(), secondStart);
        QCOMPARE(form.View()->Trace().Squares.back(), state.Pos[second]);

        // A new game starts without a trace.
        form.cmdNewGame->Press();
        QVERIFY(form.View()->Trace().Empty());
    }

    void settingsOfTheTraceAndThePace_data() {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("pace");
        // Missing or unreadable values fall back to the defaults: the trace shown and the Normal
        // pace, as the nonsense rows show.
        QTest::newRow("neither key") << QByteArray() << true << int(TPace::Normal);
        QTest::newRow("trace off") << QByteArray("ShowLastMove=0\n") << false << int(TPace::Normal);
        QTest::newRow("trace on") << QByteArray("ShowLastMove=1\n") << true << int(TPace::Normal);
        QTest::newRow("trace nonsense")
            << QByteArray("ShowLastMove=yes\n") << true << int(TPace::Normal);
        QTest::newRow("fast") << QByteArray("Pace=1\n") << true << int(TPace::Fast);
        QTest::newRow("instant") << QByteArray("Pace=2\n") << true << int(TPace::Instant);
        QTest::newRow("pace nonsense") << QByteArray("Pace=9\n") << true << int(TPace::Normal);
    }

    void settingsOfTheTraceAndThePace() {
        QFETCH(QByteArray, extra);
        QFETCH(bool, shown);
        QFETCH(int, pace);
        // The extra key is appended after kTwoPeople's keys, so it falls under the same [Options]
        // section.
        const QByteArray text = QByteArray(kTwoPeople) + extra;
        TFormDrelk& form = MakeForm(text.constData());
        QCOMPARE(form.ShowLastMove(), shown);
        QCOMPARE(form.View()->TraceShown(), shown);
        // The pace is checked both on the form and in the game state it drives.
        QCOMPARE(int(form.Pace()), pace);
        QCOMPARE(int(form.State().Pace), pace);
    }

    void aFileWithoutTheKeysKeepsThemOutUntilTheyChange() {
        {
            MakeForm(kTwoPeople);
            apptest::EndForm(Form);
        }
        const QByteArray untouched = apptest::FileBytes(Folder->SettingsFile());
        QVERIFY(!untouched.contains("ShowLastMove"));
        QVERIFY(!untouched.contains("Pace"));

        TFormDrelk& form = MakeForm(kTwoPeople);
        QMenu* menu = form.ViewMenu();
        QAction* trace = menu->findChild<QAction*>(QStringLiteral("actShowLastMove"));
        // The trace action is looked up in the View menu, the pace action among all of the form's
        // children.
        QAction* fast = form.findChild<QAction*>(QStringLiteral("actPaceFast"));
        QVERIFY(trace != nullptr && fast != nullptr);
        QVERIFY(trace->isChecked());
        // Triggering the checked trace action turns the trace off.
        trace->trigger();
        fast->trigger();
        QVERIFY(!form.ShowLastMove());
        QVERIFY(!form.View()->TraceShown());
        QCOMPARE(form.Pace(), TPace::Fast);
        // Ending the form writes the changed values, which are then read back from the file.
        apptest::EndForm(Form);
        const QByteArray saved = apptest::FileBytes(Folder->SettingsFile());
        QVERIFY(saved.contains("ShowLastMove=0"));
        QVERIFY(saved.contains("Pace=1"));
        // A form opened from the saved text must keep both changes.
        TFormDrelk& again = MakeForm(saved.constData());
        QVERIFY(!again.ShowLastMove());
        QCOMPARE(again.Pace(), TPace::Fast);
    }

    void theWinnersPointsStandBesideTheScoreForAFewSeconds() {
        TFormDrelk& form = MakeForm();
        TGameState& state = form.State();
        // Player 1's score starts at 40, so the gain is measured from 40; player 2's 70 must stay
        // untouched.
        SetScores(state, 40, 70);
        Ticks(form, 1);
        WinForPlayerOne(form);
        QCOMPARE(form.View()->GainPlayer(), 1);
        QCOMPARE(int(form.View()->GainPoints()), state.Score[1] - 40);
        QVERIFY(form.View()->GainPoints() >= 100);
        QCOMPARE(form.View()->GainText(1),
                 u" +" + QString::number(state.Score[1] - 40).toStdU16String());
        QVERIFY(form.View()->GainText(2).empty());
        QCOMPARE(state.Score[2], uint16_t(70));
        // Still there after three seconds, gone after five.
        Ticks(form, 3000 / TickMilliseconds);
        QCOMPARE(form.View()->GainPlayer(), 1);
        Ticks(form, 2000 / TickMilliseconds);
        QCOMPARE(form.View()->GainPlayer(), 0);
        QVERIFY(form.View()->GainText(1).empty());
    }

    void aDrawsBonusStandsBesideThePlayerWhoGotIt_data() {
        QTest::addColumn<int>("index1"); // player 2 stands one square further on
        QTest::addColumn<int>("mover");
        QTest::addColumn<int>("gainer");
        // In each row the pieces stand on neighbouring squares, the game ends as the turn starts,
        // and only the gainer gets points.
        QTest::newRow("player 1 travelled farther") << 40 << 2 << 1;
        QTest::newRow("player 2 travelled farther") << 10 << 1 << 2;
        QTest::newRow("player 2 farther, player 2 to move") << 12 << 2 << 2;
    }

    void aDrawsBonusStandsBesideThePlayerWhoGotIt() {
        QFETCH(int, index1);
        QFETCH(int, mover);
        QFETCH(int, gainer);
        TFormDrelk& form = MakeForm();
        TGameState& state = form.State();
        Ticks(form, 1);
        TurnAt(form, AtIndex(index1), AtIndex(index1 + 1), mover);
        QCOMPARE(state.SideToMove, uint8_t(0));
        QCOMPARE(form.View()->GainPlayer(), gainer);
        QCOMPARE(form.View()->GainPoints(), state.Score[gainer]);
        QVERIFY(state.Score[gainer] > 0);
        QCOMPARE(state.Score[3 - gainer], uint16_t(0));
        // Both scores start at zero here, so the bonus equals the gainer's whole score.
        QCOMPARE(form.View()->LastBonus, state.Score[gainer]);
    }

    void aResetTakesThePointsAway() {
        TFormDrelk& form = MakeForm();
        WinForPlayerOne(form);
        QCOMPARE(form.View()->GainPlayer(), 1);
        ResetScores(form.State());
        // One tick is needed before the view drops the gain after the scores are reset.
        Ticks(form, 1);
        QCOMPARE(form.View()->GainPlayer(), 0);
    }

    void newGamePulsesOnlyAfterAGameEndsUntilPressed() {
        TFormDrelk& form = MakeForm();
        // The look of the button with no invitation, compared pixel by pixel below.
        const QImage plain = form.cmdNewGame->grab().toImage();
        // During a game: never.
        for (int i = 0; i < 40; ++i) {
            form.tmrTickTimerEvent();
            QVERIFY(!form.NewGameHighlighted());
            QVERIFY(!form.InvitesNewGame());
        }
        WinForPlayerOne(form);
        QVERIFY(form.InvitesNewGame());
        // It changes its look every so often, not on every tick.
        std::vector<int> changes;
        bool lit = form.NewGameHighlighted();
        // The test records each tick on which the highlight changes; consecutive changes must lie
        // at least 10 ticks apart.
        for (int i = 1; i <= 40; ++i) {
            form.tmrTickTimerEvent();
            if (form.NewGameHighlighted() != lit) {
                lit = form.NewGameHighlighted();
                changes.push_back(i);
                const QImage now = form.cmdNewGame->grab().toImage();
                // The button looks plain exactly when it is not lit.
                QCOMPARE(now == plain, !lit);
            }
        }
        QVERIFY(changes.size() >= 2);
        for (size_t i = 1; i < changes.size(); ++i) {
            QVERIFY(changes[i] - changes[i - 1] >= 10);
        }
        // Hidden, it holds still.
        form.hide();
        // While the window is hidden, ticks do not change the highlight.
        const bool held = form.NewGameHighlighted();
        Ticks(form, 30);
        QCOMPARE(form.NewGameHighlighted(), held);
        form.show();
        // The window is waited for until it is drawn again, so the later grab shows the real
        // button.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Pressed: the next game starts and the button is plain again.
        form.cmdNewGame->Press();
        form.tmrTickTimerEvent();
        QVERIFY(!form.InvitesNewGame());
        QVERIFY(!form.NewGameHighlighted());
        QCOMPARE(form.cmdNewGame->grab().toImage(), plain);
    }

    void enterStartsTheNextGameOnlyAtAGamesEnd() {
        TFormDrelk& form = MakeForm();
        TGameState& state = form.State();
        TurnAt(form, AtIndex(20), AtIndex(40), 1);
        // During a turn Enter is the keyboard selection's: first it shows, then it plays.
        Key(Qt::Key_Return);
        QCOMPARE(Moves.size(), size_t(0));
        QCOMPARE(state.Pos[1], AtIndex(20));
        QCOMPARE(state.SideToMove, uint8_t(1));
        Key(Qt::Key_Return);
        QCOMPARE(Moves.size(), size_t(1));
        form.tmrTickTimerEvent();
        QVERIFY(state.SideToMove != 0);

        WinForPlayerOne(form);
        const size_t moves = Moves.size();
        // After the game's end Enter starts a new game: the pieces go back to {1, 1} and {8, 1},
        // and no move is committed.
        Key(Qt::Key_Return);
        QVERIFY(state.SideToMove != 0);
        QCOMPARE(state.Pos[1], (TPoint{1, 1}));
        QCOMPARE(state.Pos[2], (TPoint{8, 1}));
        QCOMPARE(Moves.size(), moves);
        QVERIFY(!form.InvitesNewGame());
    }

    void theLevelAfterANameIsExplained_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("hint");
        QTest::newRow("person") << 0 << QStringLiteral("a person");
        QTest::newRow("level 1") << 1 << QStringLiteral("computer, level 1");
        QTest::newRow("level 10") << 10 << QStringLiteral("computer, level 10");
        // PerfectLevel is named in words, not by its number.
        QTest::newRow("perfect") << int(PerfectLevel) << QStringLiteral("computer, perfect");
    }

    void theLevelAfterANameIsExplained() {
        QFETCH(int, level);
        QFETCH(QString, hint);
        // LevelWords is checked directly, then through the score hint built from a player's name.
        QCOMPARE(LevelWords(static_cast<uint8_t>(level)), hint);
        TFormDrelk& form = MakeForm(kTwoPeople);
        // After the change player 2 has the row's level, and player 1 is still described as a
        // person.
        ChangeLevels(form.State(), 0, static_cast<uint8_t>(level));
        QCOMPARE(form.ScoreHint(2), form.PlayerName(2) + QStringLiteral(": ") + hint);
        QCOMPARE(form.ScoreHint(1), form.PlayerName(1) + QStringLiteral(": a person"));
    }
};

// QTEST_MAIN supplies main, which runs every private slot; the moc include is needed because
// Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(FormGuidanceTest)
#include "form_guidance_test.moc"
