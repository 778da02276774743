// Tests of exact play in the game window: the hint's figures against the solver, the hint only
// while a person chooses, and the last game's analysis against drelk-sim's on the same game.
#include "app/accessible_widgets.h"
#include "app/dlg_analysis.h"
#include "app/exact_hints.h"
#include "app/form_drelk.h"
#include "app/view/board_view.h"
#include "app_test_support.h"
#include "exact_play.h"
#include "game/board.h"
#include "game/moves.h"
#include "game/perfect_player.h"
#include "game/random.h"
#include "game/turn_flow.h"
#include "game_record.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QtTest>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

using apptest::Committed;
using apptest::TCommitSpy;
using apptest::TModalDriver;
using apptest::TSettingsFolder;

namespace {

constexpr char kTwoPeople[] = "[Options]\nAutolevel 1=0\nAutolevel 2=0\nShowSplash=0\n";
constexpr char kAgainstLevelOne[] = "[Options]\nAutolevel 1=0\nAutolevel 2=1\nShowSplash=0\n";

// The expected points of each distance as the hint's words give them.
std::map<int, double> HintFigures(const QString& text) {
    std::map<int, double> figures;
    static const QRegularExpression item(
        QStringLiteral("([123]) squares?: ([+\u2212]?)(\\d+\\.\\d)"));
    for (auto it = item.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const double value = m.captured(3).toDouble();
        figures[m.captured(1).toInt()] = m.captured(2) == QStringLiteral("\u2212") ? -value : value;
    }
    return figures;
}

// The game the window kept, as a record that drelk-sim replays: its board, the offers drawn at
// random and the targets taken.
GameRecord RecordOf(const TGameState& state, const std::vector<TPlayedMove>& moves) {
    GameRecord record;
    record.Starter = static_cast<uint8_t>(moves.front().Mover);
    GameRecordEntry game;
    for (int x = 1; x <= BoardLanes; ++x) {
        for (int y = 1; y <= BoardRows; ++y) {
            game.Colours[x - 1][y - 1] = state.Board[x][y].Colour;
            if (x < BoardLanes) {
                game.Valves[x - 1][y - 1] = state.Board[x][y].RightValve;
            }
        }
    }
    for (const TPlayedMove& move : moves) {
        const TRacePosition pos = RacePositionOf(move.Squares[0], move.Squares[1]);
        if (RaceOffer(pos, move.Mover) == OfferUndecided) {
            game.Offers.push_back(move.Offer);
        }
        const int shortest = move.Offer == OfferTwoThree ? 2 : 1;
        game.Choices.push_back(static_cast<uint8_t>(move.Distance - shortest + 1));
    }
    record.Games.push_back(game);
    return record;
}

} // namespace

class ExactPlayTest : public QObject {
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

    static bool Hinted(TFormDrelk& form) { return !form.ShownHint().isEmpty(); }

private slots:
    void init() { Folder = std::make_unique<TSettingsFolder>(); }

    void cleanup() {
        apptest::EndForm(Form);
        Folder.reset();
    }

    void hintGivesTheSolversFigures_data() {
        QTest::addColumn<int>("index1");
        QTest::addColumn<int>("index2");
        QTest::addColumn<int>("mover");
        QTest::addColumn<int>("offer");
        QTest::addColumn<int>("zoom");
        QTest::newRow("start, 1 or 2") << 0 << 55 << 1 << int(OfferOneTwo) << 1;
        QTest::newRow("start, 2 or 3, player 2") << 0 << 55 << 2 << int(OfferTwoThree) << 1;
        QTest::newRow("midway, 2 or 3, at 2x") << 18 << 33 << 1 << int(OfferTwoThree) << 2;
        QTest::newRow("passed, player 2, 1 or 2") << 40 << 12 << 2 << int(OfferOneTwo) << 1;
        QTest::newRow("three apart, 1 or 2, at 3x") << 29 << 32 << 1 << int(OfferOneTwo) << 3;
        QTest::newRow("one to go, 1 alone") << 54 << 20 << 1 << int(OfferOne) << 1;
    }

