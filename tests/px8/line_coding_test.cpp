// The segment decoders against hand-coded rows, their errors, and encoder round trips.
#include "px8/px8_encoder.h"
#include "px8/px8_exception.h"
#include "px8/px8_image.h"
#include "px8/px8_line_coding.h"
#include "px8_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;
// Run escape and triple escape that the hand-coded cases use unless a test passes others.
constexpr uint8_t R = 1;
constexpr uint8_t T = 2;

// One hand-coded segment: its flags and stored bytes, and either the rows it decodes to or the
// exact error message.
struct TDecodeCase {
    const char* Name;
    uint32_t Width;
    uint32_t Rows;
    uint8_t Flags;
    TBytes Stored;
    TBytes Expected; // rows of Width bytes, storage order; empty when Error is set
    const char* Error = nullptr;
};

// Decodes into a buffer pre-filled with 0xAA so that unwritten bytes and padding show.
TBytes DecodeRows(const TDecodeCase& c, uint8_t runEscape = R, uint8_t tripleEscape = T) {
    // Rows are decoded into stride-padded storage; the padding past Width must come out zero and
    // is dropped before comparing.
    const uint32_t stride = TPX8Image::RowStride(c.Width);
    TBytes rows(static_cast<std::size_t>(stride) * c.Rows, 0xAA);
    DecodeSegmentRows(c.Stored.data(), c.Stored.size(), c.Flags, runEscape, tripleEscape,
                      rows.data(), c.Rows, c.Width, stride);
    TBytes picture;
    // Width bytes of each row, in storage order, are appended to one flat picture.
    for (uint32_t r = 0; r < c.Rows; ++r) {
        const uint8_t* row = rows.data() + static_cast<std::size_t>(r) * stride;
        picture.insert(picture.end(), row, row + c.Width);
        for (uint32_t x = c.Width; x < stride; ++x) {
            EXPECT_EQ(row[x], 0) << c.Name << ": padding of row " << r;
        }
    }
    return picture;
}

TBytes Repeat(uint8_t v, std::size_t n) {
    return TBytes(n, v);
}

