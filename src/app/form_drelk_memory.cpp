// TFormDrelk's memory: taking moves back, the statistics and series scores kept across runs, and
// the How-to-play page of the first start.
#include "app/application_title.h"
#include "app/dlg_how_to_play.h"
#include "app/dlg_statistics.h"
#include "app/exact_hints.h"
#include "app/form_drelk.h"
#include "app/game_memory.h"
#include "app/net_game.h"
#include "app/view/board_view.h"
#include "game/game_record.h"
#include "game/statistics_file.h"
#include "game/turn_flow.h"

#include <QMessageBox>
#include <QTimer>

#include <ctime>

namespace {

std::string NameOf(const std::u16string& name) {
    return QString::fromStdU16String(name).toStdString();
}

} // namespace

void TFormDrelk::LoadMemory() {
    MemoryMessage =
        QString::fromStdString(GameMemory->Load(StatisticsFileName(), std::time(nullptr)));
    if (const auto series = GameMemory->SeriesFor(NameOf(Names[1]), NameOf(Names[2]))) {
        SetScores(*Game, series->first, series->second);
    }
}

void TFormDrelk::StoreMemory(bool tellProblem) {
    if (BoardView == nullptr) {
        return;
    }
    const std::string error =
        GameMemory->Save(NameOf(Names[1]), NameOf(Names[2]), Game->Score[1], Game->Score[2]);
    if (error.empty() || MemoryProblemTold || Closing || !tellProblem) {
        return;
    }
    MemoryProblemTold = true;
    QMessageBox::warning(this, ApplicationTitle(),
                         QStringLiteral("The statistics could not be stored: %1. They are kept "
                                        "while the program runs and stored again after each game.")
                             .arg(QString::fromStdString(error)));
}

void TFormDrelk::GameEndShown(TStatusKind kind) {
    if (BoardView == nullptr) {
        return;
    }
    if (!GameRecord->StatusShown(*Game, kind)) {
        return;
    }
    GameMemory->RecordGame(*GameRecord, NameOf(Names[1]), NameOf(Names[2]));
    if (GameMemory->Unsaved()) {
        // A draw's bonus is added just after its text is shown: the scores are stored once the
        // game has settled.
        QTimer::singleShot(0, this, [this] { StoreMemory(); });
    }
}

bool TFormDrelk::CanUndo() const {
    if (NetworkGame() != nullptr) {
        return CreateDone && !InSearch && NetworkGame()->CanAskUndo();
    }
    return CreateDone && !InSearch && GameRecord->CanUndo(*Game);
}

void TFormDrelk::UndoMove() {
    if (!CanUndo()) {
        return;
    }
    // The other player is asked on the other machine; the move goes back once they agree.
    if (NetworkGame() != nullptr) {
        NetworkGame()->AskUndo();
        return;
    }
    if (Game->Level[1] == 0 && Game->Level[2] == 0) {
        const TUndone next = GameRecord->NextUndo(*Game);
        QMessageBox box(QMessageBox::Question, ApplicationTitle(),
                        next == TUndone::NewGame
                            ? QStringLiteral("Go back to the game that New Game replaced? Do it "
                                             "only if both players agree.")
                            : QStringLiteral("Take the last move back? Do it only if both "
                                             "players agree."),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        if (box.exec() != QMessageBox::Yes) {
            return;
        }
        // The game may have moved on while the question was open.
        if (!GameRecord->CanUndo(*Game)) {
            return;
        }
    }
    TakeBackInRecord();
}

void TFormDrelk::TakeBackInRecord() {
    if (GameRecord->Undo(*Game) == TUndone::EndedGame) {
        GameMemory->TakeBackGame();
    }
    // What was drawn for the moves taken back goes with them.
    BoardView->ClearTrace();
    BoardView->DrawScorePanel(*BoardView->BoardSurface());
    BoardView->RefreshBoard();
    UpdateKeySelection();
    UpdateAccessibleTexts();
    if (GameMemory->Unsaved()) {
        StoreMemory();
    }
}

void TFormDrelk::ShowStatisticsDialog() {
    if (!CreateDone) {
        return;
    }
    // What the dialog shows includes the series as it stands on the board.
    StoreMemory();
    TDlgStatistics dialog(
        GameMemory->Statistics(),
        [this]() -> const TStatistics& {
            GameMemory->ResetPlayers();
            StoreMemory();
            return GameMemory->Statistics();
        },
        this);
    dialog.exec();
    RestartClock(*Game);
}

void TFormDrelk::ShowFirstStartPage() {
    // The About box before it may have been closed by the window's own closing.
    if (FirstStartPage != nullptr || Closing || !isVisible()) {
        return;
    }
    // Beside the board rather than in front of it: the new player may try a move while reading.
    auto* page = new TDlgHowToPlay(this);
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->setModal(false);
    // The program ends with its window, whether or not the page is still open.
    page->setAttribute(Qt::WA_QuitOnClose, false);
    FirstStartPage = page;
    page->show();
}
