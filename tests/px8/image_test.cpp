// Images and segments: band geometry, blank images, lazy loading, locking, damaged records.
#include "platform/display_services.h"
#include "platform/global_memory.h"
#include "px8/display_bitmap_info.h"
#include "px8/px8_exception.h"
#include "px8/px8_file_writer.h"
#include "px8/px8_image.h"
#include "px8/px8_image_data.h"
#include "px8/px8_line_coding.h"
#include "px8/px8_stream.h"
#include "px8_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <numeric>

namespace {

using TBytes = std::vector<uint8_t>;

// Lists the rows of each band of a w x h image, in order. The list is empty when CountSegments
// gives 0, for example for a zero size or a row wider than a block.
std::vector<uint32_t> BandRowsOf(uint32_t w, uint32_t h) {
    std::vector<uint32_t> rows;
    const uint32_t n = TPX8ImageSegment::CountSegments(w, h);
    for (uint32_t i = 0; i < n; ++i) {
        rows.push_back(TPX8ImageSegment::SegmentRows(w, h, i));
    }
    return rows;
}

// Worked sizes. The stride is the width rounded up to a multiple of four: 450 gives 452, 13 gives
// 16 and 1 gives 4. For 450 x 400 the bands hold 134 + 134 + 132 = 400 rows, and the first band
// holds 134 * 452 = 60568 bytes.
TEST(SegmentGeometry, KnownSizes) {
    struct {
        uint32_t W, H, Stride;
        std::vector<uint32_t> Rows;
    } cases[] = {
        {640, 480, 640, {96, 96, 96, 96, 96}},
        {450, 400, 452, {134, 134, 132}},
        {256, 256, 256, {128, 128}},
        {1, 1, 4, {1}},
        {492, 433, 492, {109, 109, 109, 106}},
        {10, 10, 12, {10}},
        {13, 2, 16, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
        EXPECT_EQ(TPX8Image::RowStride(c.W), c.Stride);
        EXPECT_EQ(BandRowsOf(c.W, c.H), c.Rows);
        // The first band's size in bytes is its row count times the padded stride, never times the
        // bare width.
        EXPECT_EQ(TPX8ImageSegment::SegmentBytes(c.W, c.H, 0), c.Rows[0] * c.Stride);
    }
    // A one-pixel image still takes a full 4-byte padded row.
    EXPECT_EQ(TPX8ImageSegment::SegmentBytes(1, 1, 0), 4u);
}

// Sweeps many widths and heights and checks every size that fits. The bands must add up to the
// height, none may be empty, none may pass MaxSegmentBytes, and every band but the last must hold
// as many rows as the first.
TEST(SegmentGeometry, BandsCoverEveryRowWithinTheBlockLimit) {
    const uint32_t widths[] = {1,    2,    3,     4,     5,     7,     31,    64,    255,  492,
                               1000, 4095, 16320, 21761, 32640, 32641, 50000, 65277, 65280};
    const uint32_t heights[] = {1, 2, 3, 5, 9, 17, 100, 433, 1000, 4097, 20000, 65535};
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    for (uint32_t w : widths) {
        for (uint32_t h : heights) {
            sizes.emplace_back(w, h);
        }
    }
    // Narrow and tall, where rounding of the band rows matters most.
    for (uint32_t w = 1; w <= 64; ++w) {
        // The heights step by 997 from 16000 to 65535 so that many very tall images are covered
        // without testing every height.
        for (uint32_t h = 16000; h <= 65535; h += 997) {
            sizes.emplace_back(w, h);
        }
    }
    int held = 0;
    for (auto [w, h] : sizes) {
        // A size that would need more than 255 bands must be reported as not fitting. Its bands
        // are then not checked.
        if (TPX8ImageSegment::CountSegments(w, h) > 255) {
            EXPECT_FALSE(TPX8ImageSegment::FitsInSegments(w, h));
            continue;
        }
        ++held;
        {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
            EXPECT_TRUE(TPX8ImageSegment::FitsInSegments(w, h));
            const std::vector<uint32_t> rows = BandRowsOf(w, h);
            ASSERT_FALSE(rows.empty());
            // The sum starts at 0u, so it is added up as an unsigned value and can be compared
            // directly with h.
            EXPECT_EQ(std::accumulate(rows.begin(), rows.end(), 0u), h);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                EXPECT_GT(rows[i], 0u);
                EXPECT_LE(rows[i] * TPX8Image::RowStride(w), TPX8ImageSegment::MaxSegmentBytes);
                if (i + 1 < rows.size()) {
                    EXPECT_EQ(rows[i], rows[0]);
                }
            }
        }
    }
    // Guards against a sweep that skips almost everything and so proves nothing.
    EXPECT_GT(held, 1000);
}

TEST(SegmentGeometry, SizesThatCannotBeHeld) {
    // A row wider than a block, and the empty image, give no bands at all.
    EXPECT_EQ(TPX8ImageSegment::CountSegments(65281, 1), 0u);
    // A 65535-byte row cannot fit in a block, so even band 0 is given no rows.
    EXPECT_EQ(TPX8ImageSegment::SegmentRows(65535, 10, 0), 0u);
    EXPECT_EQ(TPX8ImageSegment::CountSegments(0, 10), 0u);
    EXPECT_EQ(TPX8ImageSegment::CountSegments(10, 0), 0u);
    TPX8Image image;
    EXPECT_THROW(image.Initialize("wide", 65281, 1), PX8Exception);
    // A 65280-wide row fills a block by itself, so each band holds one row and 300 rows would need
    // 300 bands, more than 255.
    EXPECT_THROW(image.Initialize("huge", 65280, 300), PX8Exception); // 300 bands
    // A failed Initialize must leave the image empty, with state 0 and no bands.
    EXPECT_EQ(image.State(), 0);
    EXPECT_TRUE(image.Segments.empty());
}

// For 640 x 480 there are 5 bands of 96 * 640 = 61440 bytes each. Every byte must start at zero,
// and Clear must return the image to state 0 with no bands.
TEST(Image, InitializeMakesZeroFilledBands) {
    TPX8Image image;
    image.Initialize("Board", 640, 480);
    EXPECT_EQ(image.State(), PX8StateRows);
    EXPECT_EQ(image.SegmentCount(), 5);
    EXPECT_EQ(image.Header.Transparent, 0);
    EXPECT_EQ(image.Name().str(), "Board");
    ASSERT_EQ(image.Segments.size(), 5u);
    for (auto& segment : image.Segments) {
        EXPECT_EQ(segment->Size, 61440);
        const uint8_t* p = segment->Lock();
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(std::all_of(p, p + 61440, [](uint8_t b) { return b == 0; }));
        segment->Unlock();
    }
    image.Clear();
    EXPECT_EQ(image.State(), 0);
    EXPECT_TRUE(image.Segments.empty());
}

TEST(Image, ValidateHeaderRejectsBadFields) {
    // This valid header is the baseline that each case below spoils in one field.
    TPX8ImageHeader good;
    TPX8Image::InitHeader(good, "x", 20, 10);
    // InitHeader does not leave the header in the coded state, so the test sets it before
    // validating.
    good.State = PX8StateCoded;
    EXPECT_NO_THROW(TPX8Image::ValidateHeader(good));
    struct {
        const char* Name;
        void (*Spoil)(TPX8ImageHeader&);
        // True when the bare message is expected. False when a detail must follow the "Invalid PX8
        // image header: " prefix.
        bool ExactMessage;
    } cases[] = {
        {"state 0", [](TPX8ImageHeader& h) { h.State = 0; }, true},
        {"state 3", [](TPX8ImageHeader& h) { h.State = 3; }, true},
        {"version 2", [](TPX8ImageHeader& h) { h.Version = 2; }, true},
        {"width 0", [](TPX8ImageHeader& h) { h.Width = 0; }, true},
        {"height 0", [](TPX8ImageHeader& h) { h.Height = 0; }, true},
        {"no segments", [](TPX8ImageHeader& h) { h.SegmentCount = 0; }, true},
        {"fewer segments than the size needs",
         [](TPX8ImageHeader& h) {
             // The baseline header lists the band count of a 20 x 10 image. A 640 x 480 image
             // needs 5 bands, so that count is too small.
             h.Width = 640;
             h.Height = 480;
         },
         false},
        {"rows wider than a block",
         [](TPX8ImageHeader& h) {
             // A row 65281 bytes wide cannot fit in any block, whatever the band count.
             h.Width = 65281;
             h.Height = 1;
         },
         false},
    };
    // A record may list more bands than its size needs.
    TPX8ImageHeader more = good;
    more.SegmentCount = 2;
    EXPECT_NO_THROW(TPX8Image::ValidateHeader(more));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPX8ImageHeader h = good;
        c.Spoil(h);
        try {
            TPX8Image::ValidateHeader(h);
            ADD_FAILURE() << "accepted";
        } catch (const PX8Exception& e) {
            const std::string message = e.what();
            if (c.ExactMessage) {
                EXPECT_EQ(message, "Invalid PX8 image header");
            } else {
                // rfind with a start position of 0 only matches at the beginning, so this checks
                // that the message starts with the prefix.
                EXPECT_EQ(message.rfind("Invalid PX8 image header: ", 0), 0u) << message;
            }
        }
    }
}

