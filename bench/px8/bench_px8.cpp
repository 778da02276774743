// Sprite library speed: decoding a board-sized image, blits, and presenting a damaged square.
#include "platform/display_services.h"
#include "png_io.h"
#include "px8/px8_encoder.h"
#include "px8/px8_image.h"
#include "px8/px8_library.h"
#include "px8/px8_line_coding.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

namespace {

// One byte per pixel, so a frame is 492 * 433 = 213036 bytes, the figure every SetBytesProcessed
// here multiplies by.
constexpr uint16_t BoardWidth = 492;
constexpr uint16_t BoardHeight = 433;

// Game-like art: a title strip with a woven pattern over the background colour, then 35-pixel
// squares of flat colour with a dark outline and a two-pixel bevel, and scattered detail pixels;
// top row first.
std::vector<uint8_t> TypicalPicture() {
    // Pixels are stored at index y * BoardWidth + x, and the generator is seeded with a fixed 12,
    // so every run draws the same picture.
    std::vector<uint8_t> p(std::size_t(BoardWidth) * BoardHeight);
    std::mt19937 rng(12);
    for (uint32_t y = 0; y < BoardHeight; ++y) {
        for (uint32_t x = 0; x < BoardWidth; ++x) {
            uint8_t v;
            const uint32_t cx = x % 35;
            // For y below 60 the unsigned subtraction wraps, but cy is only read once y is at
            // least 60. Example: x = 36, y = 62 gives cx = 1 and cy = 2, a base of 40 + (1 * 7 +
            // 0) % 60 = 47, and the bevel raises it to 147; y = 95 gives cy = 0, an outline pixel
            // of 16.
            const uint32_t cy = (y - 60) % 35;
            if (y < 60) {
                v = static_cast<uint8_t>(((x / 3 + y / 2) % 7 == 0) ? 200 + (x / 40) % 8 : 127);
            } else if (cx == 0 || cy == 0) {
                v = 16;
            } else {
                v = static_cast<uint8_t>(40 + ((x / 35) * 7 + ((y - 60) / 35) * 3) % 60);
                if (cx <= 2 || cy <= 2) {
                    v = static_cast<uint8_t>(v + 100);
                } else if (cx >= 33 || cy >= 33) {
                    v = static_cast<uint8_t>(v + 150);
                }
            }
            // About one pixel in 256 gets a random value; the second rng() call supplies that
            // value.
            if (rng() % 256 == 0) {
                v = static_cast<uint8_t>(rng());
            }
            p[std::size_t(y) * BoardWidth + x] = v;
        }
    }
    return p;
}

// Bands[i] is the encoded band and Rows[i] is its row count; Stride is the padded row pitch that
// the decoder writes with.
struct TCodedBands {
    std::vector<TPX8StoredSegment> Bands;
    std::vector<uint32_t> Rows;
    uint32_t Stride = 0;
};

// The picture is copied bottom row first into padded rows, so storage row r holds picture row
// BoardHeight - 1 - r. Band i is encoded from row i * r0, where r0 is the row count of band 0.
TCodedBands CodeBands(const std::vector<uint8_t>& picture) {
    TCodedBands coded;
    coded.Stride = TPX8Image::RowStride(BoardWidth);
    std::vector<uint8_t> storage(std::size_t(coded.Stride) * BoardHeight, 0);
    for (uint32_t r = 0; r < BoardHeight; ++r) {
        std::memcpy(&storage[std::size_t(r) * coded.Stride],
                    &picture[std::size_t(BoardHeight - 1 - r) * BoardWidth], BoardWidth);
    }
    const uint32_t n = TPX8ImageSegment::CountSegments(BoardWidth, BoardHeight);
    const uint32_t r0 = TPX8ImageSegment::SegmentRows(BoardWidth, BoardHeight, 0);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t rows = TPX8ImageSegment::SegmentRows(BoardWidth, BoardHeight, i);
        coded.Rows.push_back(rows);
        coded.Bands.push_back(EncodeSegment(&storage[std::size_t(i) * r0 * coded.Stride], rows,
                                            BoardWidth, coded.Stride));
    }
    return coded;
}

// Output buffers are allocated before the timed loop, so only decoding is measured; stored_bytes
// sums the encoded band sizes for comparison with png_bytes.
void BM_DecodeBoardBands(benchmark::State& state) {
    const TCodedBands coded = CodeBands(TypicalPicture());
    std::vector<std::vector<uint8_t>> out;
    std::size_t stored = 0;
    for (std::size_t i = 0; i < coded.Bands.size(); ++i) {
        out.emplace_back(std::size_t(coded.Rows[i]) * coded.Stride);
        stored += coded.Bands[i].Data.size();
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < coded.Bands.size(); ++i) {
            const TPX8StoredSegment& b = coded.Bands[i];
            DecodeSegmentRows(b.Data.data(), b.Data.size(), b.Flags, b.RunEscape, b.TripleEscape,
                              out[i].data(), coded.Rows[i], BoardWidth, coded.Stride);
        }
        benchmark::DoNotOptimize(out.front().data());
    }
    state.counters["stored_bytes"] = static_cast<double>(stored);
    state.SetBytesProcessed(int64_t(state.iterations()) * BoardWidth * BoardHeight);
}
BENCHMARK(BM_DecodeBoardBands);

