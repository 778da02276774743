// TFormDrelk's guidance: the last move's trace, the pace, the points a game's end gave, the
// highlighted New Game button, and the hint that explains a computer's level.
#include "app/form_drelk.h"

#include "app/board_words.h"
#include "app/kiv_button_widget.h"
#include "app/name_text.h"
#include "app/view/board_view.h"
#include "app/view/move_marks.h"
#include "foundation/paths.h"
#include "game/turn_flow.h"
#include "px8/kiv_button.h"
#include "px8/px8_image_data.h"

#include <QAction>
#include <QActionGroup>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>

namespace {

// The points beside a score stay about four seconds.
constexpr int kGainTicks = 4000 / TickMilliseconds;
// The New Game button changes its look every 12 ticks: a calm beat of about 1.3 s.
constexpr int kPulseTicks = 12;
// The names-and-scores panel at 1x, and the height of its first line.
const QRect kPanel(218, 40, 225, 56);
constexpr int kPanelLine = 28;

struct TPaceItem {
    TPace Pace;
    const char* Name;
    const char* Text;
};
constexpr TPaceItem kPaceItems[] = {{TPace::Normal, "actPaceNormal", "Normal"},
                                    {TPace::Fast, "actPaceFast", "Fast"},
                                    {TPace::Instant, "actPaceInstant", "Instant"}};

} // namespace

void TFormDrelk::MakeGuidance() {
    pbxDrelk->installEventFilter(this);
    connect(cmdNewGame, &TKivButtonWidget::Decorate, this, [this] { DecorateNewGame(); });
}

void TFormDrelk::AddGuidanceMenuItems(QMenu* menu, QAction* before) {
    menu->insertSeparator(before);
    auto* lastMove = new QAction(QStringLiteral("Show Last Move"), menu);
    menu->insertAction(before, lastMove);
    lastMove->setObjectName(QStringLiteral("actShowLastMove"));
    lastMove->setCheckable(true);
    lastMove->setChecked(LastMoveShown);
    connect(lastMove, &QAction::toggled, this, [this](bool on) { SetShowLastMove(on); });
    auto* pace = new QMenu(QStringLiteral("Pace"), menu);
    menu->insertMenu(before, pace);
    pace->setObjectName(QStringLiteral("mnuPace"));
    auto* paces = new QActionGroup(pace);
    for (const TPaceItem& item : kPaceItems) {
        QAction* action = pace->addAction(QString::fromLatin1(item.Text));
        action->setObjectName(QString::fromLatin1(item.Name));
        action->setCheckable(true);
        action->setActionGroup(paces);
        connect(action, &QAction::triggered, this, [this, p = item.Pace] { SetPace(p); });
    }
    connect(menu, &QMenu::aboutToShow, this, [this, lastMove, pace] {
        lastMove->setChecked(LastMoveShown);
        for (const TPaceItem& item : kPaceItems) {
            if (auto* a = pace->findChild<QAction*>(QString::fromLatin1(item.Name))) {
                a->setChecked(item.Pace == Pace());
            }
        }
    });
}

void TFormDrelk::SetShowLastMove(bool on) {
    LastMoveShown = on;
    if (BoardView != nullptr) {
        BoardView->SetTraceShown(on);
        BoardView->RefreshBoard();
    }
}

void TFormDrelk::SetPace(TPace pace) {
    ::SetPace(*Game, pace);
}

TPace TFormDrelk::Pace() const {
    return Game->Pace;
}

bool TFormDrelk::InvitesNewGame() const {
    return CreateDone && Game->SideToMove == 0 && !Game->Playing;
}

QString TFormDrelk::ScoreHint(int player) const {
    if (player != 1 && player != 2) {
        return {};
    }
    return QStringLiteral("%1: %2").arg(NameInText(PlayerName(player)),
                                        LevelWords(Game->Level[player]));
}

void TFormDrelk::ScoreGained(int player) {
    if (BoardView == nullptr || (player != 1 && player != 2)) {
        return;
    }
    // The game adds points only at a game's end: a win, or the bonus of a draw.
    const auto gained = static_cast<uint16_t>(Game->Score[player] - ShownScores[player - 1]);
    ShownScores[player - 1] = Game->Score[player];
    if (gained == 0 || gained >= 0x8000) {
        return;
    }
    GainTicks = kGainTicks;
    BoardView->SetGain(player, gained);
}

void TFormDrelk::AdvanceGuidance() {
    if (BoardView == nullptr) {
        return;
    }
    if (GainTicks > 0) {
        // A reset of the scores takes the figure away with the points it explained.
        const int p = BoardView->GainPlayer();
        const bool reset = p != 0 && Game->Score[p] != ShownScores[p - 1];
        if (--GainTicks == 0 || reset) {
            GainTicks = 0;
            BoardView->SetGain(0, 0);
        }
    }
    // Scores set by other commands (a reset, a series carried on) are taken as shown.
    if (GainTicks == 0) {
        ShownScores[0] = Game->Score[1];
        ShownScores[1] = Game->Score[2];
    }
    const bool invite = InvitesNewGame();
    bool lit = PulseLit;
    if (!invite) {
        PulseTicks = 0;
        lit = false;
    } else if (PlayVisible() && ++PulseTicks >= kPulseTicks) {
        PulseTicks = 0;
        lit = !lit;
    }
    if (lit != PulseLit) {
        PulseLit = lit;
        cmdNewGame->Button().Compose();
    }
}

void TFormDrelk::DecorateNewGame() {
    TKivButton& b = cmdNewGame->Button();
    TPX8ImageData* work = b.CurrentWorkSurface();
    TPX8ImageData* source = b.SourceSurface();
    if (!PulseLit || work == nullptr || source == nullptr || b.FrameCount() < 2) {
        return;
    }
    // The highlight is the button's own pressed look, so it stays in the art's style.
    work->Blit({0, 0}, *source, {0, b.Height, b.Width, 2 * b.Height});
}

bool TFormDrelk::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pbxDrelk && event->type() == QEvent::ToolTip && CreateDone) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::optional<QPoint> point = ZoomView.ToPicture(help->pos());
        if (point && kPanel.contains(*point)) {
            const int player = point->y() < kPanel.top() + kPanelLine ? 1 : 2;
            QToolTip::showText(help->globalPos(), RichTextOfPlain(ScoreHint(player)), pbxDrelk);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