// A memory stream that counts the bytes read, to show what loading touches.
class TCountingStream : public TPX8MemoryStream {
public:
    using TPX8MemoryStream::TPX8MemoryStream;
    // Total bytes actually returned by reads. Tests reset it to 0 before measuring a later step.
    std::size_t BytesRead = 0;

protected:
    // Counts only the bytes the base stream delivered, not the number asked for.
    std::size_t ReadSome(void* buffer, std::size_t count) override {
        const std::size_t n = TPX8MemoryStream::ReadSome(buffer, count);
        BytesRead += n;
        return n;
    }
};

// Reads entry i of a record's segment table, which starts after the 18-byte header, with 4 bytes
// per entry. Each entry is the end offset of segment i, measured from the start of the record.
uint32_t Entry(const TBytes& record, uint32_t i) {
    uint32_t v;
    std::memcpy(&v, record.data() + 18 + 4 * i, 4);
    return v;
}

TEST(Image, LoadFromStreamReadsHeadersOnlyAndSegmentsOnFirstLock) {
    const TPX8SourceImage source = px8test::ArtImage("lazy", 450, 400, 7);
    const TBytes record = TPX8FileWriter::BuildRecord(source, false, TPX8SegmentForm::Smallest);
    // 100 filler bytes come before the record, so the offsets in the table must be taken from
    // RecordStart, not from the start of the stream.
    TBytes data(100, 0xEE); // the record need not start the stream
    data.insert(data.end(), record.begin(), record.end());
    TCountingStream stream(data);
    stream.Seek(100);
    TPX8Image image;
    image.LoadFromStream(stream);
    EXPECT_EQ(image.State(), PX8StateCoded);
    EXPECT_EQ(image.RecordStart, 100);
    ASSERT_EQ(image.Segments.size(), 3u);
    // Loading reads only the 18-byte header, the three 4-byte table entries and each segment's
    // 3-byte header: 18 + 12 + 9 = 39 bytes, and no pixel data.
    EXPECT_EQ(stream.BytesRead, 18u + 3 * 4 + 3 * 3);
    for (uint32_t i = 0; i < 3; ++i) {
        const TPX8ImageSegment& s = *image.Segments[i];
        // Each band's buffer must still be in the discarded state, because its bytes have not been
        // loaded yet.
        EXPECT_NE(GlobalFlags(s.Buffer) & GMEM_DISCARDED, 0u) << i;
        // Segment 0 starts right after the header and table, at 18 + 12 = 30. Every later segment
        // starts where the previous entry ends.
        const uint32_t start = i == 0 ? 18 + 12 : Entry(record, i - 1);
        // Size counts only the data: the segment's span minus its 3-byte header.
        EXPECT_EQ(s.Size, Entry(record, i) - start - 3);
        EXPECT_EQ(s.RunEscape, record[start]);
        EXPECT_EQ(s.Flags, record[start + 2]);
    }
    // Locking the third band must read only that band's bytes, which shows the loading is lazy.
    TPX8ImageSegment& third = *image.Segments[2];
    stream.BytesRead = 0;
    const uint8_t* p = third.Lock();
    ASSERT_NE(p, nullptr);
    const uint32_t start = Entry(record, 1) + 3;
    // The first Lock reads the band's stored data plus 8 further bytes.
    EXPECT_EQ(stream.BytesRead, 8u + third.Size);
    EXPECT_EQ(0, std::memcmp(p, record.data() + start, third.Size));
    EXPECT_FALSE(third.IsEncoded()); // loading took the stored bytes; Decode already looked
    third.Unlock();
    // Locking one band leaves the other bands unloaded.
    EXPECT_NE(GlobalFlags(image.Segments[1]->Buffer) & GMEM_DISCARDED, 0u);
}