TBytes Cat(std::initializer_list<TBytes> parts) {
    TBytes out;
    for (const TBytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// Line codes as these cases use them: 0 is a literal row, 1 and 3 to 5 are runs, 2 XORs with the
// row above, 6 fills with one value, 7 copies the row above, and 8 or more copies that many
// leading pixels from above before a further code for the rest; 2, 7 and copy runs are refused on
// the first row.
const std::vector<TDecodeCase>& DecodeCases() {
    // Traced from the cases: R,4,5 gives four 5s; R,255,9 then R,45,9 gives 300 9s; R,0 and R,1
    // give one and two literal R bytes; T,7 gives 7,7,7, T,R one T and T,T two; in coded rows
    // R,2,n copies n pixels from above, with 0 meaning to the row end. Under the runs-only flag
    // runs may cross row ends and R,2,8 is an ordinary run.
    static const std::vector<TDecodeCase> cases = {
        {"literal", 4, 1, PX8FlagEncoded, {0, 10, 11, 12, 13}, {10, 11, 12, 13}},
        {"fill on first row", 5, 1, PX8FlagEncoded, {6, 9}, Repeat(9, 5)},
        {"copy row above", 3, 2, PX8FlagEncoded, {0, 4, 5, 6, 7}, {4, 5, 6, 4, 5, 6}},
        {"run then literals",
         8,
         1,
         PX8FlagEncoded,
         {1, R, 4, 5, 9, 9, 0, 0},
         {5, 5, 5, 5, 9, 9, 0, 0}},
        {"triple codes",
         8,
         1,
         PX8FlagEncoded,
         {1, T, 7, T, R, T, T, 0, 0},
         {7, 7, 7, T, T, T, 0, 0}},
        {"escaped run escapes", 3, 1, PX8FlagEncoded, {1, R, 0, R, 1}, {R, R, R}},
        {"long runs", 300, 1, PX8FlagEncoded, {1, R, 255, 9, R, 45, 9}, Repeat(9, 300)},
        {"line codes 3 4 5 are runs",
         6,
         3,
         PX8FlagEncoded,
         {3, R, 6, 4, 4, 8, 8, T, 9, 10, 5, R, 3, 1, 7, 7, 7},
         Cat({Repeat(4, 6), {8, 8, 9, 9, 9, 10}, {1, 1, 1, 7, 7, 7}})},
        {"prefix copy then fill", 16, 2, PX8FlagEncoded,
         Cat({{0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {12, 6, 99}}),
         Cat({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
              {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 99, 99, 99, 99}})},
        {"prefix copies to the row end", 8, 2, PX8FlagEncoded, {6, 3, 8}, Repeat(3, 16)},
        {"xor with row above",
         4,
         2,
         PX8FlagEncoded,
         {0, 1, 2, 3, 4, 2, 5, 5, 5, 5},
         {1, 2, 3, 4, 4, 7, 6, 1}},
        {"xor after prefix covers the whole row",
         10,
         2,
         PX8FlagEncoded,
         {6, 5, 8, 2, 6, 6},
         Cat({Repeat(5, 10), Repeat(0, 8), {3, 3}})},
        {"copy run from row above",
         6,
         2,
         PX8FlagEncoded,
         {0, 11, 12, 13, 14, 15, 16, 1, R, 2, 3, 9, 9, 9},
         {11, 12, 13, 14, 15, 16, 11, 12, 13, 9, 9, 9}},
        {"copy run to the row end",
         6,
         2,
         PX8FlagEncoded,
         {0, 11, 12, 13, 14, 15, 16, 1, 9, R, 2, 0},
         {11, 12, 13, 14, 15, 16, 9, 12, 13, 14, 15, 16}},
        {"raw rows", 3, 2, PX8FlagEncoded | PX8FlagRaw, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {"runs only crossing a row end",
         4,
         2,
         PX8FlagEncoded | PX8FlagRunsOnly,
         {9, R, 5, 7, 3, 4},
         {9, 7, 7, 7, 7, 7, 3, 4}},
        {"runs only escapes", 3, 1, PX8FlagEncoded | PX8FlagRunsOnly, {R, 0, R, 1}, {R, R, R}},
        {"runs only two copies",
         4,
         1,
         PX8FlagEncoded | PX8FlagRunsOnly,
         {R, 2, 8, T, T},
         {8, 8, T, T}},
        {"runs only wins over raw",
         4,
         1,
         PX8FlagEncoded | PX8FlagRunsOnly | PX8FlagRaw,
         {R, 4, 6},
         Repeat(6, 4)},
        {"first row code 2",
         4,
         1,
         PX8FlagEncoded,
         {2, 1, 1, 1, 1},
         {},
         "Decode: invalid line code"},
        {"first row code 7", 4, 1, PX8FlagEncoded, {7}, {}, "Decode: invalid line code"},
        {"first row code 200", 4, 1, PX8FlagEncoded, {200}, {}, "Decode: invalid line code"},
        {"copy run on first row",
         4,
         1,
         PX8FlagEncoded,
         {1, R, 2, 2, 5, 5},
         {},
         "Decode: invalid run code"},
        {"data end in last row",
         4,
         2,
         PX8FlagEncoded,
         {6, 1, 1, 5, 5},
         {},
         "Decode: source buffer overflow"},
        {"no data at all", 4, 1, PX8FlagEncoded, {}, {}, "Decode: source buffer overflow"},
        {"fill without value", 4, 1, PX8FlagEncoded, {6}, {}, "Decode: source buffer overflow"},
        {"literal cut short",
         4,
         1,
         PX8FlagEncoded,
         {0, 1, 2},
         {},
         "Decode: source buffer overflow"},
        {"run escape at end",
         4,
         1,
         PX8FlagEncoded,
         {1, 5, R},
         {},
         "Decode: source buffer overflow"},
        {"run without value",
         4,
         1,
         PX8FlagEncoded,
         {1, R, 3},
         {},
         "Decode: source buffer overflow"},
        {"triple escape at end",
         4,
         1,
         PX8FlagEncoded,
         {1, T},
         {},
         "Decode: source buffer overflow"},
        {"raw cut short",
         3,
         2,
         PX8FlagEncoded | PX8FlagRaw,
         {1, 2, 3, 4},
         {},
         "Decode: source buffer overflow"},
        {"runs only cut short",
         4,
         2,
         PX8FlagEncoded | PX8FlagRunsOnly,
         {R, 5, 7},
         {},
         "Decode: source buffer overflow"},
        {"run one past the row",
         4,
         1,
         PX8FlagEncoded,
         {1, R, 5, 9},
         {},
         "Decode: output line overflow"},
        {"two escapes at the last pixel",
         4,
         1,
         PX8FlagEncoded,
         {1, 3, 3, 3, R, 1},
         {},
         "Decode: output line overflow"},
        {"triple at the last pixels",
         4,
         1,
         PX8FlagEncoded,
         {1, 3, 3, T, 8},
         {},
         "Decode: output line overflow"},
        {"two triple escapes at the last pixel",
         4,
         1,
         PX8FlagEncoded,
         {1, 3, 3, 3, T, T},
         {},
         "Decode: output line overflow"},
        {"prefix past the row",
         4,
         2,
         PX8FlagEncoded,
         {6, 1, 9},
         {},
         "Decode: output line overflow"},
        {"copy run past the row",
         4,
         2,
         PX8FlagEncoded,
         {6, 1, 1, 5, R, 2, 4},
         {},
         "Decode: output line overflow"},
    };
    return cases;
}

// Every case runs even after another fails, with its name traced; a success case that throws is
// reported instead of ending the loop.
TEST(LineCoding, DecodesEveryCodeAndRejectsDamage) {
    for (const TDecodeCase& c : DecodeCases()) {
        SCOPED_TRACE(c.Name);
        if (c.Error == nullptr) {
            try {
                EXPECT_EQ(DecodeRows(c), c.Expected);
            } catch (const PX8Exception& e) {
                ADD_FAILURE() << e.what();
            }
        } else {
            try {
                DecodeRows(c);
                ADD_FAILURE() << "no exception";
            } catch (const PX8Exception& e) {
                EXPECT_STREQ(e.what(), c.Error);
            }
        }
    }
}

TEST(LineCoding, EscapesComeFromTheSegmentHeader) {
    // The same bytes are a run under one pair of escapes and literals under another; bytes left
    // over after the last row are ignored.
    const TDecodeCase c{"", 4, 1, PX8FlagEncoded, {1, 50, 4, 7, 9}, {}};
    // With 50 as the run escape, 50,4,7 is a run of four 7s and the trailing 9 is ignored; with 60
    // the first four bytes are plain literals.
    EXPECT_EQ(DecodeRows(c, 50, 51), Repeat(7, 4));
    EXPECT_EQ(DecodeRows(c, 60, 61), TBytes({50, 4, 7, 9}));
}

// Storage rows (stride-padded) of a picture, the form the encoder and decoder work on.
TBytes StorageRows(const TPX8SourceImage& image) {
    const uint32_t stride = TPX8Image::RowStride(image.Width);
    TBytes rows(static_cast<std::size_t>(stride) * image.Height, 0);
    for (uint32_t r = 0; r < image.Height; ++r) {
        // Storage is bottom-up: for a 3-row image, storage rows 0, 1, 2 hold source rows 2, 1, 0.
        const uint32_t y = image.Height - 1u - r;
        std::copy_n(image.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.Width,
                    image.Width, rows.begin() + static_cast<std::ptrdiff_t>(r) * stride);
    }
    return rows;
}

// Encodes in the given form and decodes into a 0xAA-filled buffer, so any byte the decoder skips,
// padding included, fails the comparison; the encoded segment can be handed back.
TBytes RoundTrip(const TBytes& rows, uint32_t rowCount, uint32_t width, TPX8SegmentForm form,
                 TPX8StoredSegment* coded = nullptr) {
    const uint32_t stride = TPX8Image::RowStride(width);
    const TPX8StoredSegment segment = EncodeSegment(rows.data(), rowCount, width, stride, form);
    // Both escapes must be nonzero and differ from each other, and every encoded segment must
    // carry the encoded flag.
    EXPECT_NE(segment.RunEscape, 0);
    EXPECT_NE(segment.TripleEscape, 0);
    EXPECT_NE(segment.RunEscape, segment.TripleEscape);
    EXPECT_TRUE(segment.Flags & PX8FlagEncoded);
    TBytes decoded(rows.size(), 0xAA);
    DecodeSegmentRows(segment.Data.data(), segment.Data.size(), segment.Flags, segment.RunEscape,
                      segment.TripleEscape, decoded.data(), rowCount, width, stride);
    if (coded != nullptr) {
        *coded = segment;
    }
    return decoded;
}

TEST(LineCoding, EncoderRoundTripsEveryFormOnVariedPictures) {
    // Widths of 255, 256, 257, 300 and 600 need runs longer than one count byte holds, as the
    // 300-pixel decode case shows; single rows and single columns are covered too.
    const std::vector<std::pair<uint16_t, uint16_t>> sizes = {
        {1, 1},   {1, 7},  {3, 2},   {4, 4},   {5, 9},   {8, 3},    {13, 17},
        {35, 35}, {64, 1}, {255, 3}, {256, 2}, {300, 5}, {257, 40}, {600, 9}};
    const TPX8SegmentForm forms[] = {TPX8SegmentForm::Smallest, TPX8SegmentForm::Raw,
                                     TPX8SegmentForm::RunsOnly, TPX8SegmentForm::LineCoded};
    // Each picture takes its own seed, so no two random pictures repeat.
    uint32_t seed = 1;
    for (auto [w, h] : sizes) {
        // Art, random pictures with all values and with only 3 or 2 values, a gradient, and a flat
        // picture of one value.
        const std::vector<TPX8SourceImage> pictures = {
            px8test::ArtImage("a", w, h, seed++),
            px8test::RandomImage("r", w, h, seed++),
            px8test::RandomImage("r3", w, h, seed++, 3),
            px8test::RandomImage("r2", w, h, seed++, 2),
            px8test::GradientImage("g", w, h),
            TPX8SourceImage{"u", w, h, 0, false, TBytes(std::size_t(w) * h, 1)}};
        for (const TPX8SourceImage& picture : pictures) {
            const TBytes rows = StorageRows(picture);
            // Shadows the outer sizes and holds each form's coded length for the comparison below.
            std::size_t sizes[4] = {};
            for (int f = 0; f < 4; ++f) {
                SCOPED_TRACE(picture.Name + " " + std::to_string(w) + "x" + std::to_string(h) +
                             " form " + std::to_string(f));
                TPX8StoredSegment coded;
                EXPECT_EQ(RoundTrip(rows, h, w, forms[f], &coded), rows);
                sizes[f] = coded.Data.size();
            }
            // Smallest must never be longer than any single form it could have chosen.
            EXPECT_LE(sizes[0], std::min({sizes[1], sizes[2], sizes[3]}));
        }
    }
}

TEST(LineCoding, EncoderRoundTripsValuesThatCollideWithEscapes) {
    // Every value occurs, so both escapes are values of the picture and must be escaped.
    for (uint32_t seed = 0; seed < 20; ++seed) {
        // Writing value i at index i*7 places every value in the picture, since 255*7 = 1785 is
        // below the 97*23 = 2231 pixels.
        TPX8SourceImage picture = px8test::RandomImage("e", 97, 23, seed, 256);
        for (std::size_t i = 0; i < 256; ++i) {
            picture.Pixels[i * 7] = static_cast<uint8_t>(i);
        }
        // Runs and pairs of every value, escapes included.
        for (std::size_t i = 0; i < 97; ++i) {
            // Rows 5 to 7 hold runs of four, pairs and triples of the values 0 to 24, 0 to 48 and
            // 0 to 32.
            picture.Pixels[5 * 97 + i] = static_cast<uint8_t>(i / 4);
            picture.Pixels[6 * 97 + i] = static_cast<uint8_t>(i / 2);
            picture.Pixels[7 * 97 + i] = static_cast<uint8_t>(i / 3);
        }
        const TBytes rows = StorageRows(picture);
        // Only the two forms that use escapes are checked here, since only their output could
        // collide with them.
        for (TPX8SegmentForm form : {TPX8SegmentForm::RunsOnly, TPX8SegmentForm::LineCoded}) {
            EXPECT_EQ(RoundTrip(rows, 23, 97, form), rows) << "seed " << seed;
        }
    }
}

TEST(LineCoding, EncoderPicksTheCheapLineCodes) {
    // Row 0 is a gradient; each later row shows one line code at its best.
    const uint32_t w = 40;
    std::vector<TBytes> picture(5, TBytes(w));
    for (uint32_t x = 0; x < w; ++x) {
        picture[0][x] = static_cast<uint8_t>(100 + x);
    }
    picture[1] = picture[0]; // the same row: code 7
    picture[2] = picture[1]; // the left half flipped in one bit: code 2
    for (uint32_t x = 0; x < 20; ++x) {
        picture[2][x] ^= 0x80;
    }
    picture[3] = TBytes(w, 77); // one value: code 6
    picture[4] = picture[3];    // a prefix of the row above, then new pixels: code 30
    for (uint32_t x = 30; x < w; ++x) {
        picture[4][x] = static_cast<uint8_t>(200 + x % 3 * 20);
    }
    TBytes rows;
    for (const TBytes& row : picture) {
        rows.insert(rows.end(), row.begin(), row.end());
    }
    TPX8StoredSegment coded;
    EXPECT_EQ(RoundTrip(rows, 5, w, TPX8SegmentForm::LineCoded, &coded), rows);
    const TBytes& d = coded.Data;
    // Layout: the literal code at 0 with the 40 pixels at 1 to 40, the copy at 41, the XOR code at
    // 42 with its two runs at 43 to 48, the fill at 49 with 77 at 50, and code 30 for the last row
    // at 51.
    ASSERT_GE(d.size(), 52u);
    EXPECT_EQ(d[0], PX8LineLiteral);
    EXPECT_EQ(d[41], PX8LineCopy);
    EXPECT_EQ(d[42], PX8LineXorRuns);
    // Two runs of 20 (R, 20, 0x80 and R, 20, 0) code the XOR pattern.
    const uint8_t r = coded.RunEscape;
    EXPECT_EQ(TBytes(d.begin() + 43, d.begin() + 49), TBytes({r, 20, 0x80, r, 20, 0}));
    EXPECT_EQ(d[49], PX8LineFill);
    EXPECT_EQ(d[50], 77);
    EXPECT_EQ(d[51], 30);
    // The whole segment stays within 63 bytes, leaving at most 11 bytes for the last row's ten new
    // pixels and what follows code 30.
    EXPECT_LE(d.size(), 63u);
}

} // namespace
