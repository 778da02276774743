// Tests of the window's network play: the dialog's code shown and checked, the window hosting and
// joining a game against a computer in this program on the loopback, the status line while the
// connection is lost and the game resumed, the fair game without hints, and a game left early.
#include "app/dlg_network.h"
#include "app/form_drelk.h"
#include "app/net_game.h"
#include "app/view/board_view.h"
#include "app_test_support.h"
#include "game/abandoned_games.h"
#include "game/moves.h"
#include "game/turn_flow.h"
#include "net/net_session.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using apptest::TModalDriver;
using apptest::TSettingsFolder;

namespace {

// Only player 1 is named here. The hosting test expects player 2 back as "Player 2" once the
// network game gives the window its own players again.
constexpr char kSettings[] = "[Options]\nPlayerName 1=Hana\nAutolevel 1=0\nAutolevel 2=0\n"
                             "ShowSplash=0\nSound On=0\n";

// Limits that let a test see a lost connection come back within a second or two.
TNetLimits QuickLimits() {
    // The tests wait 5 seconds for "Connection lost" to show and 10 seconds for a lost game to
    // end. These limits are set so that both happen well inside those waits.
    TNetLimits limits;
    limits.PingMs = 200;
    limits.IdleMs = 1000;
    limits.ReconnectMs = 3000;
    limits.RetryMs = 100;
    return limits;
}

// The other copy, a computer in this program: ticked as fast as its game allows.
class TPeer : public TGameOwner {
public:
    // The session takes the channel, and this peer is its owner, so TickCount below is the clock
    // the session reads. Each 1 ms timeout runs a burst of at most 64 ticks. Each tick adds
    // TickMilliseconds to Now, so the peer's game moves far faster than the wall clock. A burst
    // stops early once the session has ended or is waiting on the other copy.
    explicit TPeer(std::unique_ptr<TNetChannel> channel) {
        Session = std::make_unique<TNetSession>(std::move(channel), this);
        SetPace(Session->State(), TPace::Instant);
        QObject::connect(&Ticker, &QTimer::timeout, [this] {
            for (int i = 0; i < 64 && !Session->Ended() && !Session->WaitingForPeer(); ++i) {
                Now += TickMilliseconds;
                Session->Tick();
            }
        });
        Ticker.start(1);
    }
    // Builds a peer from the code the window shows and joins as "Robo" at `level`. A code that
    // does not decode calls qFatal, which stops the whole test run rather than one case.
    static std::unique_ptr<TPeer> Joining(const QString& code, uint8_t level,
                                          const TNetLimits& limits = QuickLimits()) {
        const auto invitation = DecodeInvitation(code.toStdString());
        if (!invitation) {
            qFatal("not a code");
        }
        return std::make_unique<TPeer>(
            TNetChannel::Join(*invitation, {QStringLiteral("Robo"), level}, limits));
    }
    // Returns Now without moving it. Only the Ticker's bursts advance this peer's time, unlike
    // TBareSeat, whose clock moves on every call.
    uint32_t TickCount() override { return Now; }

    std::unique_ptr<TNetSession> Session;
    QTimer Ticker;
    uint32_t Now = 100000;
};

// Runs the event loop until `done` holds or `ms` pass.
bool RunUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) {
            return false;
        }
        QTest::qWait(2);
    }
    return true;
}

// Two copies agree when they recorded the same games in the same order. Only colours, valves,
// offers and choices are compared, game by game.
bool SameGames(const std::vector<TPlayedGame>& a, const std::vector<TPlayedGame>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].Colours != b[i].Colours || a[i].Valves != b[i].Valves ||
            a[i].Offers != b[i].Offers || a[i].Choices != b[i].Choices) {
            return false;
        }
    }
    return true;
}