TEST(Image, LockIsIdempotentAndOneUnlockReleases) {
    TPX8Image image;
    image.Initialize("l", 8, 8);
    TPX8ImageSegment& s = *image.Segments[0];
    uint8_t* first = s.Lock();
    // A second Lock returns the same address and does not raise the lock count. A single Unlock
    // then releases the band.
    EXPECT_EQ(s.Lock(), first);
    EXPECT_EQ(GlobalFlags(s.Buffer) & GMEM_LOCKCOUNT, 1u);
    s.Unlock();
    EXPECT_EQ(s.Address, nullptr);
    EXPECT_EQ(GlobalFlags(s.Buffer) & GMEM_LOCKCOUNT, 0u);
    // After the buffer is freed, Lock throws instead of handing back a null pointer.
    s.FreeBuffer();
    try {
        s.Lock();
        ADD_FAILURE();
    } catch (const PX8Exception& e) {
        EXPECT_STREQ(e.what(), "Segment Lock: segment buffer not allocated");
    }
}

// The block handed over keeps its bytes and is no longer discardable, so the system cannot
// throw away what its new owner is about to decode; the segment keeps nothing of it.
TEST(Image, DetachBufferHandsOverAKeptBlock) {
    TPX8Image image;
    image.Initialize("d", 8, 8);
    TPX8ImageSegment& s = *image.Segments[0];
    // The buffer is reallocated as moveable and discardable, so the test can see that the
    // discardable flag is cleared on hand-over.
    s.Allocate(64, GMEM_MOVEABLE | GMEM_DISCARDABLE);
    s.Lock()[5] = 42;
    s.Unlock();
    // The band is marked encoded so the test can see that DetachBuffer resets the flags.
    s.Flags = PX8FlagEncoded;
    ASSERT_NE(GlobalFlags(s.Buffer) & GMEM_DISCARDABLE, 0u);
    HGLOBAL block = s.DetachBuffer();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalFlags(block), 0u); // neither discardable nor locked
    EXPECT_EQ(static_cast<const uint8_t*>(GlobalLock(block))[5], 42);
    GlobalUnlock(block);
    EXPECT_EQ(s.Buffer, nullptr);
    EXPECT_EQ(s.Size, 0u);
    EXPECT_FALSE(s.IsEncoded());
    // With no buffer left, a second detach returns null.
    EXPECT_EQ(s.DetachBuffer(), nullptr);
    // The caller now owns the detached block and must free it.
    GlobalFree(block);
}

