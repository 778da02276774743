// Tests of what the game window remembers: taking moves back by key and menu, the statistics and
// series scores kept across runs, a damaged statistics file, and the first start's page.
#include "app/dlg_about.h"
#include "app/dlg_help.h"
#include "app/dlg_how_to_play.h"
#include "app/dlg_players.h"
#include "app/dlg_statistics.h"
#include "app/exact_hints.h"
#include "app/form_drelk.h"
#include "app/game_memory.h"
#include "app/startup.h"
#include "app/view/board_view.h"
#include "app_test_support.h"
#include "foundation/paths.h"
#include "game/board.h"
#include "game/game_record.h"
#include "game/moves.h"
#include "game/statistics_file.h"
#include "game/turn_flow.h"
#include "game_fixture.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

#include <memory>
#include <set>
#include <vector>

using apptest::Committed;
using apptest::TCommitSpy;
using apptest::TModalDriver;
using apptest::TSettingsFolder;

namespace {

constexpr char kTwoPeople[] = "[Options]\nAutolevel 1=0\nAutolevel 2=0\nShowSplash=0\nSound On=0\n";
constexpr char kAgainstComputer[] =
    "[Options]\nAutolevel 1=0\nAutolevel 2=1\nShowSplash=0\nSound On=0\n";

// The window's owner with a clock of the test's own, so that a move plays back at once. A move
// the computer began while the window was made is timed by the window's clock, where this one
// starts.
class TClockSpy : public TCommitSpy {
public:
    TClockSpy(TGameOwner& window, std::vector<Committed>& moves)
        : TCommitSpy(window, moves), Now(window.TickCount()) {}
    uint32_t TickCount() override { return Now; }
    bool IsActive() override { return true; }
    uint32_t Now;
};

int Colours(const QImage& image) {
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            seen.insert(image.pixel(x, y));
        }
    }
    return static_cast<int>(seen.size());
}

} // namespace

class FormMemoryTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TSettingsFolder> Folder;
    std::unique_ptr<TFormDrelk> Form;
    std::vector<Committed> Moves;
    std::unique_ptr<TClockSpy> Spy;

    // requireActive: a window that opens a message box at start may not get the focus back here.
    TFormDrelk& MakeForm(const char* settings, bool requireActive = true) {
        Form =
            apptest::MakeSpiedForm(*Folder, settings, DRELK_RUNTIME_DIR, Moves, Spy, requireActive);
        return *Form;
    }

    // Ticks the window's clock until no move plays and the computer does not wait to choose.
    void RunUntilRest() {
        TGameState& state = Form->State();
        for (int i = 0; i < 5000 && (state.Playing || state.Thinking); ++i) {
            Spy->Now += TickMilliseconds;
            Form->tmrTickTimerEvent();
        }
        QVERIFY(!state.Playing && !state.Thinking);
        // What the window put off until the game settled.
        QCoreApplication::processEvents();
    }

    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        if (target == nullptr) {
            // A message box just closed may leave no window active here.
            target = Form.get();
        }
        QTest::keyClick(target, key, mods);
    }

    // The person's turn against the computer, whoever began.
    TGameState& PersonToMove() {
        TGameState& state = Form->State();
        RunUntilRest();
        if (state.SideToMove != 1) {
            qFatal("player 1 is not to move");
        }
        return state;
    }

    // emptied: the moves taken back leave no script; a game brought back keeps its own.
    static void ExpectSameTurn(const TGameState& was, const TGameState& now, bool emptied = true) {
        for (int p = 1; p <= 2; ++p) {
            QCOMPARE(now.Pos[p], was.Pos[p]);
            QCOMPARE(now.Facing[p], was.Facing[p]);
            QCOMPARE(now.Score[p], was.Score[p]);
            QCOMPARE(now.Target[p], was.Target[p]);
        }
        QCOMPARE(now.SideToMove, was.SideToMove);
        QCOMPARE(int(now.ScriptLen), emptied ? 0 : int(was.ScriptLen));
        QVERIFY(!now.Playing);
    }

    static TStatistics StoredStatistics() {
        return LoadStatisticsFile(StatisticsFileName(), 0).Stats;
    }

