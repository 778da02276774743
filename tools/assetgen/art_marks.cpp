// The offer's distance digits and the marks of the last move's trace, set pixel by pixel so that
// they stay crisp at every zoom.
#include "artwork.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace {

// A shape as rows of text: '#' is filled with the light colour, anything else is empty. The
// dark outline that every piece of the art has is added round the filled pixels.
template <std::size_t Rows>
using TShape = std::array<std::string_view, Rows>;

constexpr TShape<DigitGlyphHeight> DigitShapes[3] = {
    {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},
    {"####.", "....#", "....#", ".###.", "....#", "....#", "####."},
};

// The dot left on each square the last move passed.
constexpr TShape<3> DotShape = {".#.", "###", ".#."};

// An arrow through a valve, pointing left; the right one is its mirror image.
constexpr TShape<5> ArrowShape = {
    "..#....", ".##....", "#######", ".##....", "..#....",
};

// Draws the shape with its top-left filled cell at (x + 1, y + 1), the outline round it.
template <std::size_t Rows>
void Stamp(TCanvas& canvas, int x, int y, const TShape<Rows>& shape, bool mirrored) {
    const int height = static_cast<int>(Rows);
    const int width = static_cast<int>(shape[0].size());
    auto filled = [&](int sx, int sy) {
        if (sx < 0 || sy < 0 || sx >= width || sy >= height) {
            return false;
        }
        return shape[sy][mirrored ? width - 1 - sx : sx] == '#';
    };
    const TRgb8 light = ToRgb8(Theme::Ivory);
    const TRgb8 dark = ToRgb8(Theme::Outline);
    for (int sy = -1; sy <= height; ++sy) {
        for (int sx = -1; sx <= width; ++sx) {
            if (filled(sx, sy)) {
                canvas.SetPixel(x + 1 + sx, y + 1 + sy, light, 255);
                continue;
            }
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy) {
                for (int dx = -1; dx <= 1 && !edge; ++dx) {
                    edge = filled(sx + dx, sy + dy);
                }
            }
            if (edge) {
                canvas.SetPixel(x + 1 + sx, y + 1 + sy, dark, 255);
            }
        }
    }
}

} // namespace

std::vector<TArtwork> DrawMoveMarks() {
    std::vector<TArtwork> art;
    TArtwork digits{"offerdig", TCanvas(DigitCellWidth * 3, DigitCellHeight), true};
    for (int d = 0; d < 3; ++d) {
        Stamp(digits.Canvas, DigitCellWidth * d, 0, DigitShapes[d], false);
    }
    art.push_back(std::move(digits));

    TArtwork marks{"trace", TCanvas(TraceDotCell + 2 * TraceArrowWidth, TraceArrowHeight), true};
    const int dotTop = (TraceArrowHeight - TraceDotCell) / 2;
    Stamp(marks.Canvas, 0, dotTop, DotShape, false);
    Stamp(marks.Canvas, TraceDotCell, 0, ArrowShape, false);
    Stamp(marks.Canvas, TraceDotCell + TraceArrowWidth, 0, ArrowShape, true);
    art.push_back(std::move(marks));
    return art;
}
