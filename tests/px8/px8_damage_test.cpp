// The shipped sprite file damaged on purpose: cut short at every place where the layout changes,
// cut while the library has it open, and with single bits flipped in the file header, the record
// headers, the segment tables and the segment headers. Every case must give either the
// library's own exception or images of the size their header gives, and where the damage cannot
// touch the pixels, the pixels of the undamaged file. The decoder must write every pixel of a
// band and zero its padding.
#include "platform/global_memory.h"
#include "px8/px8_exception.h"
#include "px8/px8_image.h"
#include "px8/px8_image_segment.h"
#include "px8/px8_library.h"
#include "px8/px8_line_coding.h"
#include "px8/px8_stream.h"
#include "px8_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using TBytes = std::vector<uint8_t>;

TBytes ReadFileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return TBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint16_t U16(const TBytes& b, std::size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

uint32_t U32(const TBytes& b, std::size_t at) {
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Where things lie in a sprite file, read here without the library: a 6-byte file header and a
// 1024-byte palette, then records. A record is an 18-byte header (name, width, height, segment
// count at 12, state, transparent index and flag, version), a table holding, for each segment,
// the offset from the record's start at which that segment ends, and the segments, each a
// 3-byte header (run escape, triple escape, flags) and its stored bytes.
struct TSegmentLayout {
    std::size_t HeaderAt = 0;
    std::size_t DataAt = 0;
    std::size_t End = 0;
};

struct TRecordLayout {
    std::size_t Start = 0;
    std::size_t End = 0;
    std::string Name;
    uint16_t Width = 0;
    uint16_t Height = 0;
    std::size_t TableAt = 0;
    std::vector<TSegmentLayout> Segments;
};

constexpr std::size_t FileHeaderBytes = 6;
constexpr std::size_t FirstRecord = 1030;

// The records of an undamaged file; fails the test when the file does not parse.
std::vector<TRecordLayout> ParseLayout(const TBytes& file) {
    std::vector<TRecordLayout> records;
    std::size_t pos = FirstRecord;
    while (pos < file.size()) {
        TRecordLayout r;
        r.Start = pos;
        EXPECT_LE(pos + 18, file.size());
        r.Name = std::string(reinterpret_cast<const char*>(&file[pos]),
                             strnlen(reinterpret_cast<const char*>(&file[pos]), 8));
        r.Width = U16(file, pos + 8);
        r.Height = U16(file, pos + 10);
        const uint8_t count = file[pos + 12];
        r.TableAt = pos + 18;
        std::size_t previous = 18 + 4u * count;
        for (uint8_t i = 0; i < count; ++i) {
            const uint32_t end = U32(file, r.TableAt + 4u * i);
            EXPECT_GE(end, previous + 3);
            r.Segments.push_back({pos + previous, pos + previous + 3, pos + end});
            previous = end;
        }
        r.End = pos + previous;
        EXPECT_LE(r.End, file.size());
        if (r.End <= pos || r.End > file.size()) {
            break;
        }
        records.push_back(r);
        pos = r.End;
    }
    EXPECT_EQ(pos, file.size());
    return records;
}

// The decoded storage rows of one image, band after band, padding included.
struct TDecoded {
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t TransparentIndex = 0;
    bool Transparent = false;
    TBytes Rows;
};

// Loads the image at `offset` (named `name` in the index) and reads every band through the
// surface, checking that the image has the size its header gives. PX8Exception from loading is
// the clean failure and gives nothing; any other exception fails the test.
std::optional<TDecoded> LoadAndRead(TPX8Library& lib, const std::string& name) {
    TImageNode* node = nullptr;
    try {
        node = lib.LoadImage(PX8ImageName(name));
    } catch (const PX8Exception&) {
        return std::nullopt;
    }
    TDecoded out;
    TPX8Image& image = *node->Image;
    out.Width = image.Width();
    out.Height = image.Height();
    TPX8ImageData* surface = lib.GetImageData(node);
    EXPECT_NE(surface, nullptr) << name << ": loaded but no surface";
    if (surface == nullptr) {
        lib.ReleaseImage(node);
        return std::nullopt;
    }
    EXPECT_EQ(surface->Width, out.Width) << name;
    EXPECT_EQ(surface->Height, out.Height) << name;
    out.TransparentIndex = surface->TransparentIndex;
    out.Transparent = surface->Transparent;
    const uint32_t stride = TPX8Image::RowStride(out.Width);
    // A record may list more bands than its size needs; only those it needs are read.
    EXPECT_GE(image.SegmentCount(), TPX8ImageSegment::CountSegments(out.Width, out.Height));
    EXPECT_EQ(image.BandsInUse(), TPX8ImageSegment::CountSegments(out.Width, out.Height));
    for (uint32_t i = 0; i < image.BandsInUse(); ++i) {
        TPX8ImageSegment& segment = *image.Segments[i];
        const uint32_t bytes = TPX8ImageSegment::SegmentBytes(out.Width, out.Height, i);
        uint8_t* band = segment.Lock();
        EXPECT_NE(band, nullptr) << name << " band " << i;
        EXPECT_GE(GlobalSize(segment.Buffer), bytes) << name << " band " << i;
        if (band == nullptr || GlobalSize(segment.Buffer) < bytes) {
            segment.Unlock();
            lib.ReleaseImage(node);
            return std::nullopt;
        }
        out.Rows.insert(out.Rows.end(), band, band + bytes);
        segment.Unlock();
    }
    EXPECT_EQ(out.Rows.size(), std::size_t(stride) * out.Height);
    // Every picture row through the drawing surface as well, as the board reads it.
    int32_t wrongRow = -1;
    for (int32_t y = 0; y < out.Height; ++y) {
        const uint8_t* row = surface->StartLine(0, y);
        const std::size_t storage = std::size_t(out.Height - 1 - y) * stride;
        if (wrongRow < 0 && std::memcmp(row, out.Rows.data() + storage, out.Width) != 0) {
            wrongRow = y;
        }
        surface->UnlockSegment(0, y);
    }
    EXPECT_EQ(wrongRow, -1) << name << ": the surface shows another row than its band holds";
    lib.ReleaseImage(node);
    return out;
}

// Every indexed image: offset to its decode, or nothing where loading raised PX8Exception.
std::map<int32_t, std::optional<TDecoded>> LoadAll(TPX8Library& lib) {
    std::map<int32_t, std::optional<TDecoded>> out;
    const std::map<std::string, int32_t> index = *lib.Index;
    for (const auto& [name, offset] : index) {
        out[offset] = LoadAndRead(lib, name);
    }
    return out;
}

// The segment decoder run straight into rows filled with `sentinel`, so that rows it leaves
// alone show. Nothing when it raises PX8Exception.
std::optional<TBytes> DecodeBand(const TBytes& file, const TSegmentLayout& s, uint16_t width,
                                 uint16_t height, uint32_t index, uint8_t sentinel) {
    const uint32_t rows = TPX8ImageSegment::SegmentRows(width, height, index);
    const uint32_t stride = TPX8Image::RowStride(width);
    TBytes band(std::size_t(rows) * stride, sentinel);
    // A copy of exactly the stored bytes, so that a read past them is a sanitizer report.
    const TBytes stored(file.begin() + s.DataAt, file.begin() + s.End);
    const uint8_t* header = &file[s.HeaderAt];
    try {
        DecodeSegmentRows(stored.data(), stored.size(), header[2], header[0], header[1],
                          band.data(), rows, width, stride);
    } catch (const PX8Exception&) {
        return std::nullopt;
    }
    return band;
}

// Decodes every band of the record twice into rows pre-filled with two different sentinels: a
// pixel the decoder does not write keeps its sentinel and the two results differ there.
// Checks that both agree, that padding is zero, and returns the rows (nothing when the decoder
// refuses a band).
std::optional<TBytes> DecodeWithSentinels(const TBytes& file, const TRecordLayout& r,
                                          uint16_t width, uint16_t height) {
    TBytes all;
    const uint32_t stride = TPX8Image::RowStride(width);
    // Bands listed beyond those the size needs are never decoded.
    const std::size_t used =
        std::min<std::size_t>(r.Segments.size(), TPX8ImageSegment::CountSegments(width, height));
    for (uint32_t i = 0; i < used; ++i) {
        if ((file[r.Segments[i].HeaderAt + 2] & PX8FlagEncoded) == 0) {
            return std::nullopt; // stored as rows: nothing to decode
        }
        std::optional<TBytes> a = DecodeBand(file, r.Segments[i], width, height, i, 0xA5);
        std::optional<TBytes> b = DecodeBand(file, r.Segments[i], width, height, i, 0x5A);
        EXPECT_EQ(a.has_value(), b.has_value()) << r.Name << " band " << i;
        if (!a || !b) {
            return std::nullopt;
        }
        for (std::size_t k = 0; k < a->size(); ++k) {
            if ((*a)[k] != (*b)[k]) {
                ADD_FAILURE() << r.Name << " band " << i << ": byte " << k << " (row " << k / stride
                              << ", column " << k % stride << ") is not written by the decoder";
                return std::nullopt;
            }
            if (k % stride >= width && (*a)[k] != 0) {
                ADD_FAILURE() << r.Name << " band " << i << ": padding byte " << k << " is "
                              << int((*a)[k]);
                return std::nullopt;
            }
        }
        all.insert(all.end(), a->begin(), a->end());
    }
    return all;
}

class DamagedSpriteFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Good = new TBytes(ReadFileBytes(DRELK_PX8_FILE));
        ASSERT_GT(Good->size(), FirstRecord) << DRELK_PX8_FILE;
        Layout = new std::vector<TRecordLayout>(ParseLayout(*Good));
        Reference = new std::map<int32_t, TDecoded>();
        TPX8Library lib;
        lib.OpenStream(std::make_unique<TPX8MemoryStream>(*Good), "good");
        for (auto& [offset, decoded] : LoadAll(lib)) {
            ASSERT_TRUE(decoded.has_value()) << "the undamaged file fails at offset " << offset;
            (*Reference)[offset] = *decoded;
        }
    }
    static void TearDownTestSuite() {
        delete Good;
        delete Layout;
        delete Reference;
    }

    // Checks what an opened (possibly damaged) library hands out. Records at an offset of the
    // undamaged file whose bytes lie outside [damagedFrom, damagedTo) must decode exactly as
    // before; any other indexed image must either fail cleanly or have its header's size.
    // Returns how many images decoded.
    static int CheckImages(TPX8Library& lib, const TBytes& bytes, std::size_t damagedFrom,
                           std::size_t damagedTo, const std::string& what) {
        int decoded = 0;
        for (const auto& [offset, result] : LoadAll(lib)) {
            const TRecordLayout* record = nullptr;
            for (const TRecordLayout& r : *Layout) {
                if (r.Start == std::size_t(offset)) {
                    record = &r;
                }
            }
            const bool untouched = record != nullptr && record->End <= bytes.size() &&
                                   (record->End <= damagedFrom || record->Start >= damagedTo);
            if (untouched) {
                EXPECT_TRUE(result.has_value()) << what << ": undamaged image at " << offset;
                if (result) {
                    EXPECT_EQ(result->Rows, Reference->at(offset).Rows)
                        << what << ": undamaged image at " << offset;
                }
            }
            if (result) {
                ++decoded;
                EXPECT_EQ(result->Width, U16(bytes, std::size_t(offset) + 8)) << what;
                EXPECT_EQ(result->Height, U16(bytes, std::size_t(offset) + 10)) << what;
            }
        }
        return decoded;
    }

    static std::string TempName() {
        return (std::filesystem::temp_directory_path() /
                ("drelk-px8-damage-" + std::to_string(::getpid()) + ".px8"))
            .string();
    }

    static TBytes* Good;
    static std::vector<TRecordLayout>* Layout;
    static std::map<int32_t, TDecoded>* Reference;
};