// The palette is 256 black entries, since only the pixel indices matter here; encoding happens
// once and each iteration decodes the same bytes.
void BM_DecodeBoardLibpng(benchmark::State& state) {
    TPalettePng png;
    png.Width = BoardWidth;
    png.Height = BoardHeight;
    png.Pixels = TypicalPicture();
    png.Palette.assign(256, {0, 0, 0});
    const std::vector<uint8_t> bytes = EncodePalettePng(png);
    for (auto _ : state) {
        TPalettePng decoded = DecodePalettePng(bytes, "bench");
        benchmark::DoNotOptimize(decoded.Pixels.data());
    }
    state.counters["png_bytes"] = static_cast<double>(bytes.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * BoardWidth * BoardHeight);
}
BENCHMARK(BM_DecodeBoardLibpng);

struct TBlitFixture {
    TPX8Library Library;
    TImageNode* Board = nullptr;
    TImageNode* Sprite = nullptr;
    TImageNode* Full = nullptr;

    // Inside a circle of radius 15 centred on (17, 17), each sprite pixel gets 60 + x, and all
    // other pixels get 0, which is the transparent index, so the corners are keyed out.
    // Transparency is set on both the node's header and the image data. Full is filled with 9.
    TBlitFixture() {
        Board = Library.CreateImage("board", BoardWidth, BoardHeight);
        Full = Library.CreateImage("full", BoardWidth, BoardHeight);
        Sprite = Library.CreateImage("sprite", 35, 35);
        TPX8ImageData* sprite = Library.GetImageData(Sprite);
        for (int32_t y = 0; y < 35; ++y) {
            for (int32_t x = 0; x < 35; ++x) {
                const bool inside = (x - 17) * (x - 17) + (y - 17) * (y - 17) < 15 * 15;
                sprite->FillRect({x, y, x + 1, y + 1}, inside ? uint8_t(60 + x) : uint8_t(0));
            }
        }
        Sprite->Image->Header.Transparent = 1;
        sprite->Transparent = true;
        sprite->TransparentIndex = 0;
        Library.GetImageData(Full)->FillRect({0, 0, BoardWidth, BoardHeight}, 9);
    }
    // Images are released in the reverse of their creation order.
    ~TBlitFixture() {
        Library.ReleaseImage(Sprite);
        Library.ReleaseImage(Full);
        Library.ReleaseImage(Board);
    }
};

// A keyed 35 x 35 blit at (200, 150); ClearDamage after each blit makes every iteration start from
// the same damage state.
void BM_BlitKeyedSprite35(benchmark::State& state) {
    TBlitFixture f;
    TPX8ImageData* board = f.Library.GetImageData(f.Board);
    TPX8ImageData* sprite = f.Library.GetImageData(f.Sprite);
    for (auto _ : state) {
        board->Blit({200, 150}, *sprite, {0, 0, 35, 35});
        board->ClearDamage();
    }
}
BENCHMARK(BM_BlitKeyedSprite35);

// The same 35 rows of 35 bytes, copied into a 492-wide destination at column 200 with plain
// memcpy; this is the baseline for BM_BlitKeyedSprite35. Source rows are 36 bytes apart.
void BM_MemcpySprite35(benchmark::State& state) {
    std::vector<uint8_t> src(36 * 35), dst(492 * 35);
    for (auto _ : state) {
        for (int y = 0; y < 35; ++y) {
            std::memcpy(&dst[std::size_t(y) * 492 + 200], &src[std::size_t(y) * 36], 35);
        }
        benchmark::DoNotOptimize(dst.data());
    }
}
BENCHMARK(BM_MemcpySprite35);

// An opaque copy of the whole 213036-byte frame, to compare with BM_MemcpyFull.
void BM_BlitOpaqueFull(benchmark::State& state) {
    TBlitFixture f;
    TPX8ImageData* board = f.Library.GetImageData(f.Board);
    TPX8ImageData* full = f.Library.GetImageData(f.Full);
    for (auto _ : state) {
        board->Blit({0, 0}, *full, full->GetBounds());
        board->ClearDamage();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * BoardWidth * BoardHeight);
}
BENCHMARK(BM_BlitOpaqueFull);

void BM_MemcpyFull(benchmark::State& state) {
    std::vector<uint8_t> src(std::size_t(BoardWidth) * BoardHeight, 9), dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * BoardWidth * BoardHeight);
}
BENCHMARK(BM_MemcpyFull);

// Each iteration invalidates one 35 x 35 square (245 - 210 = 35, 235 - 200 = 35) and presents it
// through a 256-entry palette selected into the window's DC. The previous palette is selected back
// before the created one is deleted.
void BM_PresentSquare35(benchmark::State& state) {
    TBlitFixture f;
    TPX8ImageData* board = f.Library.GetImageData(f.Board);
    LOGPALETTE record;
    for (int i = 0; i < 256; ++i) {
        record.palPalEntry[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), PC_NOCOLLAPSE};
    }
    HPALETTE palette = CreatePalette(&record);
    TPixelBuffer window(BoardWidth, BoardHeight);
    HPALETTE previous = SelectPalette(window.DC(), palette, false);
    for (auto _ : state) {
        board->Invalidate({210, 200, 245, 235});
        board->Present(window.DC(), {0, 0});
    }
    SelectPalette(window.DC(), previous, false);
    DeleteObject(palette);
}
BENCHMARK(BM_PresentSquare35);

} // namespace