// A seat without a window: a game state, a clock that moves a tick a call, and what the status
// line was told.
class TBareSeat : public TNetGameSeat, public TGameOwner {
public:
    // Hands TNetGame the bare game state in place of a window's.
    TGameState& SeatState() override { return State; }
    TGameOwner& SeatDisplay() override { return *this; }
    // TNetGame calls this once both sides are known. The names are kept so the test can check who
    // sat where. The pace is set to instant here, as TPeer does for its own state.
    void SeatTaken(const QString& hostName, const QString& guestName) override {
        Names = {hostName, guestName};
        SetPace(State, TPace::Instant);
    }
    void SeatStatus(const QString& text) override { Statuses.push_back(text); }
    // Every call moves the clock on by one tick. Time for this seat passes each time the game asks
    // for it.
    uint32_t TickCount() override { return Now += TickMilliseconds; }

    TGameState State;
    QStringList Names;
    QStringList Statuses;
    uint32_t Now = 100000;
};

// The view keeps its last status text as UTF-16. This turns it into a QString so tests can compare
// it with literals.
QString StatusLine(TFormDrelk& form) {
    return QString::fromStdU16String(form.View()->LastText);
}

} // namespace

class NetGameTest : public QObject {
    Q_OBJECT
private:
    // Whatever the machine runs, no dialog here sees an Avahi daemon.
    apptest::TNoSystemBus NoBus;
    // Holds the settings the form is built from; cleanup releases it only after the form has
    // ended.
    std::unique_ptr<TSettingsFolder> Folder;
    std::unique_ptr<TFormDrelk> Form;
    std::unique_ptr<TPeer> Peer;
    // Stands in for the window's own stopped timer, so the form's game runs at the test's pace.
    QTimer WindowClock;

    // The connection's context is the form itself, so Qt drops it when that form is destroyed.
    // This matters in the test that builds a second form after ending the first. The null check
    // covers a timeout arriving while Form has already been reset.
    TFormDrelk& MakeForm() {
        Form = apptest::MakeStillForm(*Folder, kSettings, DRELK_RUNTIME_DIR);
        apptest::ShowActive(*Form, false);
        Form->SetPace(TPace::Instant);
        // The window's own timer is stopped; the test's runs it as fast as it can go.
        connect(&WindowClock, &QTimer::timeout, Form.get(), [this] {
            if (Form != nullptr) {
                Form->tmrTickTimerEvent();
            }
        });
        WindowClock.start(1);
        return *Form;
    }

    // Opens the dialog from the command and lets `act` work it; the dialog must close.
    void InDialog(const std::function<void(TDlgNetwork*)>& act) {
        // The driver waits up to 20 seconds for the modal dialog to appear, then runs `act` on it.
        // A failed QVERIFY inside `act` returns only from the lambda, but QtTest still records the
        // failure.
        TModalDriver driver;
        driver.When<TDlgNetwork>(act, 20000);
        Form->PlayOverNetwork();
        QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
    }

    // The window hosts; a computer in this program joins with the code the dialog shows.
    void HostAgainstPeer(bool hintsAllowed = true, uint8_t peerLevel = 2) {
        InDialog([&](TDlgNetwork* dialog) {
            dialog->chkHints->setChecked(hintsAllowed);
            dialog->cbxStarter->setCurrentIndex(1); // the host starts
            dialog->cmdHost->click();
            const QString code = dialog->txtCodeShown->toPlainText();
            QVERIFY(DecodeInvitation(code.toStdString()).has_value());
            Peer = TPeer::Joining(code, peerLevel);
            QVERIFY(RunUntil([dialog] { return !dialog->isVisible(); }, 15000));
        });
    }