TBytes* DamagedSpriteFile::Good = nullptr;
std::vector<TRecordLayout>* DamagedSpriteFile::Layout = nullptr;
std::map<int32_t, TDecoded>* DamagedSpriteFile::Reference = nullptr;

TEST_F(DamagedSpriteFile, TheLayoutIsTheOneTheLibraryIndexes) {
    TPX8Library lib;
    lib.OpenStream(std::make_unique<TPX8MemoryStream>(*Good), "good");
    ASSERT_EQ(lib.Index->size(), Layout->size());
    ASSERT_GE(Layout->size(), 5u);
    bool severalBands = false;
    for (const TRecordLayout& r : *Layout) {
        EXPECT_EQ(lib.ImageOffset(PX8ImageName(r.Name)), int32_t(r.Start)) << r.Name;
        severalBands = severalBands || r.Segments.size() > 1;
    }
    // Band boundaries are only exercised by an image of more than one band.
    EXPECT_TRUE(severalBands);
}

TEST_F(DamagedSpriteFile, TheDecoderWritesEveryPixelAndZeroesThePadding) {
    for (const TRecordLayout& r : *Layout) {
        std::optional<TBytes> rows = DecodeWithSentinels(*Good, r, r.Width, r.Height);
        ASSERT_TRUE(rows.has_value()) << r.Name;
        EXPECT_EQ(*rows, Reference->at(int32_t(r.Start)).Rows) << r.Name;
    }
}