// Builds the same picture in each stored form, decodes every band and compares the resulting rows.
// Every form must give the bytes of the raw one.
TEST(Image, DecodeAllTurnsEveryFormIntoTheSameRows) {
    const TPX8SourceImage source = px8test::ArtImage("forms", 300, 500, 3);
    std::vector<TBytes> rowsPerForm;
    for (TPX8SegmentForm form : {TPX8SegmentForm::Raw, TPX8SegmentForm::RunsOnly,
                                 TPX8SegmentForm::LineCoded, TPX8SegmentForm::Smallest}) {
        TPX8MemoryStream stream(TPX8FileWriter::BuildRecord(source, false, form));
        TPX8Image image;
        image.LoadFromStream(stream);
        image.DecodeAll();
        EXPECT_EQ(image.State(), PX8StateRows);
        TBytes all;
        for (auto& s : image.Segments) {
            EXPECT_FALSE(s->IsEncoded());
            const uint8_t* p = s->Lock();
            all.insert(all.end(), p, p + s->Size);
            s->Unlock();
        }
        rowsPerForm.push_back(all);
    }
    // A width of 300 is already a multiple of four, so the rows carry no padding and hold 500 *
    // 300 bytes in all.
    ASSERT_EQ(rowsPerForm[0].size(), 500u * 300u);
    // Storage row 0 is the bottom picture row.
    EXPECT_EQ(0, std::memcmp(rowsPerForm[0].data(), source.Pixels.data() + 499 * 300, 300));
    for (const TBytes& rows : rowsPerForm) {
        EXPECT_EQ(rows, rowsPerForm[0]);
    }
}