    // Plays the window's side by keys, Right then Enter, until `done` holds.
    bool PlayByKeysUntil(const std::function<bool()>& done, int ms) {
        // On each poll, it presses Right then Return only when it is side 1's turn. That means no
        // move is being played, a target square exists, and the game is not waiting on the other
        // copy. Keys sent at any other moment could be taken as input the game is not asking for.
        // `done` is checked after the keys.
        return RunUntil(
            [&] {
                TGameState& state = Form->State();
                if (state.SideToMove == 1 && !state.Playing && !IsNoSquare(state.Target[1]) &&
                    !Form->NetworkGame()->OtherSideToMove()) {
                    QTest::keyClick(Form.get(), Qt::Key_Right);
                    QTest::keyClick(Form.get(), Qt::Key_Return);
                }
                return done();
            },
            ms);
    }

private slots:
    // Each test gets a fresh settings folder.
    void init() {
        Folder = std::make_unique<TSettingsFolder>();
        // The code names the loopback: the tests reach nothing beyond this machine.
        qputenv("DRELK_NET_ADDRESS", "127.0.0.1");
    }

    // The clock is stopped and disconnected first, so no tick reaches a form being torn down. The
    // folder goes last because the form was built from the settings in it.
    void cleanup() {
        WindowClock.stop();
        WindowClock.disconnect();
        Peer.reset();
        apptest::EndForm(Form);
        Folder.reset();
    }

    // Copy stays disabled until there is a code to copy.
    void TheHostSeesACodeToCopyThatNamesItsAddress() {
        MakeForm();
        InDialog([&](TDlgNetwork* dialog) {
            QVERIFY(!dialog->cmdCopy->isEnabled());
            dialog->cmdHost->click();
            const QString code = dialog->txtCodeShown->toPlainText();
            const auto invitation = DecodeInvitation(code.toStdString());
            QVERIFY(invitation.has_value());
            QCOMPARE(AddressText(*invitation).section(QLatin1Char(':'), 0, 0),
                     QStringLiteral("127.0.0.1"));
            // Port 0 would mean no port was bound.
            QVERIFY(invitation->Port != 0);
            dialog->cmdCopy->click();
            QCOMPARE(QApplication::clipboard()->text(), code);
            // The terms of the invitation out cannot change, nor a second game begin.
            QVERIFY(!dialog->chkHints->isEnabled());
            QVERIFY(!dialog->tabs->isTabEnabled(1));
            // The game waits for a guest from the moment the code is shown.
            QVERIFY(Form->NetworkGame()->Waiting());
            dialog->cmdClose->click();
        });
        // Nobody is let in once the dialog is closed.
        QVERIFY(Form->NetworkGame() == nullptr);
    }

    void AMalformedCodeIsExplainedAndAWrongOneRefused() {
        MakeForm();
        // A host with its own code, which the tests then spoil.
        QString error;
        // Port 0 lets the system pick a free port; the code carries the one it picked.
        auto channel = TNetChannel::Host(QHostAddress(QHostAddress::LocalHost), 0, {}, {"Host", 2},
                                         QuickLimits(), &error);
        QVERIFY2(channel != nullptr, qPrintable(error));
        TPeer host(std::move(channel));
        TInvitation wrong = host.Session->Channel().Invitation();
        // Flipping one bit of the secret keeps the code well formed, so it passes every check the
        // dialog can make by itself. Only the host can refuse it.
        wrong.Secret[3] ^= 0x40;
        InDialog([&](TDlgNetwork* dialog) {
            dialog->tabs->setCurrentIndex(1);
            struct Case {
                QString Typed;
                const char* Says;
            } cases[] = {
                {QStringLiteral("   "), "Type or paste the invitation code"},
                {QStringLiteral("DRELK-ABCD-EFGH"), "not a whole invitation code"},
                {host.Session->Channel().InvitationCode().chopped(1),
                 "not a whole invitation code"},
            };
            for (const Case& c : cases) {
                dialog->txtCode->setText(c.Typed);
                dialog->cmdJoin->click();
                QVERIFY2(dialog->lblJoinMessage->text().contains(QLatin1String(c.Says)),
                         qPrintable(dialog->lblJoinMessage->text()));
                // A code refused as typed starts no connection: Join stays usable and the game is
                // not waiting.
                QVERIFY(dialog->cmdJoin->isEnabled());
                QVERIFY(!Form->NetworkGame()->Waiting());
            }
            // Pasted with a line break and blanks around it: still the code.
            dialog->txtCode->setText(QStringLiteral("  %1\n").arg(
                QString::fromStdString(EncodeInvitation(wrong)).toLower()));
            dialog->cmdJoin->click();
            // Join is disabled while the attempt is under way, and enabled again when it fails.
            QVERIFY(!dialog->cmdJoin->isEnabled());
            QVERIFY(RunUntil([dialog] { return dialog->cmdJoin->isEnabled(); }, 10000));
            QVERIFY2(dialog->lblJoinMessage->text().contains(
                         QLatin1String("The invitation code is not right for this game")),
                     qPrintable(dialog->lblJoinMessage->text()));
            dialog->cmdClose->click();
        });
        // A wrong guest does not end the host's game; it can still take the right one.
        QVERIFY(!host.Session->Ended());
    }