TEST_F(DamagedSpriteFile, CutShortAtEveryBoundaryAndEvery4KiB) {
    std::set<std::size_t> cuts;
    auto around = [&cuts, this](std::size_t at) {
        for (std::size_t c : {at - 1, at, at + 1}) {
            if (at > 0 && c <= Good->size()) {
                cuts.insert(c);
            }
        }
    };
    around(FileHeaderBytes);
    around(FirstRecord);
    std::set<std::size_t> recordEnds = {FirstRecord};
    for (const TRecordLayout& r : *Layout) {
        around(r.Start);
        around(r.Start + 18);
        around(r.TableAt + 4 * r.Segments.size());
        for (const TSegmentLayout& s : r.Segments) {
            around(s.HeaderAt);
            around(s.DataAt);
            around(s.End);
        }
        recordEnds.insert(r.End);
    }
    for (std::size_t c = 0; c <= Good->size(); c += 4096) {
        cuts.insert(c);
    }
    cuts.insert(0);

    const std::string file = TempName();
    int opened = 0;
    for (std::size_t length : cuts) {
        const std::string what = "cut at " + std::to_string(length);
        const TBytes prefix(Good->begin(), Good->begin() + length);
        px8test::WriteBytes(file, prefix);
        TPX8Library lib;
        bool open = true;
        try {
            lib.Open(file);
        } catch (const PX8Exception&) {
            open = false;
        }
        if (length < FirstRecord) {
            EXPECT_FALSE(open) << what;
        }
        if (recordEnds.count(length) != 0) {
            // A file that stops where a record ends is a smaller, sound file.
            ASSERT_TRUE(open) << what;
            std::size_t whole = 0;
            for (const TRecordLayout& r : *Layout) {
                whole += r.End <= length ? 1 : 0;
            }
            EXPECT_EQ(lib.Index->size(), whole) << what;
        }
        if (open) {
            ++opened;
            const int decoded = CheckImages(lib, prefix, length, length, what);
            EXPECT_EQ(std::size_t(decoded), lib.Index->size()) << what;
        }
    }
    std::filesystem::remove(file);
    // Every record end, the empty library included, opened.
    EXPECT_EQ(opened, int(recordEnds.size()));
    std::printf("[ info ] %zu cuts, %d of them sound files\n", cuts.size(), opened);
}