TEST(Image, CreateImageDataFailsQuietlyOnDamagedData) {
    TPX8SourceImage source = px8test::GradientImage("bad", 20, 20);
    TBytes record = TPX8FileWriter::BuildRecord(source, false, TPX8SegmentForm::LineCoded);
    // Offset 18 + 4 + 3 is the first data byte: it follows the header, the single table entry of a
    // 20 x 20 image and the segment's 3-byte header.
    record[18 + 4 + 3] = 7; // first row: copy from the row above
    TPX8MemoryStream stream(record);
    TPX8Image image;
    image.LoadFromStream(stream);
    // Damaged data makes CreateImageData return null instead of throwing, and the image is cleared
    // back to state 0.
    EXPECT_EQ(image.CreateImageData(&DisplayBitmapInfo), nullptr);
    EXPECT_EQ(image.State(), 0);
    EXPECT_TRUE(image.Segments.empty());
}

// A hand-made one-segment record: header, table, segment header, data.
TBytes MakeRecord(uint16_t w, uint16_t h, uint8_t state, uint8_t flags, const TBytes& data,
                  uint8_t count = 1) {
    // The 18-byte header starts with the name "host", padded to 8 bytes. The width and height
    // follow as little-endian 16-bit values at offsets 8 and 10, and the segment count and state
    // follow at offsets 12 and 13.
    TBytes r{'h', 'o', 's', 't', 0, 0, 0, 0};
    r.push_back(static_cast<uint8_t>(w));
    r.push_back(static_cast<uint8_t>(w >> 8));
    r.push_back(static_cast<uint8_t>(h));
    r.push_back(static_cast<uint8_t>(h >> 8));
    r.insert(r.end(), {count, state, 0, 0, 3, 0});
    // The single table entry is the segment's end offset. For count 1 it is 18 + 4 + 3 + the data
    // size.
    const uint32_t end = 18 + 4 * count + 3 + static_cast<uint32_t>(data.size());
    for (int i = 0; i < 4; ++i) {
        r.push_back(static_cast<uint8_t>(end >> (8 * i)));
    }
    // The segment header is 3 bytes. Loading reads the first as RunEscape and the third as Flags.
    r.insert(r.end(), {1, 2, flags});
    r.insert(r.end(), data.begin(), data.end());
    return r;
}