    // On a fixed board the hint names each offered distance with the solver's expected points
    // from the mover's side, marks the best target and is read out; the move takes it away.
    void hintGivesTheSolversFigures() {
        QFETCH(int, index1);
        QFETCH(int, index2);
        QFETCH(int, mover);
        QFETCH(int, offer);
        QFETCH(int, zoom);
        TFormDrelk& form = MakeForm(kTwoPeople);
        form.SetZoom(zoom);
        SeedRandom(20261216);
        form.cmdNewGameClick();
        TGameState& state = form.State();
        const TRaceBoard& board = RaceBoardOf(state);
        state.Pos[1] = board.Squares[index1].Square;
        state.Pos[2] = board.Squares[index2].Square;
        state.SideToMove = static_cast<uint8_t>(mover);
        SetTargets(state, static_cast<uint8_t>(offer));
        QVERIFY(form.HintAvailable());
        QTest::keyClick(&form, Qt::Key_H);
        QVERIFY(Hinted(form));

        auto solution = std::make_unique<TRaceSolution>();
        SolveRaceBoard(board, *solution);
        const TRacePosition pos = RacePositionOf(state.Pos[1], state.Pos[2]);
        const std::map<int, double> figures = HintFigures(form.ShownHint());
        std::map<int, double> expected;
        // The best is the distance of the mover's optimal strategy, worth the most points.
        const int best = BestDistance(*solution, pos, mover, static_cast<uint8_t>(offer));
        const double bestValue = MoveValue(*solution, pos, mover, best) * (mover == 1 ? 1 : -1);
        for (int d = 1; d <= 3; ++d) {
            if (OfferContains(static_cast<uint8_t>(offer), d)) {
                const double v = MoveValue(*solution, pos, mover, d) * (mover == 1 ? 1 : -1);
                expected[d] = std::round(v * 10) / 10;
                QVERIFY(v <= bestValue + SolverTolerance);
            }
        }
        QCOMPARE(figures.size(), expected.size());
        for (const auto& [d, value] : expected) {
            QVERIFY2(figures.count(d) == 1, qPrintable(form.ShownHint()));
            QCOMPARE(figures.at(d) + 0.0, value + 0.0);
        }
        QVERIFY2(form.ShownHint().endsWith(
                     QStringLiteral("Best: %1 square%2.").arg(best).arg(best == 1 ? "" : "s")),
                 qPrintable(form.ShownHint()));
        // The mark sits around the best target, at the zoom; the words over the status strip.
        const int target = best - state.TargetDistance + 1;
        const TPoint origin = PieceOrigin(state.Target[target]);
        QWidget* mark = form.HintMarkWidget();
        QVERIFY(mark != nullptr && mark->isVisible());
        QCOMPARE(mark->geometry().center(),
                 form.ZoomMapping().ToClient(QRect(origin.X, origin.Y, 35, 35)).center());
        QVERIFY(form.HintLabel()->isVisible());
        QCOMPARE(form.HintLabel()->text(), form.ShownHint());
        QCOMPARE(form.HintLabel()->width(), 387 * zoom);
        QCOMPARE(form.accStatus->Text(), form.ShownHint());

        QTest::keyClick(&form, static_cast<Qt::Key>(Qt::Key_0 + best));
        QCOMPARE(Moves.size(), size_t(1));
        QVERIFY(!Hinted(form));
        QVERIFY(!mark->isVisible());
        QVERIFY(!form.HintLabel()->isVisible());
        QCOMPARE(form.accStatus->Text(), QString::fromStdU16String(form.View()->LastText));
    }

    // Two people going round the loop of board 13 at Normal pace, each taking 2 squares: the
    // third time the position comes round the game ends drawn, and nobody scores.
    void aRepetitionEndsTheGameDrawnWithNoPoints() {
        TFormDrelk& form = MakeForm(kTwoPeople);
        TGameState& state = form.State();
        QCOMPARE(int(state.Pace), int(TPace::Normal));
        SeedRandom(13);
        TGameState loop;
        GenerateBoard(loop);
        state.Board = loop.Board;
        state.Pos[1] = {5, 2};
        state.Pos[2] = {2, 4};
        state.SideToMove = 1;
        state.TurnStarts.clear();
        const uint16_t scores[2] = {state.Score[1], state.Score[2]};
        StartTurn(state);
        // Once round the loop takes four moves: the start comes round again after four, a third
        // time after eight.
        for (int move = 1; move <= 8; ++move) {
            QVERIFY2(state.SideToMove != 0, qPrintable(QStringLiteral("move %1").arg(move)));
            QTest::keyClick(&form, Qt::Key_2);
            QCOMPARE(Moves.size(), size_t(move));
            QCOMPARE(Moves.back().Distance, 2);
            apptest::TickUntil(form, [&] {
                return !state.Playing && !state.Thinking &&
                       (state.SideToMove == 0 || !IsNoSquare(state.Target[1]));
            });
        }
        QCOMPARE(int(state.SideToMove), 0);
        const QString shown = QStringLiteral("Draw: position repeated 3 times");
        QCOMPARE(QString::fromStdU16String(form.View()->LastText), shown);
        QCOMPARE(form.accStatus->Text(), shown);
        QCOMPARE(state.Score[1], scores[0]);
        QCOMPARE(state.Score[2], scores[1]);
    }