private slots:
    void init() { Folder = std::make_unique<TSettingsFolder>(); }

    void cleanup() {
        apptest::EndForm(Form);
        Folder.reset();
    }

    void ctrlZTakesBackTheMoveAndTheComputersReply() {
        MakeForm(kAgainstComputer);
        TGameState& state = PersonToMove();
        const TGameState before = state;
        const std::size_t played = Form->Record().PlayedMoves().size();
        CommitMove(state, state.TargetDistance);
        QVERIFY(state.Playing);
        const TPoint moved = state.Pos[1];
        // Not while the move plays: nothing changes, nothing is asked.
        Key(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(state.Playing);
        QCOMPARE(state.Pos[1], moved);
        RunUntilRest();
        QCOMPARE(Moves.size(), size_t(2));
        QCOMPARE(Moves[1].Mover, 2);
        QVERIFY(!Form->View()->Trace().Empty());
        Key(Qt::Key_Z, Qt::ControlModifier);
        ExpectSameTurn(before, state);
        // The moves taken back leave neither their trace nor a place in the game's analysis.
        QVERIFY(Form->View()->Trace().Empty());
        QCOMPARE(Form->Record().PlayedMoves().size(), played);
        // The board and the status line show the turn again.
        QCOMPARE(Form->View()->LastKind, uint8_t(TStatusKind::ToMove));
        QCOMPARE(Form->View()->LastPlayer, uint8_t(1));
    }

    void theMenusUndoIsOnlyEnabledWhenAMoveCanBeTakenBack() {
        MakeForm(kAgainstComputer);
        TGameState& state = PersonToMove();
        QMenu* menu = Form->ViewMenu();
        auto* undo = menu->findChild<QAction*>(QStringLiteral("actUndo"));
        QVERIFY(undo != nullptr);
        emit menu->aboutToShow();
        QVERIFY(!undo->isEnabled());
        const TGameState before = state;
        CommitMove(state, state.TargetDistance);
        emit menu->aboutToShow();
        QVERIFY(!undo->isEnabled());
        RunUntilRest();
        emit menu->aboutToShow();
        QVERIFY(undo->isEnabled());
        undo->trigger();
        ExpectSameTurn(before, state);
        QVERIFY(menu->findChild<QAction*>(QStringLiteral("actStatistics")) != nullptr);
    }

    void twoPeopleAreAskedAndNoKeepsTheMove() {
        MakeForm(kTwoPeople);
        TGameState& state = Form->State();
        const TGameState before = state;
        CommitMove(state, state.TargetDistance);
        RunUntilRest();
        const TGameState after = state;
        TModalDriver driver;
        QString question;
        driver.When<QMessageBox>([&question](QMessageBox* box) {
            question = box->text();
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
            box->button(QMessageBox::No)->click();
        });
        Key(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(driver.Acted);
        QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
        QVERIFY(question.contains(QStringLiteral("agree")));
        QCOMPARE(state.Pos[before.SideToMove], after.Pos[before.SideToMove]);
        driver.When<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
        Key(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(driver.Acted);
        ExpectSameTurn(before, state);
    }

    void aWonGameIsRecordedStoredAndTakenBackWithTheMove() {
        MakeForm(kAgainstComputer);
        TGameState& state = PersonToMove();
        // Player 1 one square before its goal: its one offer wins.
        state.Pos[1] = AtIndex(LastPathIndex - 1);
        state.Pos[2] = AtIndex(30);
        SetScores(state, 500, 20);
        StartTurn(state);
        const TGameState before = state;
        CommitMove(state, 1);
        QCOMPARE(state.SideToMove, 0);
        RunUntilRest();
        const uint16_t points = static_cast<uint16_t>(state.Score[1] - 500);
        QVERIFY(points >= 100);
        TStatistics stored = StoredStatistics();
        QCOMPARE(stored.Players.size(), size_t(2));
        // When the game was played is kept, so the file can keep the latest players.
        const uint64_t played = stored.Players["Player 1"].LastPlayed;
        QVERIFY(played > 0);
        QCOMPARE(stored.Players["Player 1"],
                 (TPlayerRecord{1, 1, 0, 0, points, points, 0, played}));
        QCOMPARE(stored.Players["Player 2"], (TPlayerRecord{1, 0, 0, 1, 0, 0, 0, played}));
        QCOMPARE(stored.SeriesScore[0], state.Score[1]);
        // The win is taken back: the game goes on, its points and its record are gone.
        Key(Qt::Key_Z, Qt::ControlModifier);
        ExpectSameTurn(before, state);
        stored = StoredStatistics();
        QVERIFY(stored.Players.empty());
        QCOMPARE(stored.SeriesScore[0], uint16_t(500));
    }

    void newGameDuringAGameIsUndoneAndTheGameCountsOnceWhenItEnds() {
        MakeForm(kAgainstComputer);
        TGameState& state = PersonToMove();
        CommitMove(state, state.TargetDistance);
        RunUntilRest();
        const int carried = Form->Record().LongestCarry(1);
        // Player 1 one square before its goal: its one offer wins.
        state.Pos[1] = AtIndex(LastPathIndex - 1);
        state.Pos[2] = AtIndex(30);
        SetScores(state, 500, 20);
        StartTurn(state);
        const TGameState before = state;
        Form->cmdNewGameClick();
        RunUntilRest();
        QCOMPARE(state.Score[1], uint16_t(500));
        QVERIFY(state.Pos[1] != before.Pos[1]);
        QVERIFY(Form->CanUndo());
        Key(Qt::Key_Z, Qt::ControlModifier);
        ExpectSameTurn(before, state, false);
        QCOMPARE(Form->View()->LastKind, uint8_t(TStatusKind::ToMove));
        QCOMPARE(Form->View()->LastPlayer, uint8_t(1));
        // Neither the game left nor the one begun and taken back has been recorded.
        QVERIFY(Form->Memory().Statistics().Players.empty());
        CommitMove(state, 1);
        QCOMPARE(state.SideToMove, 0);
        RunUntilRest();
        const uint16_t points = static_cast<uint16_t>(state.Score[1] - 500);
        QVERIFY(points >= 100);
        TStatistics stored = StoredStatistics();
        const uint64_t played = stored.Players["Player 1"].LastPlayed;
        // One game, with the carry of its move made before New Game.
        QCOMPARE(stored.Players["Player 1"],
                 (TPlayerRecord{1, 1, 0, 0, points, points, uint32_t(carried), played}));
        // The next game after a finished one stays: there is nothing to undo in it.
        Form->cmdNewGameClick();
        RunUntilRest();
        QVERIFY(!Form->CanUndo());
        QCOMPARE(StoredStatistics().Players["Player 1"].Games, 1u);
    }

    void aNameIsTheSameInTheDialogTheSettingsAndTheStatistics_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        const QString longest(int(kPlayerNameMax), QChar(u'\u00E9'));
        QTest::newRow("at the limit") << longest << longest;
        QTest::newRow("one past the limit") << longest + QStringLiteral("x") << longest;
        // A pair of surrogates across the limit cannot be kept in part.
        const QString pair = QString(int(kPlayerNameMax) - 1, QLatin1Char('a'));
        QTest::newRow("a pair across the limit") << pair + QStringLiteral("\U0001F47E") << pair;
    }

    void aNameIsTheSameInTheDialogTheSettingsAndTheStatistics() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        MakeForm(kAgainstComputer);
        TModalDriver driver;
        driver.When<TDlgPlayers>([&typed](TDlgPlayers* dialog) {
            dialog->txtPlayer1->setText(typed);
            dialog->cmdOK->click();
        });
        Form->cmdSetNameClick();
        QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
        QCOMPARE(Form->PlayerName(1), kept);
        // A game won under the name, stored with the series.
        TGameState& state = PersonToMove();
        state.Pos[1] = AtIndex(LastPathIndex - 1);
        state.Pos[2] = AtIndex(30);
        StartTurn(state);
        CommitMove(state, 1);
        RunUntilRest();
        const uint16_t score = state.Score[1];
        apptest::EndForm(Form);
        QCOMPARE(QString::fromStdString(
                     IniReadString("Options", "PlayerName 1", "", SettingsFileName())),
                 kept);
        const TStatisticsLoad load = LoadStatisticsFile(StatisticsFileName(), 0);
        QCOMPARE(load.Message, std::string());
        QCOMPARE(load.Stats.Players.count(kept.toStdString()), size_t(1));
        QCOMPARE(load.Stats.Players.size(), size_t(2));
        // The next start finds the name's series: one player, one record.
        Form = apptest::MakeStillForm(*Folder, ReadAll(Folder->SettingsFile()), DRELK_RUNTIME_DIR);
        QCOMPARE(Form->PlayerName(1), kept);
        QCOMPARE(Form->State().Score[1], score);
    }

    void twoCopiesSharingTheFolderKeepEachOthersGames() {
        // Another copy of the game, started first on the same folder, is still open.
        std::unique_ptr<TFormDrelk> other =
            apptest::MakeStillForm(*Folder, kAgainstComputer, DRELK_RUNTIME_DIR);
        std::vector<Committed> otherMoves;
        TClockSpy otherClock(OwnerOf(other->State()), otherMoves);
        otherClock.Now = OwnerOf(other->State()).TickCount();
        SetOwner(other->State(), &otherClock);
        MakeForm(kAgainstComputer);
        // Each wins a game for player 1 and stores it at once, this one first.
        const auto winFor = [](TGameState& state, TClockSpy& clock, TFormDrelk& form) {
            for (int i = 0; i < 5000 && (state.Playing || state.Thinking); ++i) {
                clock.Now += TickMilliseconds;
                form.tmrTickTimerEvent();
            }
            state.Pos[1] = AtIndex(LastPathIndex - 1);
            state.Pos[2] = AtIndex(30);
            state.SideToMove = 1;
            StartTurn(state);
            CommitMove(state, 1);
            for (int i = 0; i < 5000 && (state.Playing || state.Thinking); ++i) {
                clock.Now += TickMilliseconds;
                form.tmrTickTimerEvent();
            }
            QCoreApplication::processEvents();
        };
        winFor(Form->State(), *Spy, *Form);
        QCOMPARE(StoredStatistics().Players["Player 1"].Games, 1u);
        winFor(other->State(), otherClock, *other);
        const TStatistics stored = StoredStatistics();
        QCOMPARE(stored.Players.at("Player 1").Games, 2u);
        QCOMPARE(stored.Players.at("Player 1").Wins, 2u);
        QCOMPARE(stored.Players.at("Player 2").Losses, 2u);
        // Each copy now shows both games.
        QCOMPARE(other->Memory().Statistics().Players.at("Player 1").Games, 2u);
        other.reset();
    }

    void theSeriesComesBackForTheSameTwoNamesOnly() {
        const char* anna = "[Options]\nPlayerName 1=Zoë\nPlayerName 2=Алёна\nShowSplash=0\n";
        TFormDrelk& form = MakeForm(anna);
        SetScores(form.State(), 321, 45);
        apptest::EndForm(Form);
        QCOMPARE(MakeForm(anna).State().Score[1], uint16_t(321));
        QCOMPARE(Form->State().Score[2], uint16_t(45));
        apptest::EndForm(Form);
        // The same names the other way round are another series.
        MakeForm("[Options]\nPlayerName 1=Алёна\nPlayerName 2=Zoë\nShowSplash=0\n");
        QCOMPARE(Form->State().Score[1], uint16_t(0));
        QCOMPARE(Form->State().Score[2], uint16_t(0));
    }

    void aDamagedStatisticsFileIsSetAsideAndThePlayerToldOnce() {
        const QString file = QString::fromStdString(StatisticsFileName());
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("Drelk statistics 1\nplayer\tAnna\t3\t1");
        damaged.close();
        TModalDriver driver;
        QString message;
        driver.When<QMessageBox>([&message](QMessageBox* box) {
            message = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        MakeForm(kTwoPeople, false);
        QTRY_VERIFY_WITH_TIMEOUT(driver.Acted, 5000);
        QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
        const QStringList aside =
            QDir(QFileInfo(file).path()).entryList({QStringLiteral("drelk-stats.txt.damaged-*")});
        QCOMPARE(aside.size(), 1);
        QVERIFY(message.contains(aside.front()));
        QFile kept(QFileInfo(file).path() + "/" + aside.front());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("Drelk statistics 1\nplayer\tAnna\t3\t1"));
        // A new file is started, and the next start finds it whole: nothing more to tell.
        apptest::EndForm(Form);
        QVERIFY(ParseStatistics(ReadAll(file).toStdString()).Stats.has_value());
        TModalDriver none;
        none.When<QMessageBox>([](QMessageBox* box) { box->close(); }, 500);
        MakeForm(kTwoPeople, false);
        QTest::qWait(700);
        QVERIFY(!none.Acted);
    }

    void theFirstStartShowsTheHowToPlayPageAfterTheAboutBox() {
        ProgramPath = AssetPath = std::string(DRELK_RUNTIME_DIR) + "/";
        SoundPath.clear();
        QVERIFY(!QFileInfo::exists(QString::fromStdString(SettingsFileName())));
        Form = std::make_unique<TFormDrelk>();
        Form->tmrTick->stop();
        QVERIFY(Form->FirstStart());
        TModalDriver driver;
        driver.When<TDlgAbout>([](TDlgAbout* d) { d->cmdOK->click(); });
        ShowMainWindow(*Form);
        QTRY_VERIFY_WITH_TIMEOUT(driver.Acted, 5000);
        QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
        QTRY_VERIFY_WITH_TIMEOUT(Form->HowToPlayPage() != nullptr, 5000);
        auto* page = qobject_cast<TDlgHowToPlay*>(Form->HowToPlayPage());
        QVERIFY(page != nullptr);
        QVERIFY(page->isVisible());
        // It stays beside the board: the game can be played while it is open.
        QVERIFY(!page->isModal());
        for (int i = 0; i < 3; ++i) {
            const QPixmap picture = page->imgStep[i]->pixmap();
            QVERIFY(!picture.isNull());
            QVERIFY(Colours(picture.toImage()) > 8);
            QVERIFY(!page->lblStep[i]->text().isEmpty());
        }
        // Once closed, the window writes its settings, and the next start is no first one.
        page->close();
        // The About box the window made goes with it.
        Form.reset();
        QVERIFY(QFileInfo::exists(QString::fromStdString(SettingsFileName())));
        Form = std::make_unique<TFormDrelk>();
        Form->tmrTick->stop();
        QVERIFY(!Form->FirstStart());
    }

    void withASettingsFileNoPageOpens() {
        TFormDrelk& form = MakeForm(kTwoPeople);
        QVERIFY(!form.FirstStart());
        QTest::qWait(300);
        QVERIFY(form.HowToPlayPage() == nullptr);
    }

    void thePicturesShowTheirScenes() {
        const std::vector<QImage> pictures =
            HowToPlayPictures(std::string(DRELK_RUNTIME_DIR) + "/drelk.px8");
        QCOMPARE(pictures.size(), size_t(3));
        // Each shows the squares' colours, the valves and a piece: more than a plain board has.
        for (const QImage& p : pictures) {
            QVERIFY(p.width() > 100 && p.height() > 150);
            QVERIFY(Colours(p) > 20);
        }
        QVERIFY(pictures[0] != pictures[1] && pictures[1] != pictures[2]);
        // A missing sprite file is reported, not drawn from.
        QVERIFY_THROWS_EXCEPTION(std::exception, HowToPlayPictures("/nonexistent/drelk.px8"));
    }

    void theRulesOpenTheHowToPlayPage() {
        ProgramPath = AssetPath = std::string(DRELK_RUNTIME_DIR) + "/";
        TDlgHelp help;
        TModalDriver driver;
        driver.When<TDlgHowToPlay>([](TDlgHowToPlay* d) { d->cmdClose->click(); });
        help.cmdHowToPlay->click();
        QVERIFY(driver.Acted);
        QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
    }

    void theStatisticsResetAsksFirstAndNoIsTheDefault() {
        TStatistics stats;
        RecordGame(stats, "Anna", "李小龍", TGameOutcome{1, {137, 0}}, 5, 0);
        int resets = 0;
        TStatistics empty;
        TDlgStatistics dialog(stats, [&]() -> const TStatistics& {
            ++resets;
            return empty;
        });
        QCOMPARE(dialog.grdPlayers->model()->rowCount(), 2);
        QCOMPARE(dialog.grdPlayers->model()->index(1, 0).data().toString(),
                 QStringLiteral("李小龍"));
        QCOMPARE(dialog.grdPlayers->model()->index(1, 1).data().toString(), QStringLiteral("1"));
        TModalDriver driver;
        driver.When<QMessageBox>([](QMessageBox* box) {
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
            box->button(QMessageBox::No)->click();
        });
        dialog.cmdResetClick();
        QVERIFY(driver.Acted);
        QCOMPARE(resets, 0);
        QCOMPARE(dialog.grdPlayers->model()->rowCount(), 2);
        driver.When<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
        dialog.cmdResetClick();
        QVERIFY(driver.Acted);
        QCOMPARE(resets, 1);
        QCOMPARE(dialog.grdPlayers->model()->rowCount(), 0);
    }

    void theTableTakesItsRowsAsItIsScrolledTowardsThem() {
        // Far more players than a file keeps: the dialog takes whatever it is given.
        constexpr int kPlayers = 25 * TDlgStatistics::kRowsAtOnce + 7;
        TStatistics stats;
        for (int k = 0; k < kPlayers; ++k) {
            stats.Players
                [QStringLiteral("player %1").arg(k, 6, 10, QLatin1Char('0')).toStdString()] =
                TPlayerRecord{1, 0, 0, 1, 0, 0, 0, 0};
        }
        TDlgStatistics dialog(stats, [&]() -> const TStatistics& { return stats; });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QAbstractItemModel* table = dialog.grdPlayers->model();
        QCOMPARE(table->rowCount(), TDlgStatistics::kRowsAtOnce);
        // Scrolled to the end, again and again: every row comes, in order, each once.
        QScrollBar* bar = dialog.grdPlayers->verticalScrollBar();
        for (int i = 0; i < 100 && table->rowCount() < kPlayers; ++i) {
            bar->setValue(bar->maximum());
            QCoreApplication::processEvents();
        }
        QCOMPARE(table->rowCount(), kPlayers);
        QCOMPARE(table->index(kPlayers - 1, 0).data().toString(), QStringLiteral("player 025006"));
        QCOMPARE(table->index(kPlayers - 1, 4).data().toString(), QStringLiteral("1"));
    }

private:
    static QByteArray ReadAll(const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

QTEST_MAIN(FormMemoryTest)
#include "form_memory_test.moc"
