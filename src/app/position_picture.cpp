// TPositionPicture: a past turn put into a game state of its own and drawn by the board view.
#include "app/position_picture.h"

#include "app/view/move_marks.h"
#include "game/board.h"
#include "game/moves.h"
#include "game/playback.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cstring>

const QColor TPositionPicture::PlayedColour(200, 30, 30);
const QColor TPositionPicture::BestColour(20, 140, 40);

namespace {

// The valve animation ends within a few steps; the bound only guards the loop.
constexpr int kValveStepLimit = 16;
// Every square is this many pixels high.
constexpr int kSquareHeight = 41;

// The frame runs along the square's top and bottom and only a little way down its sides, where
// the valves are.
void FrameSquare(QPainter& painter, TPoint square, const QColor& colour, Qt::PenStyle style,
                 bool edged) {
    const TPoint origin = SquareOrigin(square.X, square.Y);
    const QRectF r =
        QRectF(origin.X + 2, origin.Y + 2, SquareWidth(square.X) - 4, kSquareHeight - 4)
            .translated(-PositionPictureArea.topLeft());
    constexpr double stub = 6;
    QPainterPath frame;
    for (const double y : {r.top(), r.bottom()}) {
        const double end = y == r.top() ? y + stub : y - stub;
        frame.moveTo(r.left(), end);
        frame.lineTo(r.left(), y);
        frame.lineTo(r.right(), y);
        frame.lineTo(r.right(), end);
    }
    painter.setBrush(Qt::NoBrush);
    // A white edge under the colour keeps the frame in sight on a square of the same colour.
    if (edged) {
        QPen edge(Qt::white, 4);
        edge.setJoinStyle(Qt::MiterJoin);
        painter.strokePath(frame, edge);
    }
    QPen pen(colour, 2, style);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.strokePath(frame, pen);
}

} // namespace

TPositionPicture::TPositionPicture(TPX8Library& library)
    : View(std::make_unique<TBoardView>(library, Game, Names)) {
    View->SetDevice(Screen.DC());
    TPX8ImageData& board = *View->BoardSurface();
    FillBackground(board);
    DrawBoardFrames(board);
}

TPositionPicture::~TPositionPicture() = default;

QImage TPositionPicture::Render(const TTurnView& turn, int played, int best) {
    static_cast<TGamePosition&>(Game) = turn;
    Game.Playing = false;
    Game.AnimPlayer = 0;
    Game.Frozen[1] = Game.Frozen[2] = false;
    for (int step = 0; step < kValveStepLimit && Game.ValveAnimating; ++step) {
        StepValves(Game);
    }
    // The way the move played went: worked out on a copy, as the game worked it out.
    TMoveTrace trace;
    if (TargetOfDistance(Game, played) != 0) {
        TGameState after = Game;
        BuildScript(after, ResolveCommit(after, played));
        trace = TraceOfScript(after);
    }
    View->SetTrace(std::move(trace));
    View->MarkAllSquaresDirty();
    Game.PieceDirty[1] = Game.PieceDirty[2] = true;
    View->RefreshBoard();

    const QRect area = PositionPictureArea;
    QImage picture(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        std::memcpy(picture.scanLine(y),
                    Screen.Data().data() + static_cast<size_t>(area.top() + y) * Screen.Width() +
                        area.left(),
                    static_cast<size_t>(area.width()) * 4);
    }
    QPainter painter(&picture);
    if (const int b = TargetOfDistance(Game, best); b != 0) {
        FrameSquare(painter, Game.Target[b], BestColour, Qt::SolidLine, true);
    }
    if (const int p = TargetOfDistance(Game, played); p != 0) {
        // Over the best square's frame when the move was the best one: red and green dashes.
        FrameSquare(painter, Game.Target[p], PlayedColour, Qt::DashLine, played != best);
    }
    return picture;
}