TEST_F(DamagedSpriteFile, CutWhileOpen) {
    // The library reads a record only when its image is first loaded, so the file may have been
    // cut after it was indexed: images wholly inside what is left load as before, the others
    // raise PX8Exception.
    const std::string file = TempName();
    int cases = 0;
    for (const TRecordLayout& r : *Layout) {
        for (std::size_t length :
             {r.Start, r.Start + 9, r.TableAt + 2, r.Segments.back().DataAt, r.End - 1, r.End}) {
            px8test::WriteBytes(file, *Good);
            TPX8Library lib;
            lib.Open(file);
            std::filesystem::resize_file(file, length);
            const TBytes prefix(Good->begin(), Good->begin() + length);
            for (const TRecordLayout& other : *Layout) {
                std::optional<TDecoded> d = LoadAndRead(lib, other.Name);
                const std::string what =
                    other.Name + " with the file cut to " + std::to_string(length);
                if (other.End <= length) {
                    ASSERT_TRUE(d.has_value()) << what;
                    EXPECT_EQ(d->Rows, Reference->at(int32_t(other.Start)).Rows) << what;
                } else {
                    EXPECT_FALSE(d.has_value()) << what;
                }
            }
            ++cases;
        }
    }
    std::filesystem::remove(file);
    std::printf("[ info ] %d cuts under an open library\n", cases);
}