    void TheWindowHostsAWholeGamePlayedByKeysAndSurvivesALostConnection() {
        TFormDrelk& form = MakeForm();
        HostAgainstPeer();
        QVERIFY(form.NetworkGame() != nullptr && form.NetworkGame()->Playing());
        QCOMPARE(form.PlayerName(1), QStringLiteral("Hana"));
        QCOMPARE(form.PlayerName(2), QStringLiteral("Robo"));
        // A few moves, then the other copy's connection goes.
        TNetSession& mine = *form.NetworkGame()->Session();
        // At least four moves so the loss happens mid-game, not at the start.
        QVERIFY(PlayByKeysUntil([&] { return mine.MovesPlayed() >= 4; }, 20000));
        // Only the peer's link drops; its session lives on and comes back within the reconnect
        // limit.
        Peer->Session->Channel().DropConnection();
        QVERIFY(RunUntil(
            [&] { return StatusLine(form) == QStringLiteral("Connection lost: waiting for Robo"); },
            5000));
        // The game is taken as resumed once the status line no longer speaks of the connection.
        QVERIFY(RunUntil(
            [&] {
                return StatusLine(form).isEmpty() ||
                       !StatusLine(form).startsWith(QLatin1String("Connection"));
            },
            10000));
        QVERIFY(PlayByKeysUntil([&] { return !form.NetworkGame()->Playing(); }, 60000));
        // The end has to be a finished game, not one abandoned after the drop.
        QCOMPARE(int(mine.EndKind()), int(TNetEnd::Finished));
        QVERIFY(RunUntil([&] { return Peer->Session->Ended(); }, 10000));
        QVERIFY(SameGames(mine.Games(), Peer->Session->Games()));
        // Side 0 to move is the state after the game has ended.
        QCOMPARE(form.State().SideToMove, uint8_t{0});
        // The analysis of the game just played, as after a local game.
        QVERIFY(RunUntil([&] { return !form.State().Playing; }, 10000));
        QVERIFY(form.AnalysisAvailable());
        // Enter at the end starts the window's own game again with its own players.
        QTest::keyClick(&form, Qt::Key_Return);
        QVERIFY(form.NetworkGame() == nullptr);
        QCOMPARE(form.PlayerName(2), QStringLiteral("Player 2"));
        QVERIFY(form.State().SideToMove != 0);
    }

