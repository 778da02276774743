// Tests of the analysis that shows each move's board: the board of a chosen move is the board the
// window showed at that turn, the marks sit on the squares played and best, the keys step through
// the moves, and the window's board is untouched.
#include "app/dlg_analysis.h"
#include "app/form_drelk.h"
#include "app/position_picture.h"
#include "app/view/board_view.h"
#include "app_test_support.h"
#include "game/board.h"
#include "game/moves.h"
#include "game/random.h"
#include "game/turn_flow.h"
#include "px8/px8_library.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

using apptest::Committed;
using apptest::TCommitSpy;
using apptest::TModalDriver;
using apptest::TSettingsFolder;

namespace {

constexpr char kTwoPeople[] = "[Options]\nAutolevel 1=0\nAutolevel 2=0\nShowSplash=0\n";

// A square of the board in the picture's co-ordinates.
QRect SquareInPicture(TPoint square) {
    const TPoint origin = SquareOrigin(square.X, square.Y);
    return QRect(origin.X, origin.Y, SquareWidth(square.X), 41)
        .translated(-PositionPictureArea.topLeft());
}

// What the window showed at a person's turn, and what the move then did.
struct TTurnSeen {
    QImage Board;
    TPoint Targets[2];
    // The distance of the nearer target, and the distance played.
    int Near = 0;
    int Distance = 0;
    // Every square the move's trace passed, its start and its end included.
    std::vector<TPoint> Passed;
};

bool HasColour(const QImage& image, const QRect& area, const QColor& colour) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) == colour) {
                return true;
            }
        }
    }
    return false;
}

// Where the picture of a turn differs from what the window showed, outside the squares the
// offer, the move's way and the marks may change; empty when it does not.
QString Difference(const QImage& picture, const TTurnSeen& turn) {
    if (picture.size() != turn.Board.size()) {
        return QStringLiteral("size %1x%2").arg(picture.width()).arg(picture.height());
    }
    QRegion allowed;
    for (const TPoint& target : turn.Targets) {
        if (!IsNoSquare(target)) {
            allowed += SquareInPicture(target);
        }
    }
    for (const TPoint& square : turn.Passed) {
        allowed += SquareInPicture(square);
    }
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (!allowed.contains(QPoint(x, y)) && picture.pixel(x, y) != turn.Board.pixel(x, y)) {
                return QStringLiteral("pixel %1,%2").arg(x).arg(y);
            }
        }
    }
    return {};
}

} // namespace

class AnalysisViewTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TSettingsFolder> Folder;
    std::unique_ptr<TFormDrelk> Form;
    std::vector<Committed> Moves;
    std::unique_ptr<TCommitSpy> Spy;
    std::vector<TTurnSeen> Turns;

    // A whole game between two people, the window's board kept at every turn once its valves
    // have settled; player 1 takes the longer distance, player 2 the shorter one.
    TFormDrelk& PlayAGame() {
        Form = apptest::MakeSpiedForm(*Folder, kTwoPeople, DRELK_RUNTIME_DIR, Moves, Spy);
        TFormDrelk& form = *Form;
        TGameState& state = form.State();
        // The window's own trace of the last move would differ from the move shown.
        form.SetShowLastMove(false);
        SeedRandom(2712);
        form.cmdNewGameClick();
        Turns.clear();
        while (state.SideToMove != 0 && Turns.size() < 400) {
            apptest::TickUntil(form, [&] {
                return state.SideToMove == 0 || (form.HintAvailable() && !state.ValveAnimating);
            });
            if (state.SideToMove == 0) {
                break;
            }
            TTurnSeen turn;
            turn.Board = form.DeviceImage().copy(PositionPictureArea);
            turn.Targets[0] = state.Target[1];
            turn.Targets[1] = state.Target[2];
            turn.Near = state.TargetDistance;
            const bool two = !IsNoSquare(state.Target[2]);
            turn.Distance = state.TargetDistance + (two && state.SideToMove == 1 ? 1 : 0);
            QTest::keyClick(&form, static_cast<Qt::Key>(Qt::Key_0 + turn.Distance));
            apptest::TickUntil(form, [&] { return !state.Playing; });
            turn.Passed = form.View()->Trace().Squares;
            Turns.push_back(std::move(turn));
        }
        return form;
    }