TEST_F(DamagedSpriteFile, EveryBitOfTheHeadersAndTables) {
    struct TRegion {
        std::size_t From;
        std::size_t To;
        const TRecordLayout* Record; // null for the file header
        bool PixelsKept;             // name and transparency: pixels cannot change
    };
    std::vector<TRegion> regions = {{0, FileHeaderBytes, nullptr, false}};
    for (const TRecordLayout& r : *Layout) {
        regions.push_back({r.Start, r.Start + 8, &r, true});        // name
        regions.push_back({r.Start + 8, r.Start + 14, &r, false});  // size, count, state
        regions.push_back({r.Start + 14, r.Start + 16, &r, true});  // transparency
        regions.push_back({r.Start + 16, r.Start + 18, &r, false}); // version
        regions.push_back({r.TableAt, r.TableAt + 4 * r.Segments.size(), &r, false});
        for (const TSegmentLayout& s : r.Segments) {
            regions.push_back({s.HeaderAt, s.DataAt, &r, false});
        }
    }

    int cases = 0;
    int refused = 0;
    int sentinelChecked = 0;
    for (const TRegion& region : regions) {
        for (std::size_t at = region.From; at < region.To; ++at) {
            for (int bit = 0; bit < 8; ++bit) {
                ++cases;
                TBytes bytes = *Good;
                bytes[at] ^= static_cast<uint8_t>(1u << bit);
                const std::string what =
                    "byte " + std::to_string(at) + " bit " + std::to_string(bit) +
                    (region.Record != nullptr ? " of " + region.Record->Name : " of the file");
                TPX8Library lib;
                try {
                    lib.OpenStream(std::make_unique<TPX8MemoryStream>(bytes), "flipped");
                } catch (const PX8Exception&) {
                    ++refused;
                    EXPECT_FALSE(region.PixelsKept) << what << ": refused";
                    continue;
                }
                ASSERT_NE(region.Record, nullptr) << what << ": the file header is checked";
                const TRecordLayout& record = *region.Record;
                if (region.PixelsKept) {
                    // The index still finds every record; a flipped name may now equal another
                    // and the first record of a name wins.
                    std::size_t known = 0;
                    const TDecoded* before = nullptr;
                    for (const auto& [name, offset] : *lib.Index) {
                        known += Reference->count(offset);
                        before = offset == int32_t(record.Start) ? &Reference->at(offset) : before;
                    }
                    EXPECT_EQ(known, lib.Index->size()) << what;
                    EXPECT_GE(known + 1, Layout->size()) << what;
                    if (before == nullptr) {
                        continue;
                    }
                    std::string name;
                    for (const auto& [key, offset] : *lib.Index) {
                        name = offset == int32_t(record.Start) ? key : name;
                    }
                    std::optional<TDecoded> d = LoadAndRead(lib, name);
                    ASSERT_TRUE(d.has_value()) << what;
                    EXPECT_EQ(d->Rows, before->Rows) << what;
                    EXPECT_EQ(d->TransparentIndex, bytes[record.Start + 14]) << what;
                    EXPECT_EQ(d->Transparent, bytes[record.Start + 15] != 0) << what;
                    continue;
                }
                CheckImages(lib, bytes, record.Start, record.End, what);
                // Where the damaged record still decodes, the decoder must have written every
                // pixel of it, exactly as the library shows it.
                const int32_t offset = int32_t(record.Start);
                if (lib.ImageOffset(PX8ImageName(record.Name)) != offset) {
                    continue;
                }
                std::optional<TDecoded> shown = LoadAndRead(lib, record.Name);
                if (!shown) {
                    continue;
                }
                // The layout as the damaged bytes give it: a flipped table entry moves a band.
                std::vector<TRecordLayout> damaged = {record};
                TRecordLayout& d = damaged[0];
                std::size_t previous = 18 + 4 * d.Segments.size();
                for (std::size_t i = 0; i < d.Segments.size(); ++i) {
                    const std::size_t end = U32(bytes, d.TableAt + 4 * i);
                    d.Segments[i] = {d.Start + previous, d.Start + previous + 3, d.Start + end};
                    previous = end;
                }
                std::optional<TBytes> rows =
                    DecodeWithSentinels(bytes, d, shown->Width, shown->Height);
                if (rows) {
                    ++sentinelChecked;
                    EXPECT_EQ(*rows, shown->Rows) << what;
                }
            }
        }
    }
    std::printf("[ info ] %d flipped bits, %d refused on opening, %d decodes checked with "
                "sentinels\n",
                cases, refused, sentinelChecked);
}

} // namespace