    void UndoAsksTheOtherPlayerEitherWay() {
        TFormDrelk& form = MakeForm();
        // The peer plays at level 0, and the test makes the peer's one move itself through
        // PlayLocalMove further down.
        HostAgainstPeer(true, 0);
        TNetSession& mine = *form.NetworkGame()->Session();
        TNetSession& theirs = *Peer->Session;
        auto myTurn = [&] {
            const TGameState& s = form.State();
            return s.SideToMove == 1 && !s.Playing && !IsNoSquare(s.Target[1]) &&
                   !form.NetworkGame()->OtherSideToMove();
        };
        QVERIFY(RunUntil(myTurn, 10000));
        const TGameState before = form.State();
        // Nothing can be undone before the window's first move.
        QVERIFY(!form.CanUndo());
        form.PlayDistance(before.TargetDistance);
        QVERIFY(RunUntil([&] { return form.CanUndo(); }, 5000));
        // Ctrl+Z asks the other player, who agrees.
        connect(&theirs, &TNetSession::undoAsked, [&] { theirs.AnswerUndo(true); });
        QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
        // The status is checked right after the key, before any event runs: asking is shown at
        // once, not after the answer.
        QCOMPARE(StatusLine(form), QStringLiteral("Asking Robo to agree to take your move back"));
        // Undone on both sides: no moves played, and the window has its turn again at the same
        // square and target.
        QVERIFY(RunUntil([&] { return mine.MovesPlayed() == 0 && myTurn(); }, 10000));
        QCOMPARE(form.State().Pos[1], before.Pos[1]);
        QCOMPARE(form.State().Target[1], before.Target[1]);
        QCOMPARE(theirs.MovesPlayed(), uint64_t{0});

        // Now the other player moves and asks; the window's question is answered Yes.
        form.PlayDistance(before.TargetDistance);
        QVERIFY(RunUntil(
            [&] {
                const TGameState& s = theirs.State();
                return s.SideToMove == 2 && !s.Playing && !IsNoSquare(s.Target[1]) &&
                       !theirs.WaitingForPeer();
            },
            10000));
        const TGameState theirTurn = theirs.State();
        QVERIFY(theirs.PlayLocalMove(theirTurn.TargetDistance));
        // Two moves mean the window has seen the peer's move as well.
        QVERIFY(RunUntil([&] { return mine.MovesPlayed() == 2; }, 10000));
        TModalDriver driver;
        QString question;
        // Answers the window's question Yes and keeps its text to compare.
        driver.When<QMessageBox>(
            [&](QMessageBox* box) {
                question = box->text();
                box->button(QMessageBox::Yes)->click();
            },
            15000);
        QVERIFY(theirs.AskUndo());
        QVERIFY(RunUntil([&] { return driver.Acted || !driver.Failure.isEmpty(); }, 15000));
        QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
        QCOMPARE(question, QStringLiteral("Robo asks to take back their last move. Do you agree?"));
        // One move each: the peer's move is gone, and the window's first move stays.
        QVERIFY(
            RunUntil([&] { return mine.MovesPlayed() == 1 && theirs.MovesPlayed() == 1; }, 10000));
        // The peer is to move again from the target it had before its move.
        QCOMPARE(form.State().SideToMove, uint8_t{2});
        QCOMPARE(form.State().Target[1], theirTurn.Target[1]);
        QVERIFY(SameGames(mine.Games(), theirs.Games()));
    }

    void WithoutHintsNeitherTheHintNorThePerfectPlayerPlays() {
        TFormDrelk& form = MakeForm();
        HostAgainstPeer(false);
        TNetSession& mine = *form.NetworkGame()->Session();
        QVERIFY(RunUntil(
            [&] {
                const TGameState& s = form.State();
                return s.SideToMove == 1 && !s.Playing && !IsNoSquare(s.Target[1]);
            },
            10000));
        // The window offers no hint, and the terms the peer received say the same.
        QVERIFY(!form.HintAvailable());
        QVERIFY(!Peer->Session->Channel().Terms().HintsAllowed);
        // A clean quit, so both copies end before the second form is built.
        mine.Quit(QStringLiteral("Hana left the game"));
        QVERIFY(RunUntil([&] { return Peer->Session->Ended(); }, 10000));
        Peer.reset();
        apptest::EndForm(Form);

        // A computer that would bring the perfect player is turned away at once.
        MakeForm();
        // The perfect player is refused as soon as it joins. The peer's end message says why, and
        // the host's game halts.
        HostAgainstPeer(false, PerfectLevel);
        QVERIFY(RunUntil([&] { return Peer->Session->Ended(); }, 10000));
        QVERIFY2(Peer->Session->EndMessage().contains(QLatin1String("no perfect player")),
                 qPrintable(Peer->Session->EndMessage()));
        QVERIFY(Form->NetworkGame()->Halted());
    }