    // The hint is the person's: not while the computer waits to move or a move plays, and the
    // menu shows it so.
    void hintOnlyWhileAPersonChooses() {
        TFormDrelk& form = MakeForm(kAgainstLevelOne);
        TGameState& state = form.State();
        const QList<QAction*> menu = form.ViewMenu()->actions();
        QVERIFY(menu.contains(form.actHint));
        QVERIFY(menu.contains(form.actAnalyse));
        apptest::TickUntil(form, [&] { return form.HintAvailable(); });
        QCOMPARE(int(state.SideToMove), 1);
        QVERIFY(form.actHint->isEnabled());
        QVERIFY(!form.actAnalyse->isEnabled());

        QTest::keyClick(&form, static_cast<Qt::Key>(Qt::Key_0 + state.TargetDistance));
        QCOMPARE(Moves.size(), size_t(1));
        // The move plays, then the computer waits before choosing: no hint in either.
        bool sawPlaying = false;
        bool sawThinking = false;
        for (int i = 0; i < 2000 && Moves.size() < 2 && state.SideToMove != 0; ++i) {
            sawPlaying = sawPlaying || state.Playing;
            sawThinking = sawThinking || state.Thinking;
            if (state.Playing || state.Thinking) {
                form.ViewMenu()->aboutToShow();
                QVERIFY(!form.actHint->isEnabled());
                QTest::keyClick(&form, Qt::Key_H);
                QVERIFY(!Hinted(form));
                QCOMPARE(form.HintMarkWidget(), nullptr);
            }
            state.TimeBase -= 10000;
            form.tmrTickTimerEvent();
        }
        QVERIFY(sawPlaying);
        QVERIFY(sawThinking);
        if (state.SideToMove == 0) {
            QSKIP("the computer's move ended the game");
        }
        QCOMPARE(Moves.size(), size_t(2));
        QCOMPARE(Moves[1].Mover, 2);
        // Back to the person once the computer's move has played.
        apptest::TickUntil(form, [&] { return form.HintAvailable(); });
        QVERIFY(form.actHint->isEnabled());
        form.actHint->trigger();
        QVERIFY(Hinted(form));
    }

