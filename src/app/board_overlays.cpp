// Placing the marks over the board's squares at the zoom, and painting them band by band.
#include "app/board_overlays.h"

#include "app/window_zoom.h"
#include "game/board.h"

#include <QPainter>

namespace {

// The piece's square within a board square is this wide and high.
constexpr int kPieceSize = 35;
// The art's teal and cream, which both marks are drawn in.
const QColor kEdge(29, 102, 115);
const QColor kCream(238, 231, 213);

// A rectangular ring of the given width just inside r.
void Band(QPainter& painter, const QRect& r, int width, const QColor& colour) {
    painter.fillRect(r.x(), r.y(), r.width(), width, colour);
    painter.fillRect(r.x(), r.bottom() + 1 - width, r.width(), width, colour);
    painter.fillRect(r.x(), r.y(), width, r.height(), colour);
    painter.fillRect(r.right() + 1 - width, r.y(), width, r.height(), colour);
}

} // namespace

TCellOverlay::TCellOverlay(QWidget* parent, const char* name, int margin)
    : QWidget(parent), Margin(margin) {
    setObjectName(QString::fromLatin1(name));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TCellOverlay::PlaceOver(TPoint square, const TZoomMap& map) {
    const TPoint origin = PieceOrigin(square);
    const int m = Margin;
    const QRect place =
        map.ToClient(QRect(origin.X - m, origin.Y - m, kPieceSize + 2 * m, kPieceSize + 2 * m));
    if (geometry() != place || ZoomFactor != map.Zoom()) {
        ZoomFactor = map.Zoom();
        setGeometry(place);
        update();
    }
    raise();
}

TKeySelectionFrame::TKeySelectionFrame(QWidget* parent) : TCellOverlay(parent, "KeySelection", 2) {}

void TKeySelectionFrame::paintEvent(QPaintEvent*) {
    // Only the bands of the frame are painted, each as thick as the board's pixels.
    QPainter painter(this);
    const int z = Zoom();
    Band(painter, rect(), z, kEdge);
    Band(painter, rect().adjusted(z, z, -z, -z), 2 * z, kCream);
    Band(painter, rect().adjusted(3 * z, 3 * z, -3 * z, -3 * z), z, kEdge);
}

THintMark::THintMark(QWidget* parent) : TCellOverlay(parent, "HintMark", 5) {}

void THintMark::paintEvent(QPaintEvent*) {
    // Only the corners: the target's own caret and the keyboard frame stay in view between them.
    QPainter painter(this);
    const int z = Zoom();
    const int arm = 13 * z;
    const QRect r = rect();
    // Each corner is a band of teal, cream and teal, as the keyboard frame's edges are.
    const auto corner = [&](const QRect& box, int width, const QColor& colour) {
        const int l = box.left();
        const int t = box.top();
        const int rr = box.right() + 1;
        const int b = box.bottom() + 1;
        const int a = arm - (box.left() - r.left());
        painter.fillRect(l, t, a, width, colour);
        painter.fillRect(l, t, width, a, colour);
        painter.fillRect(rr - a, t, a, width, colour);
        painter.fillRect(rr - width, t, width, a, colour);
        painter.fillRect(l, b - width, a, width, colour);
        painter.fillRect(l, b - a, width, a, colour);
        painter.fillRect(rr - a, b - width, a, width, colour);
        painter.fillRect(rr - width, b - a, width, a, colour);
    };
    corner(r, 5 * z, kEdge);
    corner(r.adjusted(z, z, -z, -z), 3 * z, kCream);
}