    void AConnectionLostForTooLongEndsTheGameUnscoredAndCountsItAbandoned() {
        QTemporaryDir folder;
        const std::string file = (folder.path() + QStringLiteral("/abandoned.txt")).toStdString();
        TBareSeat seat;
        // No window: the game drives the bare seat, and abandoned games are counted in a file
        // inside a folder removed when the test ends.
        TNetGame game(seat, QuickLimits(), file);
        QString error;
        const QString code = game.Host({TStarterChoice::Host, true}, QStringLiteral("Hana"), &error,
                                       QHostAddress(QHostAddress::LocalHost));
        QVERIFY2(!code.isEmpty(), qPrintable(error));
        Peer = TPeer::Joining(code, 2);
        // Declared after `game` and `seat`, so it is destroyed, and stopped, before them; its
        // lambda uses both. It ticks the game and plays side 1's move whenever it is that side's
        // turn.
        QTimer clock;
        connect(&clock, &QTimer::timeout, [&] {
            game.Tick();
            const TGameState& s = seat.State;
            if (s.SideToMove == 1 && !s.Playing && !IsNoSquare(s.Target[1]) &&
                !game.OtherSideToMove()) {
                game.PlayLocalMove(DistanceOfTarget(s, 1));
            }
        });
        clock.start(1);
        QVERIFY(
            RunUntil([&] { return game.Playing() && Peer->Session->MovesPlayed() >= 3; }, 15000));
        QCOMPARE(seat.Names, QStringList({QStringLiteral("Hana"), QStringLiteral("Robo")}));
        // The other copy is gone for good, without a word.
        Peer.reset();
        QVERIFY(RunUntil(
            [&] {
                return seat.Statuses.contains(QStringLiteral("Connection lost: waiting for Robo"));
            },
            5000));
        // While it waits for the peer, the game is still on.
        QVERIFY(game.Playing());
        QVERIFY(RunUntil([&] { return !game.Playing(); }, 10000));
        QVERIFY(game.Halted());
        QCOMPARE(int(game.Session()->EndKind()), int(TNetEnd::Abandoned));
        QVERIFY2(seat.Statuses.back().contains(QLatin1String("the game ends unscored")),
                 qPrintable(seat.Statuses.back()));
        // The abandoned game counts once against each player by name.
        const TAbandonedGames expected = {{"Hana", 1}, {"Robo", 1}};
        QVERIFY(LoadAbandonedGames(file) == expected);
        // Neither side's score moved for it.
        QCOMPARE(seat.State.Score[1], uint16_t{0});
        QCOMPARE(seat.State.Score[2], uint16_t{0});
    }