TEST(Image, LoadFromStreamRejectsDamagedRecords) {
    const TBytes valid = TPX8FileWriter::BuildRecord(px8test::ArtImage("v", 450, 400, 1), false,
                                                     TPX8SegmentForm::Smallest);
    // Copies the valid record and overwrites table entry i with a chosen offset.
    auto withEntry = [&](uint32_t i, uint32_t value) {
        TBytes r = valid;
        std::memcpy(r.data() + 18 + 4 * i, &value, 4);
        return r;
    };
    struct {
        const char* Name;
        TBytes Record;
        const char* MessageStart;
    } cases[] = {
        {"table goes back", withEntry(1, Entry(valid, 0) - 1),
         "LoadFromStream: segment table of image \"v\" is invalid at entry 1"},
        {"segment without room for its header", withEntry(0, 18 + 12 + 2),
         "LoadFromStream: segment table of image \"v\" is invalid at entry 0"},
        {"table past the end", withEntry(2, static_cast<uint32_t>(valid.size() + 1)),
         "LoadFromStream: segment table of image \"v\" is invalid at entry 2"},
        {"table entry far out", withEntry(0, 0xFFFFFFF0u),
         "LoadFromStream: segment table of image \"v\" is invalid at entry 0"},
        {"record cut in its table", TBytes(valid.begin(), valid.begin() + 20),
         "LoadFromStream: unexpected end of file"},
        {"record cut in its header", TBytes(valid.begin(), valid.begin() + 10),
         "LoadFromStream: unexpected end of file"},
        {"stored rows too short", MakeRecord(4, 4, PX8StateRows, 0, TBytes(15, 1)),
         "LoadFromStream: segment 0 of image \"host\" holds 15 bytes, fewer than the 16"},
        {"uncoded segment too short", MakeRecord(4, 4, PX8StateCoded, 0, TBytes(10, 1)),
         "LoadFromStream: segment 0 of image \"host\" holds 10 bytes, fewer than the 16"},
        {"segment larger than a block",
         MakeRecord(16320, 1, PX8StateCoded, PX8FlagEncoded, TBytes(70000, 1)),
         "LoadFromStream: segment 0 of image \"host\" is larger than 65535 bytes"},
        {"count against size", MakeRecord(640, 480, PX8StateRows, 0, TBytes(16, 1)),
         "Invalid PX8 image header: a 640 x 480 image needs 5 segments"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPX8MemoryStream stream(c.Record);
        TPX8Image image;
        try {
            image.LoadFromStream(stream);
            ADD_FAILURE() << "accepted";
        } catch (const PX8Exception& e) {
            // Only the start of each message is compared, so any detail after it is free.
            EXPECT_EQ(std::string(e.what()).rfind(c.MessageStart, 0), 0u) << e.what();
        }
        // Every rejected record must leave the image with no state, no bands and no source stream.
        EXPECT_EQ(image.State(), 0);
        EXPECT_TRUE(image.Segments.empty());
        EXPECT_EQ(image.Source, nullptr);
    }
    // Enough stored rows, even more than needed, are accepted.
    TPX8MemoryStream ok(MakeRecord(4, 4, PX8StateRows, 0, TBytes(20, 1)));
    TPX8Image image;
    EXPECT_NO_THROW(image.LoadFromStream(ok));
}

// A record listing one band more than its size needs, the extra band holding bytes that do
// not decode: the image opens, draws and displays from its real band and never reads the other.
// Its surface is given only the bands the size needs, so no rectangle handed to Display can
// reach the extra one.
TEST(Image, BandsBeyondTheSizeAreKeptButNeverRead) {
    const TPX8SourceImage source = px8test::GradientImage("more", 20, 20);
    const TBytes one = TPX8FileWriter::BuildRecord(source, false, TPX8SegmentForm::LineCoded);
    // Copies the 18-byte header of the one-band record and raises its band count at offset 12 from
    // 1 to 2.
    TBytes record(one.begin(), one.begin() + 18);
    record[12] = 2;
    // The table grows by one 4-byte entry, so band 0 now ends 4 bytes further on.
    const uint32_t end0 = Entry(one, 0) + 4;
    const TBytes garbage{7, 7, 7, 7, 7};
    const uint32_t end1 = end0 + 3 + static_cast<uint32_t>(garbage.size());
    // Writes both table entries as little-endian 32-bit offsets, in order.
    for (uint32_t v : {end0, end1}) {
        for (int i = 0; i < 4; ++i) {
            record.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    // Skips the old header and its single entry, 22 bytes, and copies band 0's segment header and
    // data unchanged.
    record.insert(record.end(), one.begin() + 22, one.end());
    // The extra band is marked encoded, so any attempt to decode its 7s would fail.
    record.insert(record.end(), {1, 2, PX8FlagEncoded});
    record.insert(record.end(), garbage.begin(), garbage.end());
    // The record must end exactly where the last table entry says.
    ASSERT_EQ(record.size(), end1);

    TPX8MemoryStream stream(record);
    TPX8Image image;
    image.LoadFromStream(stream);
    ASSERT_EQ(image.Segments.size(), 2u);
    // A 20 x 20 image needs only one band, whatever the count in the header.
    EXPECT_EQ(image.BandsInUse(), 1u);
    std::unique_ptr<TPX8ImageData> data = image.CreateImageData(&DisplayBitmapInfo);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(image.State(), PX8StateRows);
    EXPECT_EQ(data->SegmentCount, 1);
    // StartLine(3, 19) is picture pixel x = 3, y = 19, which is source index 19 * 20 + 3.
    EXPECT_EQ(*data->StartLine(3, 19), source.Pixels[19 * 20 + 3]);
    data->UnlockSegment(3, 19);
    TPixelBuffer screen(20, 20);
    // The rectangle reaches past the 20 x 20 surface on every side, yet drawing must stay within
    // the real band.
    data->Display(screen.DC(), {0, 0}, {-5, -40, 25, 60});
    // The extra band is still unloaded after drawing, so nothing ever read it.
    EXPECT_NE(GlobalFlags(image.Segments[1]->Buffer) & GMEM_DISCARDED, 0u);
    // The image data is handed back to the image it came from.
    image.ReleaseImageData(std::move(data));
}

TEST(Image, SegmentChangedInTheFileAfterLoadingIsRefused) {
    px8test::TTempDir dir;
    const std::string file = dir.File("changed.bin");
    const TBytes record = MakeRecord(4, 4, PX8StateRows, 0, TBytes(16, 9));
    px8test::WriteBytes(file, record);
    TPX8FileStream stream(file);
    TPX8Image image;
    image.LoadFromStream(stream);
    // Someone shortens the segment on disk before it is first needed.
    TBytes changed = record;
    // Byte 18 is the low byte of the first table entry. Lowering it by 8 makes the stored segment
    // shorter than the one loaded.
    changed[18] = static_cast<uint8_t>(changed[18] - 8);
    px8test::WriteBytes(file, changed);
    try {
        // The first Lock re-reads the band and must notice that the file no longer matches what
        // loading saw.
        image.Segments[0]->Lock();
        ADD_FAILURE() << "accepted";
    } catch (const PX8Exception& e) {
        EXPECT_STREQ(e.what(), "LoadSegment: segment 0 of image \"host\" changed in the file");
    }
    // The segment stays unloaded: putting the file back makes the next Lock work.
    px8test::WriteBytes(file, record);
    const uint8_t* p = image.Segments[0]->Lock();
    ASSERT_NE(p, nullptr);
    // All 16 stored bytes were 9, so the last one, index 15, must be 9.
    EXPECT_EQ(p[15], 9);
}

} // namespace