private slots:
    void init() { Folder = std::make_unique<TSettingsFolder>(); }

    void cleanup() {
        apptest::EndForm(Form);
        Folder.reset();
    }

    // Each move chosen in the list shows the board the window showed at that turn, with the
    // square played and the best one marked; the keys step through the moves as in a list.
    void choosingAMoveShowsItsBoard() {
        TFormDrelk& form = PlayAGame();
        QCOMPARE(int(form.State().SideToMove), 0);
        QCOMPARE(Moves.size(), Turns.size());
        QVERIFY(Turns.size() > 4);
        const QImage before = form.DeviceImage().copy();

        QStringList failures;
        int rows = 0;
        int bestMarked = 0;
        TModalDriver driver;
        driver.When<TDlgAnalysis>([&](TDlgAnalysis* dialog) {
            rows = dialog->tblMoves->rowCount();
            const auto check = [&](const char* how) {
                const int row = dialog->tblMoves->currentRow();
                if (row < 0 || row >= static_cast<int>(Turns.size())) {
                    failures << QStringLiteral("%1: row %2").arg(QLatin1String(how)).arg(row);
                    return;
                }
                const TTurnSeen& turn = Turns[row];
                const QImage& picture = dialog->PositionImage();
                const QString difference = Difference(picture, turn);
                if (!difference.isEmpty()) {
                    failures << QStringLiteral("%1, move %2: %3")
                                    .arg(QLatin1String(how))
                                    .arg(row + 1)
                                    .arg(difference);
                }
                const int playedTarget = turn.Distance == turn.Near ? 0 : 1;
                if (!HasColour(picture, SquareInPicture(turn.Targets[playedTarget]),
                               TPositionPicture::PlayedColour)) {
                    failures
                        << QStringLiteral("move %1: no mark on the square played").arg(row + 1);
                }
                const int best = dialog->tblMoves->item(row, 4)->text().toInt();
                const int bestTarget = best == turn.Near ? 0 : 1;
                if (!HasColour(picture, SquareInPicture(turn.Targets[bestTarget]),
                               TPositionPicture::BestColour)) {
                    failures << QStringLiteral("move %1: no mark on the best square").arg(row + 1);
                }
                if (best != turn.Distance) {
                    ++bestMarked;
                }
                if (!dialog->lblMove->text().startsWith(QStringLiteral("Move %1:").arg(row + 1))) {
                    failures << QStringLiteral("move %1: words %2")
                                    .arg(row + 1)
                                    .arg(dialog->lblMove->text());
                }
            };
            check("at the start");
            for (int k = 1; k < rows; ++k) {
                QTest::keyClick(dialog->tblMoves, Qt::Key_Down);
                check("Down");
            }
            QTest::keyClick(dialog->tblMoves, Qt::Key_Home);
            if (dialog->tblMoves->currentRow() != 0) {
                failures << QStringLiteral("Home: not the first move");
            }
            check("Home");
            QTest::keyClick(dialog->tblMoves, Qt::Key_End);
            if (dialog->tblMoves->currentRow() != rows - 1) {
                failures << QStringLiteral("End: not the last move");
            }
            check("End");
            QTest::keyClick(dialog->tblMoves, Qt::Key_PageUp);
            if (dialog->tblMoves->currentRow() >= rows - 1) {
                failures << QStringLiteral("Page Up: not an earlier move");
            }
            check("Page Up");
            dialog->cmdClose->click();
        });
        QTest::keyClick(&form, Qt::Key_A);
        QVERIFY2(driver.Failure.isEmpty(), qPrintable(driver.Failure));
        QVERIFY(driver.Acted);
        QCOMPARE(rows, static_cast<int>(Turns.size()));
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("\n"))));
        // Player 2 took the shorter distance throughout: somewhere it was not the best.
        QVERIFY(bestMarked > 0);
        // The window's board is as it was before the analysis.
        QVERIFY(form.DeviceImage() == before);
    }

    // The board beside the moves is shown at the window's zoom.
    void theBoardFollowsTheZoom() {
        TFormDrelk& form = PlayAGame();
        form.SetZoom(2);
        QCOMPARE(form.Zoom(), 2);
        QSize shown;
        int scale = 0;
        TModalDriver driver;
        driver.When<TDlgAnalysis>([&](TDlgAnalysis* dialog) {
            scale = dialog->PositionScale();
            shown = dialog->lblPosition->pixmap().size();
            dialog->cmdClose->click();
        });
        form.ShowAnalysis();
        QVERIFY2(driver.Acted, qPrintable(driver.Failure));
        QCOMPARE(scale, 2);
        QCOMPARE(shown, PositionPictureArea.size() * 2);
    }

    // However large the zoom, the dialog fits the screen: the board is shown as large as fits,
    // never larger than the zoom.
    void theDialogFitsTheScreen() {
        TFormDrelk& form = PlayAGame();
        TPX8Library library;
        library.Open(std::string(DRELK_RUNTIME_DIR) + "/drelk.px8");
        const QSize room = form.screen()->availableGeometry().size();
        for (int zoom : {1, 2, 4, 6}) {
            TDlgAnalysis dialog(&form, form.EndedGame()->Analyse(), form.EndedGame()->Names);
            dialog.ShowPositions(library, form.EndedGame()->Views, zoom);
            const int scale = dialog.PositionScale();
            QVERIFY2(scale >= 1 && scale <= zoom, qPrintable(QString::number(zoom)));
            if (zoom <= 2) {
                QCOMPARE(scale, zoom);
            }
            QVERIFY2(dialog.sizeHint().width() <= room.width() &&
                         dialog.sizeHint().height() <= room.height(),
                     qPrintable(QString::number(zoom)));
            QCOMPARE(dialog.lblPosition->pixmap().size(), PositionPictureArea.size() * scale);
            // A step larger would not have fitted, title bar and frame included.
            if (scale < zoom) {
                const QSize larger = dialog.sizeHint() + PositionPictureArea.size();
                QVERIFY(larger.width() > room.width() - 16 || larger.height() > room.height() - 48);
            }
        }
    }
};

QTEST_MAIN(AnalysisViewTest)
#include "analysis_view_test.moc"
