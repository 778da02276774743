// A small sprite library for the board view's tests.
#include "view_fixture.h"

#include "px8/px8_stream.h"

namespace viewtest {

// Each entry is four bytes in blue, green, red order, with the fourth left zero; blue equals the
// index, so no two indices share a colour.
TPX8FileWriter::TPaletteBlock TestPalette() {
    TPX8FileWriter::TPaletteBlock palette{};
    for (int i = 0; i < 256; ++i) {
        palette[4 * i + 0] = static_cast<uint8_t>(i);              // blue
        palette[4 * i + 1] = static_cast<uint8_t>(255 - i);        // green
        palette[4 * i + 2] = static_cast<uint8_t>((i * 37) % 256); // red
    }
    return palette;
}

namespace {

// An image of cells, each filled by `index(column, row)` inside a keyed one-pixel border.
template <typename Index>
TPX8SourceImage Cells(const char* name, int columns, int rows, int w, int h, Index index) {
    TPX8SourceImage image;
    image.Name = name;
    image.Width = static_cast<uint16_t>(columns * w);
    image.Height = static_cast<uint16_t>(rows * h);
    image.Transparent = true;
    image.TransparentIndex = Key;
    // The whole image starts as the key colour, so each cell's border stays transparent.
    image.Pixels.assign(size_t(image.Width) * image.Height, Key);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Running from 1 to size minus 2 leaves a one-pixel keyed frame: a 35-pixel cell fills
            // only its inner 33 by 33.
            for (int y = 1; y < h - 1; ++y) {
                for (int x = 1; x < w - 1; ++x) {
                    image.Pixels[size_t(r * h + y) * image.Width + size_t(c * w + x)] = index(c, r);
                }
            }
        }
    }
    return image;
}

} // namespace

TPX8FileWriter BoardImages() {
    TPX8FileWriter writer;
    writer.SetPalette(TestPalette());
    // 17 by 2 cells of 35 pixels make a 595 by 70 image; cell (16, 0) holds the home marker
    // instead of a piece.
    writer.AddImage(Cells("pieces", 17, 2, 35, 35, [](int c, int r) {
        return c == 16 && r == 0 ? HomeMarkerIndex : PieceIndex(c, r);
    }));
    writer.AddImage(
        Cells("valves", 4, 4, 11, 40, [](int c, int r) { return ValveIndex(c, r + 1); }));
    writer.AddImage(Cells("caret", 1, 5, 20, 20, [](int, int r) { return CaretIndex(r); }));
    // The title is opaque and of one index throughout.
    TPX8SourceImage title;
    title.Name = "title";
    title.Width = 210;
    title.Height = 80;
    title.Pixels.assign(size_t(title.Width) * title.Height, TitleIndex);
    writer.AddImage(title);
    return writer;
}

ViewRig::ViewRig() : ViewRig(BoardImages()) {}

ViewRig::ViewRig(const TPX8FileWriter& writer) {
    Library.OpenStream(std::make_unique<TPX8MemoryStream>(writer.Bytes()), "test.px8");
    State.Board[1][1].Colour = ColourHome1;
    State.Board[8][1].Colour = ColourHome2;
    State.Board[1][7].Colour = ColourCorner;
    State.Board[8][7].Colour = ColourCorner;
    State.Pos[1] = {1, 1};
    State.Pos[2] = {8, 1};
    State.Facing[1] = 6;
    State.Facing[2] = 6;
    View = std::make_unique<TBoardView>(Library, State, Names);
    View->SetDevice(Screen.DC());
}

// Each StartLine is paired with UnlockSegment at the same point, after the pixel is read.
uint8_t ViewRig::At(int32_t x, int32_t y) {
    TPX8ImageData& s = *View->BoardSurface();
    uint8_t value = *s.StartLine(x, y);
    s.UnlockSegment(x, y);
    return value;
}

uint32_t ViewRig::Shown(uint8_t index) {
    const TPX8FileWriter::TPaletteBlock palette = TestPalette();
    const uint8_t* p = &palette[4 * size_t(index)];
    // Builds an opaque 0xAARRGGBB value from the test palette: index 1 has blue 1, green 254 and
    // red 37, giving 0xFF25FE01.
    return 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

} // namespace viewtest
