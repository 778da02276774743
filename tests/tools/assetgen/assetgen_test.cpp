// Checks of the art the build packs into drelk.px8, the sounds in wav/ and the pictures for the
// Qt program: sizes, transparency and the layouts the board view, the buttons and the fonts
// read them with.
#include "px8/font_metrics.h"
#include "px8/px8_library.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// CIE L*a*b* coordinates: L runs from 0 for black to 100 for white, and A and B are 0 for any
// grey.
struct TLab {
    double L = 0, A = 0, B = 0;
};

// The 8-bit sRGB channels are linearised with the sRGB curve, mixed into XYZ, and X and Z are
// divided by the D65 white (Y is already 1). The result then goes through Lab's cube root,
// replaced below 216/24389 by a straight segment that meets it. For example, (255, 255, 255) gives
// fx = fy = fz = 1 and so Lab (100, 0, 0).
TLab ToLab(int r8, int g8, int b8) {
    auto linear = [](double v) {
        v /= 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double r = linear(r8), g = linear(g8), b = linear(b8);
    auto f = [](double t) {
        return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
    };
    const double fx = f((0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047);
    const double fy = f(0.2126 * r + 0.7152 * g + 0.0722 * b);
    const double fz = f((0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// Plain Euclidean distance in Lab (CIE76). Thresholds such as 20 or 30 in the tests below are in
// these units.
double DeltaE(const TLab& a, const TLab& b) {
    return std::sqrt((a.L - b.L) * (a.L - b.L) + (a.A - b.A) * (a.A - b.A) +
                     (a.B - b.B) * (a.B - b.B));
}

// The distance from the grey axis, 0 for black, white and every grey.
double Chroma(const TLab& c) {
    return std::sqrt(c.A * c.A + c.B * c.B);
}

// Relative luminance for contrast ratios.
double Luminance(const std::array<uint8_t, 3>& c) {
    auto linear = [](double v) {
        v /= 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c[0]) + 0.7152 * linear(c[1]) + 0.0722 * linear(c[2]);
}

// One image of the library as palette indices.
struct TImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;
    bool Transparent = false;
    uint8_t Key = 0;

    // Pixels are stored row by row, with y widened to std::size_t before the multiply. x and y
    // must lie inside the image.
    uint8_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
    // In an opaque image every pixel counts as ink. In a keyed one, every pixel but the key index
    // does.
    bool Ink(int x, int y) const { return !Transparent || At(x, y) != Key; }
};

struct TBox {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

// Everything the tests read from the built library, loaded once.
class Library {
public:
    // The function-local static builds the library on the first call only, and every later test
    // reuses the same images and palette.
    static Library& Get() {
        static Library library;
        return library;
    }

    const TImage* Find(const std::string& name) const {
        auto it = Images.find(name);
        return it == Images.end() ? nullptr : &it->second;
    }
    const TImage& Image(const std::string& name) const {
        const TImage* image = Find(name);
        if (image == nullptr) {
            throw std::runtime_error("no image " + name);
        }
        return *image;
    }
    std::array<uint8_t, 3> Rgb(int index) const { return Palette[index]; }
    TLab Lab(int index) const {
        return ToLab(Palette[index][0], Palette[index][1], Palette[index][2]);
    }

    bool Opened = false;
    std::string Error;

private:
    // Any exception is caught and its message kept in Error, leaving Opened false. Art's SetUp
    // then fails each test with that message instead of the whole run stopping.
    Library() {
        try {
            TPX8Library library;
            library.Open(DRELK_PX8_FILE);
            for (int i = 0; i < 256; ++i) {
                const auto& p = *library.FilePalette;
                // Each file palette entry takes four bytes with blue first, green next and red
                // third. They are reordered here into RGB.
                Palette[i] = {p[4 * i + 2], p[4 * i + 1], p[4 * i]};
            }
            // Each name in the index is loaded, copied into a TImage and released before the next
            // one, so only one library image is held at a time.
            for (const auto& [name, offset] : *library.Index) {
                TImageNode* node = library.LoadImage(PX8ImageName(name));
                TPX8ImageData* surface = library.GetImageData(node);
                TImage image;
                image.Width = surface->Width;
                image.Height = surface->Height;
                image.Transparent = node->Image->Header.Transparent != 0;
                image.Key = node->Image->Header.TransparentIndex;
                image.Pixels.resize(static_cast<std::size_t>(image.Width) * image.Height);
                for (int y = 0; y < image.Height; ++y) {
                    // Rows are copied one at a time through StartLine, Width bytes of indices
                    // each, and each row is unlocked after its copy.
                    std::memcpy(image.Pixels.data() + static_cast<std::size_t>(y) * image.Width,
                                surface->StartLine(0, y), image.Width);
                    surface->UnlockSegment(0, y);
                }
                library.ReleaseImage(node);
                Images.emplace(name, std::move(image));
            }
            Opened = true;
        } catch (const std::exception& e) {
            Error = e.what();
        }
    }

    std::map<std::string, TImage> Images;
    // The palette starts zeroed and stays so if opening fails.
    std::array<std::array<uint8_t, 3>, 256> Palette{};
};

class Art : public ::testing::Test {
protected:
    // An ASSERT in SetUp ends the test at once, so no test body runs against an empty library.
    void SetUp() override { ASSERT_TRUE(Library::Get().Opened) << Library::Get().Error; }
    const Library& Lib() const { return Library::Get(); }
};

// The box must lie inside the image. It counts ink pixels only.
int InkCount(const TImage& image, const TBox& box) {
    int n = 0;
    for (int y = box.Top; y < box.Top + box.Height; ++y) {
        for (int x = box.Left; x < box.Left + box.Width; ++x) {
            n += image.Ink(x, y) ? 1 : 0;
        }
    }
    return n;
}

// The smallest box around the ink of a cell, relative to the cell; empty when there is none.
TBox InkBounds(const TImage& image, const TBox& cell) {
    // l and t start past the cell and r and b at -1, so the first ink pixel sets all four. If r is
    // still -1, no ink was found. Ink only at (3, 2) and (5, 2) gives {3, 2, 3, 1}.
    int l = cell.Width, t = cell.Height, r = -1, b = -1;
    for (int y = 0; y < cell.Height; ++y) {
        for (int x = 0; x < cell.Width; ++x) {
            if (image.Ink(cell.Left + x, cell.Top + y)) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
        }
    }
    return r < 0 ? TBox{} : TBox{l, t, r - l + 1, b - t + 1};
}

// Raw indices are compared, key pixels included, over a's size. b must fit at least that size
// inside the image.
bool SameCell(const TImage& image, const TBox& a, const TBox& b) {
    for (int y = 0; y < a.Height; ++y) {
        for (int x = 0; x < a.Width; ++x) {
            if (image.At(a.Left + x, a.Top + y) != image.At(b.Left + x, b.Top + y)) {
                return false;
            }
        }
    }
    return true;
}

// The mean is taken in Lab over ink pixels alone. With no ink the result is all zeros.
TLab MeanInkLab(const Library& lib, const TImage& image, const TBox& cell) {
    TLab sum;
    int n = 0;
    for (int y = cell.Top; y < cell.Top + cell.Height; ++y) {
        for (int x = cell.Left; x < cell.Left + cell.Width; ++x) {
            if (image.Ink(x, y)) {
                const TLab c = lib.Lab(image.At(x, y));
                sum.L += c.L;
                sum.A += c.A;
                sum.B += c.B;
                ++n;
            }
        }
    }
    if (n > 0) {
        sum.L /= n;
        sum.A /= n;
        sum.B /= n;
    }
    return sum;
}

double MedianInkLightness(const Library& lib, const TImage& image, const TBox& cell) {
    std::vector<double> l;
    for (int y = cell.Top; y < cell.Top + cell.Height; ++y) {
        for (int x = cell.Left; x < cell.Left + cell.Width; ++x) {
            if (image.Ink(x, y)) {
                l.push_back(lib.Lab(image.At(x, y)).L);
            }
        }
    }
    if (l.empty()) {
        return 0;
    }
    // nth_element places at size / 2 the value that sorted order would put there: the upper of the
    // two middle values for an even count. L values 10, 40, 20, 30 give 30.
    std::nth_element(l.begin(), l.begin() + l.size() / 2, l.end());
    return l[l.size() / 2];
}

// ---- the library as a whole ----------------------------------------------------------------

struct TRequired {
    const char* Name;
    int Width;
    int Height;
    bool Transparent;
    // Drawn art has shades; the small marks are the key, one light and one dark colour.
    std::size_t Colours = 5;
};

// Names and sizes the board view, the buttons and the fonts load; the font's width follows from
// its glyph table.
std::vector<TRequired> RequiredImages() {
    int fontWidth = 0;
    for (const TGlyphMetrics& g : Font07Metrics.Glyphs) {
        // The font image ends one column past the rightmost glyph, hence the + 1.
        fontWidth = std::max(fontWidth, g.X + g.Width + 1);
    }
    // These sizes match the layouts read later: pieces are 17 cells of 35 by 2 rows, valves 4 by 4
    // cells of 11 by 40, the caret 5 frames of 20, and each button 3 faces stacked.
    return {{"pieces", 595, 70, true},          {"valves", 44, 160, true},
            {"caret", 20, 100, true},           {"title", 201, 74, false},
            {"snd_btn", 35, 105, false},        {"name_btn", 91, 282, false},
            {"game_btn", 91, 282, false},       {"help_btn", 60, 105, false},
            {"abt_btn", 60, 105, false},        {"res_btn", 60, 105, false},
            {"07ma16ws", fontWidth, 150, true}, {"offerdig", 21, 9, true, 3},
            {"trace", 23, 7, true, 3}};
}

TEST_F(Art, EveryRequiredImageHasItsSizeAndTransparency) {
    for (const TRequired& r : RequiredImages()) {
        SCOPED_TRACE(r.Name);
        const TImage* image = Lib().Find(r.Name);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Width, r.Width);
        EXPECT_EQ(image->Height, r.Height);
        EXPECT_EQ(image->Transparent, r.Transparent);
        // A keyed image needs pixels of both kinds, an opaque one more than one colour.
        std::set<uint8_t> used(image->Pixels.begin(), image->Pixels.end());
        // The key counts as one of the colours here, so a keyed image needs the key and at least
        // Colours - 1 others.
        EXPECT_GE(used.size(), r.Colours);
        if (r.Transparent) {
            EXPECT_TRUE(used.count(image->Key));
        }
    }
}

TEST_F(Art, Px8toolVerifiesTheLibrary) {
    // Both paths are quoted so that spaces survive the shell. Output is discarded, so only the
    // exit status decides.
    const std::string command =
        std::string("\"") + PX8TOOL_PATH + "\" verify \"" + DRELK_PX8_FILE + "\" >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status. WIFEXITED rules out a death by signal before WEXITSTATUS
    // is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Art, PaletteKeepsTheFixedRoles) {
    EXPECT_EQ(Lib().Rgb(0), (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(Lib().Rgb(255), (std::array<uint8_t, 3>{255, 255, 255}));
    // Squares of different colours, the homes and the corners must be told apart at a glance,
    // and none may vanish into the outlines or the background.
    const std::vector<int> squares = {186, 188, 216, 100, 221, 82, 217};
    for (std::size_t i = 0; i < squares.size(); ++i) {
        for (std::size_t j = i + 1; j < squares.size(); ++j) {
            EXPECT_GT(DeltaE(Lib().Lab(squares[i]), Lib().Lab(squares[j])), 20)
                << squares[i] << " and " << squares[j];
        }
        // The thresholds are 20 between any two squares, 30 from index 0 and 15 from index 127.
        EXPECT_GT(DeltaE(Lib().Lab(squares[i]), Lib().Lab(0)), 30) << squares[i];
        EXPECT_GT(DeltaE(Lib().Lab(squares[i]), Lib().Lab(127)), 15) << squares[i];
    }
    // The frame rings are visible against the background and each other.
    EXPECT_GT(DeltaE(Lib().Lab(88), Lib().Lab(127)), 30);
    // Index 88 must differ from 127, and 128 from 0, by more than 30.
    EXPECT_GT(DeltaE(Lib().Lab(128), Lib().Lab(0)), 30);
}

// A 256-colour screen with 20 static colours shows entries 1-9 and 246-254 in its own colours;
// pictures that avoid them look the same there.
TEST_F(Art, NoPictureUsesTheEntriesOfStaticColours) {
    // Key pixels are skipped because they are never drawn. The break leaves one failure per
    // picture, at its first such pixel.
    for (const TRequired& r : RequiredImages()) {
        const TImage& image = Lib().Image(r.Name);
        for (std::size_t i = 0; i < image.Pixels.size(); ++i) {
            const uint8_t p = image.Pixels[i];
            if (image.Transparent && p == image.Key) {
                continue;
            }
            if ((p >= 1 && p <= 9) || (p >= 246 && p <= 254)) {
                ADD_FAILURE() << r.Name << " uses entry " << int(p) << " at pixel " << i;
                break;
            }
        }
    }
}

// ---- pieces -------------------------------------------------------------------------------

TBox PieceCell(int row, int column) {
    // Cells are 35 pixels square. For columns below 12, the column number is the piece's heading.
    return {35 * column, 35 * row, 35, 35};
}

TEST_F(Art, EveryPieceCellHasInkAndKeepsClearOfItsEdges) {
    const TImage& pieces = Lib().Image("pieces");
    std::vector<std::pair<int, int>> used;
    for (int row = 0; row < 2; ++row) {
        for (int c = 0; c < 12; ++c) {
            used.push_back({row, c});
        }
    }
    // The twelve headings of both rows are in use, and so is one further cell, column 16 of row 0.
    used.push_back({0, 16});
    for (auto [row, c] : used) {
        SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(c));
        const TBox cell = PieceCell(row, c);
        // More than 150 of the cell's 1225 pixels must be ink.
        EXPECT_GT(InkCount(pieces, cell), 150);
        // A clear border: neighbouring cells never bleed into each other.
        const TBox ink = InkBounds(pieces, cell);
        // Ink must lie within columns and rows 1..33, leaving a clear frame one pixel wide.
        EXPECT_GE(ink.Left, 1);
        EXPECT_GE(ink.Top, 1);
        EXPECT_LE(ink.Left + ink.Width, 34);
        EXPECT_LE(ink.Top + ink.Height, 34);
    }
}

TEST_F(Art, UnusedPieceCellsAreEmpty) {
    const TImage& pieces = Lib().Image("pieces");
    // Columns 12 to 16 are checked in row 1, and 12 to 15 in row 0, since column 16 of row 0 is in
    // use.
    for (int c = 12; c < 17; ++c) {
        EXPECT_EQ(InkCount(pieces, PieceCell(1, c)), 0) << "row 1 column " << c;
        if (c != 16) {
            EXPECT_EQ(InkCount(pieces, PieceCell(0, c)), 0) << "row 0 column " << c;
        }
    }
}

// Heading c must be heading 0 turned c twelfths clockwise: turning the cell back must give
// nearly the same ink.
TEST_F(Art, HeadingsAreOnePieceTurnedClockwise) {
    const TImage& pieces = Lib().Image("pieces");
    for (int row = 0; row < 2; ++row) {
        for (int c = 1; c < 12; ++c) {
            SCOPED_TRACE("row " + std::to_string(row) + " heading " + std::to_string(c));
            // Heading c turns by c × 30 degrees, expressed in radians.
            const double a = c * M_PI / 6;
            int both = 0, either = 0;
            for (int y = 0; y < 35; ++y) {
                for (int x = 0; x < 35; ++x) {
                    // Where this pixel of heading 0 lands once turned clockwise by a.
                    const double dx = x + 0.5 - 17.5, dy = y + 0.5 - 17.5;
                    // With y growing downwards, this rotation turns clockwise on screen. For c = 3
                    // (90 degrees), the top-middle offset (0, -17) maps to (17, 0), the right
                    // middle, so up turns to right. A pixel that maps outside the cell counts as
                    // no ink in heading c.
                    const int tx =
                        static_cast<int>(std::floor(17.5 + dx * std::cos(a) - dy * std::sin(a)));
                    const int ty =
                        static_cast<int>(std::floor(17.5 + dx * std::sin(a) + dy * std::cos(a)));
                    const bool ink0 = pieces.Ink(x, 35 * row + y);
                    const bool inkc = tx >= 0 && ty >= 0 && tx < 35 && ty < 35 &&
                                      pieces.Ink(35 * c + tx, 35 * row + ty);
                    both += ink0 && inkc ? 1 : 0;
                    either += ink0 || inkc ? 1 : 0;
                }
            }
            // both / either is the overlap of the two ink sets over their union. Above 0.85, small
            // differences along the edges still pass.
            EXPECT_GT(double(both) / either, 0.85);
        }
    }
}

// Heading 0 points up: the piece is narrower towards its nose than towards its tail.
TEST_F(Art, HeadingZeroFacesUp) {
    const TImage& pieces = Lib().Image("pieces");
    for (int row = 0; row < 2; ++row) {
        const TBox ink = InkBounds(pieces, PieceCell(row, 0));
        // Ink is counted in the top and bottom quarters of the ink's height, across the whole cell
        // width. The nose quarter must hold less than half the tail quarter.
        const int quarter = ink.Height / 4;
        const int top = InkCount(pieces, {0, 35 * row + ink.Top, 35, quarter});
        const int bottom =
            InkCount(pieces, {0, 35 * row + ink.Top + ink.Height - quarter, 35, quarter});
        // top * 2 < bottom means the nose quarter holds less than half the ink of the tail
        // quarter.
        EXPECT_LT(top * 2, bottom) << "row " << row;
    }
}

TEST_F(Art, TheTwoPiecesDifferInShapeAndColour) {
    const TImage& pieces = Lib().Image("pieces");
    for (int c = 0; c < 12; ++c) {
        int both = 0, either = 0;
        for (int y = 0; y < 35; ++y) {
            for (int x = 0; x < 35; ++x) {
                // This compares the same heading in both rows, light piece against dark.
                const bool a = pieces.Ink(35 * c + x, y);
                const bool b = pieces.Ink(35 * c + x, 35 + y);
                both += a && b ? 1 : 0;
                either += a || b ? 1 : 0;
            }
        }
        EXPECT_LT(double(both) / either, 0.8) << "heading " << c;
        // Their bodies: one light, one dark.
        EXPECT_GT(std::abs(MedianInkLightness(Lib(), pieces, PieceCell(0, c)) -
                           MedianInkLightness(Lib(), pieces, PieceCell(1, c))),
                  40)
            << "heading " << c;
    }
}

// On every square colour the rim of each piece stands out from the square.
TEST_F(Art, PiecesStandOutOnEverySquareColour) {
    const TImage& pieces = Lib().Image("pieces");
    for (int square : {186, 188, 216, 100, 221, 82, 217}) {
        const TLab ground = Lib().Lab(square);
        for (int row = 0; row < 2; ++row) {
            int rim = 0, clear = 0;
            // x and y run 1..33, so all four neighbours tested below stay inside the cell.
            for (int y = 1; y < 34; ++y) {
                for (int x = 1; x < 34; ++x) {
                    const int px = x, py = 35 * row + y;
                    if (!pieces.Ink(px, py)) {
                        continue;
                    }
                    // A rim pixel is an ink pixel with at least one non-ink neighbour among the
                    // four beside it.
                    const bool edge = !pieces.Ink(px - 1, py) || !pieces.Ink(px + 1, py) ||
                                      !pieces.Ink(px, py - 1) || !pieces.Ink(px, py + 1);
                    if (edge) {
                        ++rim;
                        clear += DeltaE(Lib().Lab(pieces.At(px, py)), ground) > 25 ? 1 : 0;
                    }
                }
            }
            // More than 90 percent of rim pixels must lie over 25 Lab units from the square's
            // colour.
            EXPECT_GT(double(clear) / rim, 0.9) << "square " << square << " row " << row;
        }
    }
}

// The score panel shows rows 3..31 of the right-facing piece 1 and the left-facing piece 2.
TEST_F(Art, ScorePanelIconsFitTheirStrip) {
    const TImage& pieces = Lib().Image("pieces");
    // Headings 3 and 9 turn 90 and 270 degrees clockwise from up, so they face right and left.
    for (auto [row, c] : {std::pair{0, 3}, std::pair{1, 9}}) {
        const TBox ink = InkBounds(pieces, PieceCell(row, c));
        // Rows 3 to 31 inclusive means the ink's top is at least 3 and its exclusive bottom at
        // most 32.
        EXPECT_GE(ink.Top, 3) << "row " << row;
        EXPECT_LE(ink.Top + ink.Height, 32) << "row " << row;
    }
}

// ---- valves ---------------------------------------------------------------------------------

TBox ValveCell(int value, int phase) {
    // value 1..4 selects the 40-row band and phase 0..3 the 11-column strip. Value 1, phase 0 is
    // the cell at (0, 0).
    return {11 * phase, 40 * (value - 1), 11, 40};
}

TEST_F(Art, ValveCellsHaveInkAndDifferByPhase) {
    const TImage& valves = Lib().Image("valves");
    for (int v = 1; v <= 4; ++v) {
        for (int p = 0; p < 4; ++p) {
            // More than 100 of a cell's 440 pixels must be ink, and every pair of phases of one
            // value must differ somewhere.
            EXPECT_GT(InkCount(valves, ValveCell(v, p)), 100) << "value " << v << " phase " << p;
            for (int q = p + 1; q < 4; ++q) {
                EXPECT_FALSE(SameCell(valves, ValveCell(v, p), ValveCell(v, q)))
                    << "value " << v << " phases " << p << " and " << q;
            }
        }
    }
}

// Rows follow the squares: red, blue, yellow, purple.
TEST_F(Art, ValveRowsMatchTheSquareColours) {
    const TImage& valves = Lib().Image("valves");
    const int squares[] = {186, 188, 216, 100};
    for (int v = 1; v <= 4; ++v) {
        // The closed phase's mean ink colour is compared with the four square colours, and the
        // nearest must be the row's own.
        const TLab mean = MeanInkLab(Lib(), valves, ValveCell(v, 0));
        int nearest = -1;
        double best = 1e9;
        for (int i = 0; i < 4; ++i) {
            const double d = DeltaE(mean, Lib().Lab(squares[i]));
            if (d < best) {
                best = d;
                nearest = i;
            }
        }
        EXPECT_EQ(nearest, v - 1) << "value " << v;
    }
}

// Closed, the valve covers the divider (column 5) from end to end; each opening phase uncovers
// more of a passage lighter than the valve's colour, breaking the divider line.
TEST_F(Art, OpenPhasesShowAGrowingPassage) {
    const TImage& valves = Lib().Image("valves");
    const int squares[] = {186, 188, 216, 100};
    for (int v = 1; v <= 4; ++v) {
        const double base = Lib().Lab(squares[v - 1]).L;
        std::vector<int> open;
        for (int p = 0; p < 4; ++p) {
            const TBox cell = ValveCell(v, p);
            int light = 0;
            for (int y = 2; y < 38; ++y) {
                // Rows 2 to 37 give 36 divider pixels. Every one must be ink, and the first gap
                // stops the test.
                ASSERT_TRUE(valves.Ink(cell.Left + 5, cell.Top + y))
                    << "the divider shows through: value " << v << " phase " << p << " row " << y;
                // A pixel counts as passage when its L exceeds the square colour's L by more than
                // 10.
                light += Lib().Lab(valves.At(cell.Left + 5, cell.Top + y)).L > base + 10 ? 1 : 0;
            }
            open.push_back(light);
        }
        // Closed, at most 2 pixels are light. Each later phase must show strictly more, and the
        // fully open phase at least 20 of the 36.
        EXPECT_LE(open[0], 2) << "value " << v;
        EXPECT_LT(open[0], open[1]) << "value " << v;
        EXPECT_LT(open[1], open[2]) << "value " << v;
        EXPECT_LT(open[2], open[3]) << "value " << v;
        EXPECT_GE(open[3], 20) << "value " << v;
    }
}

// ---- caret ----------------------------------------------------------------------------------

TEST_F(Art, CaretFramesGrowAndBrighten) {
    const TImage& caret = Lib().Image("caret");
    int lastSize = 0;
    double lastLight = 0;
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE("frame " + std::to_string(r));
        const TBox frame{0, 20 * r, 20, 20};
        const TBox ink = InkBounds(caret, frame);
        // An empty frame stops the test, since its zero width would otherwise be compared with the
        // next frame's.
        ASSERT_GT(ink.Width, 0);
        EXPECT_GE(ink.Left, 0);
        EXPECT_LE(ink.Top + ink.Height, 20);
        // Width and brightness must both grow strictly. Both start from 0, so frame 0 needs only
        // some ink and some L above 0.
        EXPECT_GT(ink.Width, lastSize);
        lastSize = ink.Width;
        // The brightest ring colour of the frame.
        double light = 0;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                if (caret.Ink(x, 20 * r + y)) {
                    light = std::max(light, Lib().Lab(caret.At(x, 20 * r + y)).L);
                }
            }
        }
        EXPECT_GT(light, lastLight);
        lastLight = light;
    }
}

// ---- title and buttons ---------------------------------------------------------------------

TEST_F(Art, TitleIsDrawnOnTheBackground) {
    const TImage& title = Lib().Image("title");
    int background = 0;
    for (uint8_t p : title.Pixels) {
        // Index 127 is the background colour that the window and the buttons' corners also use.
        background += p == 127 ? 1 : 0;
    }
    // Its edges blend into the window; the wordmark covers a good part of it.
    EXPECT_EQ(title.At(0, 0), 127);
    // (200, 73) is the bottom-right pixel of the 201 × 74 title.
    EXPECT_EQ(title.At(200, 73), 127);
    // Between one fifth and three quarters of the pixels are background.
    EXPECT_LT(background, int(title.Pixels.size()) * 3 / 4);
    EXPECT_GT(background, int(title.Pixels.size()) / 5);
}

struct TButtonCase {
    const char* Name;
    int FrameWidth;
    int FrameHeight;
};

// Each image is three faces tall, so 35 becomes 105 and 94 becomes 282, matching RequiredImages.
const TButtonCase Buttons[] = {{"snd_btn", 35, 35},  {"name_btn", 91, 94}, {"game_btn", 91, 94},
                               {"help_btn", 60, 35}, {"abt_btn", 60, 35},  {"res_btn", 60, 35}};

// The mean runs over every pixel of the box, background corners included.
double MeanChroma(const Library& lib, const TImage& image, const TBox& box) {
    double sum = 0;
    for (int y = box.Top; y < box.Top + box.Height; ++y) {
        for (int x = box.Left; x < box.Left + box.Width; ++x) {
            sum += Chroma(lib.Lab(image.At(x, y)));
        }
    }
    return sum / (box.Width * box.Height);
}

double MeanLightness(const Library& lib, const TImage& image, const TBox& box) {
    double sum = 0;
    for (int y = box.Top; y < box.Top + box.Height; ++y) {
        for (int x = box.Left; x < box.Left + box.Width; ++x) {
            sum += lib.Lab(image.At(x, y)).L;
        }
    }
    return sum / (box.Width * box.Height);
}

TEST_F(Art, ButtonsHoldThreeDistinctFaces) {
    for (const TButtonCase& b : Buttons) {
        SCOPED_TRACE(b.Name);
        const TImage& image = Lib().Image(b.Name);
        ASSERT_EQ(image.Width, b.FrameWidth);
        // Faces are stacked top to bottom: normal, pressed, disabled.
        ASSERT_EQ(image.Height, 3 * b.FrameHeight);
        const TBox normal{0, 0, b.FrameWidth, b.FrameHeight};
        const TBox pressed{0, b.FrameHeight, b.FrameWidth, b.FrameHeight};
        const TBox disabled{0, 2 * b.FrameHeight, b.FrameWidth, b.FrameHeight};
        EXPECT_FALSE(SameCell(image, normal, pressed));
        EXPECT_FALSE(SameCell(image, normal, disabled));
        EXPECT_FALSE(SameCell(image, pressed, disabled));
        // Every face sits on the window's background at its corners.
        for (const TBox& f : {normal, pressed, disabled}) {
            // Only the two top corners of each face are checked.
            EXPECT_EQ(image.At(f.Left, f.Top), 127);
            EXPECT_EQ(image.At(f.Left + f.Width - 1, f.Top), 127);
        }
        // Greyed out: the disabled face has far less colour than the normal one.
        EXPECT_LT(MeanChroma(Lib(), image, disabled), MeanChroma(Lib(), image, normal) / 2);
        // Pushed in: the pressed face is darker, and its top edge sits lower.
        EXPECT_LT(MeanLightness(Lib(), image, pressed), MeanLightness(Lib(), image, normal));
        // This scans the face's middle column downwards for the first pixel that is not 127, and
        // returns Height if the column is all background. The pressed face must have more
        // background rows above its top edge.
        auto firstRowOffBackground = [&](const TBox& f) {
            const int x = f.Left + f.Width / 2;
            for (int y = 0; y < f.Height; ++y) {
                if (image.At(x, f.Top + y) != 127) {
                    return y;
                }
            }
            return f.Height;
        };
        EXPECT_GT(firstRowOffBackground(pressed), firstRowOffBackground(normal));
    }
}

// ---- font -----------------------------------------------------------------------------------

int FontCode(int glyph) {
    // Glyphs 0..95 are codes 32..127, and glyphs 96..191 are codes 160..255, skipping 128..159.
    // Glyph 96 is code 160.
    return glyph < 96 ? glyph + 32 : glyph + 64;
}

TEST_F(Art, EveryGlyphsInkLiesInsideItsWidth) {
    const TImage& font = Lib().Image("07ma16ws");
    ASSERT_TRUE(font.Transparent);
    for (int row = 0; row < 6; ++row) {
        // The image holds 6 rows of 32 glyphs, and row r starts at r × RowPitch.
        const int top = row * Font07Metrics.RowPitch;
        // owner marks, for each column, the glyph of this row covering it, or -1 where none does.
        std::vector<int> owner(font.Width, -1);
        for (int g = row * 32; g < row * 32 + 32; ++g) {
            const TGlyphMetrics& m = Font07Metrics.Glyphs[g];
            for (int x = m.X; x < m.X + m.Width; ++x) {
                owner[x] = g;
            }
        }
        for (int y = top; y < top + Font07Metrics.CellHeight; ++y) {
            for (int x = 0; x < font.Width; ++x) {
                if (font.Ink(x, y) && owner[x] < 0) {
                    // The return stops at the first stray pixel, so a bad image gives one failure
                    // instead of thousands.
                    ADD_FAILURE() << "ink outside every glyph at (" << x << ", " << y << ")";
                    return;
                }
            }
        }
    }
}

TEST_F(Art, EveryVisibleGlyphHasInk) {
    const TImage& font = Lib().Image("07ma16ws");
    for (int g = 0; g < FontGlyphCount; ++g) {
        const TGlyphMetrics& m = Font07Metrics.Glyphs[g];
        const int ink =
            InkCount(font, {m.X, GlyphRowTop(Font07Metrics, g), m.Width, Font07Metrics.CellHeight});
        // Code 32, glyph 0, is the space, and must be blank.
        if (FontCode(g) == 32) {
            EXPECT_EQ(ink, 0) << "the space";
        } else {
            EXPECT_GT(ink, 0) << "code " << FontCode(g);
        }
    }
}

// The cells of codes 127 and 160 hold Š and š: the letter with a caron above it.
TEST_F(Art, BorrowedCellsHoldTheLettersWithCaron) {
    const TImage& font = Lib().Image("07ma16ws");
    auto inkTop = [&](int code) {
        // This is FontCode reversed: 127 is glyph 95 and 160 is glyph 96.
        const int g = code < 128 ? code - 32 : code - 64;
        const TGlyphMetrics& m = Font07Metrics.Glyphs[g];
        return InkBounds(font,
                         {m.X, GlyphRowTop(Font07Metrics, g), m.Width, Font07Metrics.CellHeight})
            .Top;
    };
    // The caron letters' ink must begin more than 2 rows above that of S and s.
    EXPECT_LT(inkTop(127) + 2, inkTop('S'));
    EXPECT_LT(inkTop(160) + 2, inkTop('s'));
}

// Glyph edges are shades between the text colour and the background the text is drawn on.
TEST_F(Art, GlyphEdgesBlendTowardsTheBackground) {
    const TImage& font = Lib().Image("07ma16ws");
    const TLab background = Lib().Lab(127);
    int darkest = -1;
    for (std::size_t i = 0; i < font.Pixels.size(); ++i) {
        const uint8_t p = font.Pixels[i];
        // The darkest non-key index by L stands for the text colour.
        if (p != font.Key && (darkest < 0 || Lib().Lab(p).L < Lib().Lab(darkest).L)) {
            darkest = p;
        }
    }
    ASSERT_GE(darkest, 0);
    const TLab ink = Lib().Lab(darkest);
    std::set<uint8_t> shades;
    for (uint8_t p : font.Pixels) {
        if (p != font.Key) {
            shades.insert(p);
        }
    }
    EXPECT_GE(shades.size(), 4u);
    for (uint8_t p : shades) {
        const TLab c = Lib().Lab(p);
        double best = 1e9;
        // The Lab segment from the text colour to the background is sampled at 101 points, t = 0,
        // 0.01, ..., 1. Each shade must come within 6 of its nearest sample.
        for (int k = 0; k <= 100; ++k) {
            const double t = k / 100.0;
            const TLab m{ink.L + (background.L - ink.L) * t, ink.A + (background.A - ink.A) * t,
                         ink.B + (background.B - ink.B) * t};
            best = std::min(best, DeltaE(c, m));
        }
        EXPECT_LT(best, 6) << "palette index " << int(p);
    }
    // Text must read well on the background.
    const double l1 = Luminance(Lib().Rgb(127));
    const double l2 = Luminance(Lib().Rgb(darkest));
    // This is the WCAG contrast ratio of the two luminances, which must exceed 7.
    EXPECT_GT((std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05), 7.0);
}

struct TRgbaPicture {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Rgba;
};

std::optional<TRgbaPicture> ReadRgba(const std::string& fileName) {
    png_image image;
    // libpng's simplified API expects a zeroed png_image whose version is set before begin_read.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, fileName.c_str()) == 0) {
        return std::nullopt;
    }
    // The format is set after begin_read so that finish_read converts any PNG to 8-bit RGBA, four
    // bytes per pixel, filling PNG_IMAGE_SIZE bytes.
    image.format = PNG_FORMAT_RGBA;
    TRgbaPicture picture;
    picture.Width = static_cast<int>(image.width);
    picture.Height = static_cast<int>(image.height);
    picture.Rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for tightly packed rows. No background and no colour map are passed.
    if (png_image_finish_read(&image, nullptr, picture.Rgba.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

// ---- glyph pages ----------------------------------------------------------------------------

struct TPageRange {
    // First and Last are both included in the range.
    const char* Script;
    uint32_t First;
    uint32_t Last;
};

// Every letter the pages must hold: Cyrillic from U+0400 to U+045F, the Greek capitals and
// small letters with their tonos and dialytika forms (U+0386-U+03CE, less the four codes that
// are no letters), Latin Extended-A but the two carons the font image holds.
bool PageLetter(uint32_t c) {
    return c != 0x0387 && c != 0x038B && c != 0x038D && c != 0x03A2 && c != 0x0160 && c != 0x0161;
}

const TPageRange PageRanges[] = {
    {"Cyrillic", 0x0400, 0x045F}, {"Greek", 0x0386, 0x03CE}, {"Latin Extended-A", 0x0100, 0x017F}};

std::string PageNameOf(uint32_t c) {
    char name[16];
    // The page starts at c with its low 7 bits cleared, written as four hex digits. U+0416 gives
    // "07ma0400" and U+03A9 gives "07ma0380".
    std::snprintf(name, sizeof name, "07ma%04x", unsigned(c & ~0x7Fu));
    return name;
}

// A page's widths as its last row holds them, and the places they give.
TFontPageGlyphs PageGlyphs(const TImage& page) {
    TFontPageWidths widths{};
    for (int i = 0; i < FontPageGlyphCount; ++i) {
        // The last row stores the widths as pixel values, one per column for the first
        // FontPageGlyphCount columns.
        widths[i] = page.At(i, page.Height - 1);
    }
    return FontPageLayout(widths);
}

TEST_F(Art, GlyphPagesAreLaidOutForTheFont) {
    for (const char* name : {"07ma0100", "07ma0380", "07ma0400"}) {
        SCOPED_TRACE(name);
        const TImage* page = Lib().Find(name);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->Transparent);
        // The page has one row more than its glyph rows: the row of widths.
        EXPECT_EQ(page->Height, FontPageRows * Font07Metrics.RowPitch + 1);
        for (const TGlyphMetrics& g : PageGlyphs(*page)) {
            // Each glyph's right edge plus one column must still lie inside the page.
            EXPECT_LE(g.X + g.Width + 1, page->Width);
        }
        // Nothing is drawn between the glyphs, where it would show beside a neighbour.
        const TFontPageGlyphs glyphs = PageGlyphs(*page);
        for (int row = 0; row < FontPageRows; ++row) {
            // owned marks the columns covered by glyphs of this row. Columns it leaves false must
            // hold no ink within the row's band of CellHeight rows.
            std::vector<bool> owned(page->Width, false);
            for (int g = row * FontGlyphsPerRow; g < (row + 1) * FontGlyphsPerRow; ++g) {
                for (int x = glyphs[g].X; x < glyphs[g].X + glyphs[g].Width; ++x) {
                    owned[x] = true;
                }
            }
            const TBox band{0, row * Font07Metrics.RowPitch, page->Width, Font07Metrics.CellHeight};
            for (int x = 0; x < page->Width; ++x) {
                if (!owned[x]) {
                    EXPECT_EQ(InkCount(*page, {x, band.Top, 1, band.Height}), 0)
                        << "column " << x << " of row " << row;
                }
            }
        }
    }
}

// Each letter has a width on its page and ink that fills it: the ink spans the glyph's width
// but for the column or two that centring a narrower rendering may leave.
TEST_F(Art, EveryLetterOfThePagesHasInkAndItsWidth) {
    for (const TPageRange& range : PageRanges) {
        for (uint32_t c = range.First; c <= range.Last; ++c) {
            if (!PageLetter(c)) {
                continue;
            }
            SCOPED_TRACE(std::string(range.Script) + " U+" + std::to_string(c));
            const TImage* page = Lib().Find(PageNameOf(c));
            ASSERT_NE(page, nullptr);
            // The low 7 bits give the letter's place on its page, and i / FontGlyphsPerRow its
            // glyph row.
            const int i = static_cast<int>(c & 0x7F);
            const TGlyphMetrics g = PageGlyphs(*page)[i];
            ASSERT_GT(g.Width, 0);
            const int top = i / FontGlyphsPerRow * Font07Metrics.RowPitch;
            const TBox cell{g.X, top, g.Width, Font07Metrics.CellHeight};
            // Ink must exceed twice the width in pixels, and the ink's bounds must span at least
            // the width less 2.
            EXPECT_GT(InkCount(*page, cell), 2 * g.Width);
            const TBox ink = InkBounds(*page, cell);
            EXPECT_GE(ink.Width, g.Width - 2);
        }
    }
}

// Capitals stand as tall as the Latin capitals of the font image, small letters without
// ascenders as tall as its x, so that mixed names sit on one line.
TEST_F(Art, PageLettersShareTheFontsHeights) {
    const TImage& font = Lib().Image("07ma16ws");
    auto height = [](const TImage& image, const TGlyphMetrics& g, int top) {
        return InkBounds(image, {g.X, top, g.Width, Font07Metrics.CellHeight}).Height;
    };
    auto seed = [&](char c) {
        // The model letter is measured in the font image through GlyphOfCode and GlyphRowTop.
        const int g = GlyphOfCode(uint8_t(c));
        return height(font, Font07Metrics.Glyphs[g], GlyphRowTop(Font07Metrics, g));
    };
    auto paged = [&](uint32_t c) {
        const TImage& page = Lib().Image(PageNameOf(c));
        const int i = static_cast<int>(c & 0x7F);
        return height(page, PageGlyphs(page)[i], i / FontGlyphsPerRow * Font07Metrics.RowPitch);
    };
    const struct {
        uint32_t Letter;
        char Like;
    } cases[] = {{0x0411, 'E'}, {0x0416, 'H'}, {0x042F, 'R'}, {0x0394, 'A'}, {0x03A9, 'O'},
                 {0x0141, 'L'}, {0x043A, 'x'}, {0x0438, 'u'}, {0x03BD, 'v'}, {0x03C4, 'x'}};
    for (const auto& c : cases) {
        // Heights may differ by at most one pixel.
        EXPECT_NEAR(paged(c.Letter), seed(c.Like), 1) << "U+" << c.Letter << " against " << c.Like;
    }
}

// ---- the font image against its first drawing ------------------------------------------------

// The letters whose narrow cells had squeezed them thin; their strokes were made up again.
const uint32_t RedrawnLetters[] = {'S',  's',  127 /* Š */, 160 /* š */, 0xDD, 0xDE,
                                   0xDF, 0xFF, 0xEC,        0xED,        0xEE, 0xEF};

// The 192 cells keep their places and widths; only the redrawn letters look different. The
// font image as it was first drawn is kept beside this test.
TEST_F(Art, OnlyTheRedrawnLettersDifferFromTheFirstFontImage) {
    const auto before = ReadRgba(DRELK_FIRST_FONT_IMAGE);
    ASSERT_TRUE(before.has_value());
    const TImage& font = Lib().Image("07ma16ws");
    ASSERT_EQ(before->Width, font.Width);
    ASSERT_EQ(before->Height, font.Height);
    for (int g = 0; g < FontGlyphCount; ++g) {
        const TGlyphMetrics& m = Font07Metrics.Glyphs[g];
        const int top = GlyphRowTop(Font07Metrics, g);
        int differing = 0;
        for (int y = top; y < top + Font07Metrics.CellHeight; ++y) {
            // The columns run from one left of the glyph to one right of it, so ink that leaked
            // into the gaps also counts.
            for (int x = m.X - 1; x < m.X + m.Width + 1; ++x) {
                const uint8_t* old =
                    &before->Rgba[4 * (static_cast<std::size_t>(y) * font.Width + x)];
                // Alpha 0 in the old picture means no ink. Where both pictures have ink, the
                // palette colour must match the old RGB exactly; elsewhere only the presence of
                // ink must agree.
                const bool oldInk = old[3] != 0;
                bool same = oldInk == font.Ink(x, y);
                if (same && oldInk) {
                    const auto rgb = Lib().Rgb(font.At(x, y));
                    same = rgb[0] == old[0] && rgb[1] == old[1] && rgb[2] == old[2];
                }
                differing += same ? 0 : 1;
            }
        }
        const int code = FontCode(g);
        const bool redrawn = std::find(std::begin(RedrawnLetters), std::end(RedrawnLetters),
                                       uint32_t(code)) != std::end(RedrawnLetters);
        // Redrawn letters are counted but not checked, so they may differ freely.
        if (!redrawn) {
            EXPECT_EQ(differing, 0) << "code " << code;
        }
    }
}

// How heavy a glyph's strokes are: its ink (coverage from the palette colours, 1 for the ink,
// 0 for the background) per crossing of a stroke along its rows.
double StrokeWeight(const Library& lib, const TImage& font, int code) {
    const int g = code < 128 ? code - 32 : code - 64;
    const TGlyphMetrics& m = Font07Metrics.Glyphs[g];
    const int top = GlyphRowTop(Font07Metrics, g);
    const double background = lib.Lab(127).L;
    // The ink level is the median L over the whole font image, not per glyph.
    const double ink = MedianInkLightness(lib, font, {0, 0, font.Width, font.Height});
    double total = 0;
    int crossings = 0;
    for (int y = top; y < top + Font07Metrics.CellHeight; ++y) {
        bool inStroke = false;
        for (int x = m.X - 1; x < m.X + m.Width + 1; ++x) {
            double c = 0;
            if (font.Ink(x, y)) {
                // Coverage is 0 at the background's L and 1 at the ink's L, clamped to that range.
                c = std::clamp((background - lib.Lab(font.At(x, y)).L) / (background - ink), 0.0,
                               1.0);
            }
            total += c;
            // A crossing is counted on entering a run above 0.5. Coverages 0, 0.4, 1, 1, 0.3 give
            // a total of 2.7 over one crossing, a weight of 2.7.
            if (c > 0.5 && !inStroke) {
                ++crossings;
            }
            inStroke = c > 0.5;
        }
    }
    // A glyph with no crossings weighs 0.
    return crossings > 0 ? total / crossings : 0;
}

// The redrawn letters weigh what the letters of like shape weigh.
TEST_F(Art, RedrawnLettersMatchTheStrokesOfTheirNeighbours) {
    const TImage& font = Lib().Image("07ma16ws");
    const struct {
        int Letter;
        int Like;
    } cases[] = {{'S', 'C'},  {'s', 'c'},  {127, 'C'},  {160, 'c'},  {0xDD, 'Y'}, {0xDE, 'P'},
                 {0xDF, 'B'}, {0xFF, 'y'}, {0xEC, 'i'}, {0xED, 'i'}, {0xEE, 'i'}, {0xEF, 'i'}};
    for (const auto& c : cases) {
        const double ratio =
            StrokeWeight(Lib(), font, c.Letter) / StrokeWeight(Lib(), font, c.Like);
        // The ratio must fall between 0.85 and 1.25, so a redrawn letter may be somewhat lighter
        // or heavier than its model.
        EXPECT_GT(ratio, 0.85) << "code " << c.Letter << " against " << char(c.Like);
        EXPECT_LT(ratio, 1.25) << "code " << c.Letter << " against " << char(c.Like);
    }
}

// ---- sounds ---------------------------------------------------------------------------------

struct TWav {
    uint16_t Format = 0;
    uint16_t Channels = 0;
    uint32_t Rate = 0;
    uint16_t Bits = 0;
    // Samples are read as 16-bit values, interleaved by channel, whatever Bits says.
    std::vector<int16_t> Samples;
};

uint32_t U32(const std::vector<uint8_t>& b, std::size_t at) {
    // The bytes are little-endian. The top byte is widened to uint32_t before the shift of 24,
    // since a byte promoted to int and shifted into bit 31 would overflow int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, std::size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Walks the RIFF chunks; fails the test on anything that is not a plain PCM WAV.
std::optional<TWav> ReadWav(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The RIFF size counts everything after the first 8 bytes, so adding 8 must give the file's
    // size exactly.
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0 || U32(b, 4) + 8 != b.size()) {
        return std::nullopt;
    }
    TWav wav;
    bool haveFormat = false, haveData = false;
    // Each chunk is a 4-byte id, a 4-byte size and its payload. The loop ends once fewer than 8
    // bytes remain for a header.
    for (std::size_t pos = 12; pos + 8 <= b.size();) {
        const uint32_t size = U32(b, pos + 4);
        // A chunk that runs past the end of the file rejects the whole file.
        if (pos + 8 + size > b.size()) {
            return std::nullopt;
        }
        if (std::memcmp(b.data() + pos, "fmt ", 4) == 0 && size >= 16) {
            wav.Format = U16(b, pos + 8);
            wav.Channels = U16(b, pos + 10);
            wav.Rate = U32(b, pos + 12);
            // From the chunk start, format is at 8, channels at 10, rate at 12 and bits per sample
            // at 22. The byte rate and block align between them are not read.
            wav.Bits = U16(b, pos + 22);
            haveFormat = true;
        } else if (std::memcmp(b.data() + pos, "data", 4) == 0) {
            // Pairs of bytes become signed samples. An odd final byte of the chunk is skipped.
            for (uint32_t i = 0; i + 1 < size; i += 2) {
                wav.Samples.push_back(static_cast<int16_t>(U16(b, pos + 8 + i)));
            }
            haveData = true;
        }
        // A chunk of odd size is followed by one pad byte, which size & 1 steps over.
        pos += 8 + size + (size & 1);
    }
    // Both chunks are required. A repeated fmt chunk overwrites the fields, while a repeated data
    // chunk appends its samples.
    if (!haveFormat || !haveData) {
        return std::nullopt;
    }
    return wav;
}

class Sound : public ::testing::TestWithParam<const char*> {};

TEST_P(Sound, IsAShortCleanPcmWav) {
    const auto wav = ReadWav(std::string(DRELK_WAV_DIR) + "/" + GetParam() + ".wav");
    ASSERT_TRUE(wav.has_value());
    // Format 1 is integer PCM.
    EXPECT_EQ(wav->Format, 1);
    EXPECT_EQ(wav->Bits, 16);
    ASSERT_GE(wav->Channels, 1);
    ASSERT_GE(wav->Rate, 8000u);
    const double seconds = double(wav->Samples.size()) / wav->Channels / wav->Rate;
    EXPECT_LT(seconds, 1.5);
    EXPECT_GT(seconds, 0.2);
    int peak = 0;
    for (int16_t s : wav->Samples) {
        peak = std::max(peak, std::abs(int(s)));
    }
    // The peak must lie within 0.5 dB of -3 dBFS: 23198 gives 20 × log10(23198 / 32768) ≈ -3.0,
    // and the allowed peaks run from about 21900 to 24570.
    const double dbfs = 20 * std::log10(peak / 32768.0);
    EXPECT_NEAR(dbfs, -3.0, 0.5);
    // No click: it starts and ends at silence and reaches it smoothly.
    const std::size_t n = wav->Samples.size();
    EXPECT_LE(std::abs(int(wav->Samples.front())), 16);
    EXPECT_LE(std::abs(int(wav->Samples.back())), 16);
    // Rate is divided by 1000 in integers: at 44100 Hz in stereo that is 44 × 2 = 88 samples at
    // each end.
    const std::size_t edge = wav->Rate / 1000 * wav->Channels; // the first and last millisecond
    for (std::size_t i = 0; i < edge; ++i) {
        // Every sample of those edges must stay under a quarter of the peak.
        EXPECT_LT(std::abs(int(wav->Samples[i])), peak / 4) << "start, sample " << i;
        EXPECT_LT(std::abs(int(wav->Samples[n - 1 - i])), peak / 4) << "end, sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Wav, Sound, ::testing::Values("gong", "ouch", "bugle", "chord"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Each case is named after its sound, as in
                             // Wav/Sound.IsAShortCleanPcmWav/gong.
                             return std::string(info.param);
                         });

// ---- pictures for the program ----------------------------------------------------------------

struct TPictureCase {
    const char* File;
    int Size;
};

// This lets gtest print a failing parameter as its file name.
void PrintTo(const TPictureCase& c, std::ostream* out) {
    *out << c.File;
}

class Picture : public ::testing::TestWithParam<TPictureCase> {};

TEST_P(Picture, HasItsSizeAndSomethingToSee) {
    const auto p = ReadRgba(std::string(DRELK_RESOURCE_DIR) + "/" + GetParam().File);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->Width, GetParam().Size);
    EXPECT_EQ(p->Height, GetParam().Size);
    int opaque = 0, clear = 0;
    // Alpha is every fourth byte, starting at offset 3.
    for (std::size_t i = 3; i < p->Rgba.size(); i += 4) {
        opaque += p->Rgba[i] == 255 ? 1 : 0;
        clear += p->Rgba[i] == 0 ? 1 : 0;
    }
    const int all = p->Width * p->Height;
    // Only alpha 255 counts as opaque and only 0 as clear; partial alpha counts as neither. More
    // than a fifth of the pixels must be opaque.
    EXPECT_GT(opaque, all / 5);
    // Cursors and icons are shapes on nothing: their corners are transparent.
    EXPECT_GT(clear, 0);
    // The alpha of the top-left pixel.
    EXPECT_EQ(p->Rgba[3], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Resources, Picture,
    ::testing::Values(TPictureCase{"cursor_3000.png", 32}, TPictureCase{"cursor_3001.png", 32},
                      TPictureCase{"about_logo.png", 65}, TPictureCase{"drelk_icon_16.png", 16},
                      TPictureCase{"drelk_icon_32.png", 32}, TPictureCase{"drelk_icon_48.png", 48},
                      TPictureCase{"drelk_icon_256.png", 256}),
    [](const ::testing::TestParamInfo<TPictureCase>& info) {
        const std::string file = info.param.File;
        // The name is the file name up to its first dot: "cursor_3000.png" becomes "cursor_3000".
        return file.substr(0, file.find('.'));
    });

// The hot spot of each cursor lies on the drawn hand, where the pointer is seen to point.
TEST(Cursors, HotSpotsLieOnTheHand) {
    std::ifstream in(std::string(DRELK_RESOURCE_DIR) + "/cursors.txt");
    ASSERT_TRUE(in);
    int found = 0;
    for (std::string line; std::getline(in, line);) {
        // Each line of cursors.txt gives a file and the hot spot's x and y. Blank lines and lines
        // starting with # are skipped.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        std::string file;
        int x = -1, y = -1;
        ASSERT_TRUE(words >> file >> x >> y) << line;
        const auto p = ReadRgba(std::string(DRELK_RESOURCE_DIR) + "/" + file);
        ASSERT_TRUE(p.has_value()) << file;
        // The hot spot must lie inside the picture before its pixel is read.
        ASSERT_TRUE(x >= 0 && y >= 0 && x < p->Width && y < p->Height) << line;
        // The pixel's alpha must be above 128, more opaque than not.
        EXPECT_GT(p->Rgba[4 * (static_cast<std::size_t>(y) * p->Width + x) + 3], 128) << line;
        ++found;
    }
    // The file must list exactly two cursors.
    EXPECT_EQ(found, 2);
}

// ---- reproducibility --------------------------------------------------------------------------

std::vector<uint8_t> Bytes(const fs::path& file) {
    // A file that cannot be opened reads as an empty vector, so a missing counterpart in b
    // compares unequal to any non-empty file in a.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Assetgen, SameSourcesGiveTheSameBytes) {
    std::string pattern = (fs::temp_directory_path() / "assetgen-XXXXXX").string();
    // mkdtemp writes a unique name over XXXXXX in the string and creates that folder.
    // std::string::data gives a writable buffer.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    for (const char* run : {"a", "b"}) {
        // The same sources are built twice, into a/ and b/ of the fresh folder.
        const std::string command = std::string("\"") + ASSETGEN_PATH + "\" --font \"" +
                                    DRELK_ASSET_FONT + "\" --art \"" + (dir / run).string() +
                                    "/art\" --wav \"" + (dir / run).string() + "/wav\"";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    int compared = 0;
    // Every regular file under a is compared with the file at the same relative path under b.
    // Files that exist only under b are not visited.
    for (const auto& entry : fs::recursive_directory_iterator(dir / "a")) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const fs::path other = dir / "b" / fs::relative(entry.path(), dir / "a");
        EXPECT_EQ(Bytes(entry.path()), Bytes(other)) << entry.path();
        ++compared;
    }
    // More than 10 files must have been compared, so a run that wrote almost nothing cannot pass.
    EXPECT_GT(compared, 10);
    fs::remove_all(dir);
}

} // namespace