    // A whole game between two people, then the dialog: every move and both players' figures
    // as drelk-sim analyse gives them for the same board and moves.
    void analysisDialogAgreesWithTheSimulator() {
        TFormDrelk& form = MakeForm(kTwoPeople);
        TGameState& state = form.State();
        SeedRandom(515);
        form.cmdNewGameClick();
        QVERIFY(!form.AnalysisAvailable());
        // Player 1 takes the longer distance, player 2 the shorter one except every third move.
        int turn = 0;
        while (state.SideToMove != 0 && turn < 400) {
            apptest::TickUntil(form, [&] { return form.HintAvailable() || state.SideToMove == 0; });
            if (state.SideToMove == 0) {
                break;
            }
            const bool two = !IsNoSquare(state.Target[2]);
            const bool longer = state.SideToMove == 1 ? true : turn % 3 == 0;
            const int distance = state.TargetDistance + (two && longer ? 1 : 0);
            QTest::keyClick(&form, static_cast<Qt::Key>(Qt::Key_0 + distance));
            ++turn;
        }
        QCOMPARE(int(state.SideToMove), 0);
        QVERIFY(form.AnalysisAvailable());
        const std::vector<TPlayedMove> kept = form.EndedGame()->Moves;
        QCOMPARE(kept.size(), Moves.size());
        for (size_t k = 0; k < kept.size(); ++k) {
            QCOMPARE(kept[k].Mover, Moves[k].Mover);
            QCOMPARE(kept[k].Distance, Moves[k].Distance);
        }

        // drelk-sim's analysis of the same game.
        std::vector<nlohmann::json> lines;
        PrintAnalysis(RecordOf(state, kept), [&](const std::string& line) {
            lines.push_back(nlohmann::json::parse(line));
        });
        QCOMPARE(lines.size(), kept.size() + 2);

        std::vector<QStringList> moveRows;
        std::vector<QStringList> playerRows;
        TModalDriver driver;
        driver.When<TDlgAnalysis>([&](TDlgAnalysis* dialog) {
            for (int r = 0; r < dialog->tblMoves->rowCount(); ++r) {
                QStringList row;
                for (int c = 0; c < dialog->tblMoves->columnCount(); ++c) {
                    row << dialog->tblMoves->item(r, c)->text();
                }
                moveRows.push_back(row);
            }
            for (int r = 0; r < dialog->tblPlayers->rowCount(); ++r) {
                QStringList row;
                for (int c = 0; c < dialog->tblPlayers->columnCount(); ++c) {
                    row << dialog->tblPlayers->item(r, c)->text();
                }
                playerRows.push_back(row);
            }
            dialog->cmdClose->click();
        });
        QTest::keyClick(&form, Qt::Key_A);
        QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
        QVERIFY(driver.Acted);

        QCOMPARE(moveRows.size(), kept.size());
        double lostSeen = 0;
        for (size_t k = 0; k < kept.size(); ++k) {
            const nlohmann::json& sim = lines[k];
            const QStringList& row = moveRows[k];
            QCOMPARE(row[0].toInt(), sim.at("move").get<int>());
            QCOMPARE(row[1], form.PlayerName(sim.at("mover").get<int>()));
            QCOMPARE(row[3].toInt(), sim.at("played").get<int>());
            QCOMPARE(row[4].toInt(), sim.at("best").get<int>());
            // Two decimals in the window, six in the simulator's line.
            QVERIFY2(std::fabs(row[5].toDouble() - sim.at("lost").get<double>()) <= 0.005 + 1e-6,
                     qPrintable(row.join(QStringLiteral(" | "))));
            lostSeen += sim.at("lost").get<double>();
        }
        // A game with nothing lost would check nothing of the figures.
        QVERIFY(lostSeen > 1.0);
        for (int p = 1; p <= 2; ++p) {
            const nlohmann::json& sim = lines[kept.size() + p - 1];
            const QStringList& row = playerRows[p - 1];
            QCOMPARE(sim.at("player").get<int>(), p);
            QCOMPARE(row[0], form.PlayerName(p));
            QCOMPARE(row[1].toInt(), sim.at("moves").get<int>());
            QVERIFY(std::fabs(row[2].toDouble() - sim.at("lost").get<double>()) <= 0.005 + 1e-6);
            QVERIFY(std::fabs(row[3].toDouble() - sim.at("meanLost").get<double>()) <=
                    0.005 + 1e-6);
            QCOMPARE(row[4].toInt(), sim.at("mistakes").get<int>());
        }

        // The next game keeps the last one for analysis until it ends in turn.
        form.cmdNewGameClick();
        QVERIFY(form.AnalysisAvailable());
        QCOMPARE(form.EndedGame()->Moves.size(), kept.size());
    }

    void hintWordsAsAPlayerReadsThem_data() {
        QTest::addColumn<double>("points");
        QTest::addColumn<QString>("text");
        QTest::newRow("plus") << 12.44 << QStringLiteral("+12.4");
        QTest::newRow("real minus") << -3.06 << QStringLiteral("\u22123.1");
        QTest::newRow("rounds to zero") << -0.04 << QStringLiteral("0.0");
        QTest::newRow("a win") << 1003.0 << QStringLiteral("+1003.0");
    }

    void hintWordsAsAPlayerReadsThem() {
        QFETCH(double, points);
        QFETCH(QString, text);
        QCOMPARE(ExpectedPointsText(points), text);
        TOfferAdvice advice;
        advice.Choices = {{2, points}, {3, -points}};
        advice.Best = points >= 0 ? 2 : 3;
        QCOMPARE(HintText(advice), QStringLiteral("2 squares: %1 expected, 3 squares: %2. Best: "
                                                  "%3 squares.")
                                       .arg(text, ExpectedPointsText(-points))
                                       .arg(advice.Best));
    }
};

QTEST_MAIN(ExactPlayTest)
#include "exact_play_test.moc"