    // NoBus hides any system bus, so the dialog finds no Avahi service here.
    void WithoutTheAvahiServiceTheListSaysSoAndTheCodeStillJoins() {
        TFormDrelk& form = MakeForm();
        QString error;
        auto channel = TNetChannel::Host(QHostAddress(QHostAddress::LocalHost), 0, {}, {"Maple", 3},
                                         QuickLimits(), &error);
        QVERIFY2(channel != nullptr, qPrintable(error));
        Peer = std::make_unique<TPeer>(std::move(channel));
        const QString code = Peer->Session->Channel().InvitationCode();
        InDialog([&](TDlgNetwork* dialog) {
            dialog->tabs->setCurrentIndex(1);
            QCOMPARE(dialog->lblGames->text(),
                     QStringLiteral("Games on this network cannot be listed: the Avahi service "
                                    "is not running"));
            // With no service, only the explanation shows; the list and its title are hidden.
            QVERIFY(!dialog->lstGames->isVisible() && !dialog->lblGamesTitle->isVisible());
            // Hosting publishes nothing then, and the code is shown as ever.
            dialog->tabs->setCurrentIndex(0);
            dialog->cmdHost->click();
            QVERIFY(DecodeInvitation(dialog->txtCodeShown->toPlainText().toStdString()));
            // Closing the dialog ends this hosting, so the window is free to join the peer next.
            dialog->cmdClose->click();
        });
        InDialog([&](TDlgNetwork* dialog) {
            dialog->tabs->setCurrentIndex(1);
            dialog->txtCode->setText(code);
            dialog->cmdJoin->click();
            QVERIFY(RunUntil([dialog] { return !dialog->isVisible(); }, 15000));
        });
        QVERIFY(form.NetworkGame() != nullptr && form.NetworkGame()->Playing());
    }

    void TheWindowJoinsAndAGameLeftEarlyStaysAsItWas() {
        TFormDrelk& form = MakeForm();
        QString error;
        // These terms make the guest start, so the joining window moves first as side 2.
        auto channel = TNetChannel::Host(QHostAddress(QHostAddress::LocalHost), 0,
                                         {1, TStarterChoice::Guest, true}, {"Maple", 3},
                                         QuickLimits(), &error);
        QVERIFY2(channel != nullptr, qPrintable(error));
        Peer = std::make_unique<TPeer>(std::move(channel));
        const QString code = Peer->Session->Channel().InvitationCode();
        InDialog([&](TDlgNetwork* dialog) {
            dialog->tabs->setCurrentIndex(1);
            dialog->txtCode->setText(code);
            // Return in the code field joins as the Join button would.
            QTest::keyClick(dialog->txtCode, Qt::Key_Return);
            QVERIFY(RunUntil([dialog] { return !dialog->isVisible(); }, 15000));
        });
        QVERIFY(form.NetworkGame() != nullptr && form.NetworkGame()->Playing());
        QCOMPARE(form.NetworkGame()->LocalSide(), 2);
        // The host's name is player 1's, the window's own name player 2's.
        QCOMPARE(form.PlayerName(1), QStringLiteral("Maple"));
        QCOMPARE(form.PlayerName(2), QStringLiteral("Hana"));
        // The guest starts; the host's copy leaves once it has the guest's first move (its own
        // computer may have answered it by the time this looks).
        QVERIFY(RunUntil(
            [&] {
                const TGameState& s = form.State();
                return s.SideToMove == 2 && !s.Playing && !IsNoSquare(s.Target[1]) &&
                       !form.NetworkGame()->OtherSideToMove();
            },
            10000));
        form.PlayDistance(DistanceOfTarget(form.State(), 1));
        // The host quits only after it has the guest's move, so the game ends mid-play.
        QVERIFY(RunUntil([&] { return Peer->Session->MovesPlayed() >= 1; }, 10000));
        Peer->Session->Quit(QStringLiteral("Maple left the game"));
        QVERIFY(RunUntil([&] { return form.NetworkGame()->Halted(); }, 10000));
        QCOMPARE(StatusLine(form),
                 QStringLiteral("The other copy ended the game: Maple left the game"));
        // The board stays as it was left: no turn starts that the two copies did not draw.
        const TGameState before = form.State();
        QTest::qWait(200);
        QCOMPARE(form.State().Pos[1], before.Pos[1]);
        QCOMPARE(form.State().Pos[2], before.Pos[2]);
        QCOMPARE(form.State().Target[1], before.Target[1]);
        QVERIFY(!form.HintAvailable());
    }
};

QTEST_MAIN(NetGameTest)
#include "net_game_test.moc"
