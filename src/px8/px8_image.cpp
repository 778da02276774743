// TPX8Image: reading a record lazily, loading segments on demand, decoding, blank images, surfaces.
#include "px8/px8_image.h"

#include "px8/px8_exception.h"
#include "px8/px8_image_data.h"
#include "px8/px8_line_coding.h"
#include "px8/px8_stream.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace {

const char* const InvalidHeader = "Invalid PX8 image header";

// Decodes the 18 header bytes one by one as little-endian fields, so the result does not depend on
// host byte order or struct padding; the 8 name bytes are copied as they are and need not end in a
// zero.
void ReadHeaderBytes(TPX8Stream& stream, TPX8ImageHeader& header, const char* operation) {
    uint8_t bytes[PX8RecordHeaderBytes];
    stream.ReadBuffer(bytes, sizeof bytes, operation);
    std::memcpy(header.Name, bytes, 8);
    // For example, bytes 8 and 9 of 0x40 and 0x01 give a width of 0x0140, that is 320.
    header.Width = static_cast<uint16_t>(bytes[8] | (bytes[9] << 8));
    header.Height = static_cast<uint16_t>(bytes[10] | (bytes[11] << 8));
    header.SegmentCount = bytes[12];
    header.State = bytes[13];
    header.TransparentIndex = bytes[14];
    header.Transparent = bytes[15];
    header.Version = static_cast<uint16_t>(bytes[16] | (bytes[17] << 8));
}

// strnlen stops at 8, so a name that fills all eight bytes with no zero still gives all eight
// characters.
PX8ImageName NameOf(const TPX8ImageHeader& header) {
    return PX8ImageName(std::string_view(header.Name, strnlen(header.Name, 8)));
}

} // namespace

TPX8Image::~TPX8Image() {
    Clear();
}

PX8ImageName TPX8Image::Name() const {
    return NameOf(Header);
}

std::string TPX8Image::Describe() const {
    return "image \"" + Name().str() + "\"";
}

// Rejects a zero width, height or segment count, a state other than coded or rows, and any version
// but the current one; the checks below then tie the segment count to the size.
void TPX8Image::ValidateHeader(const TPX8ImageHeader& header) {
    if (header.Width == 0 || header.Height == 0 || header.SegmentCount == 0 ||
        (header.State != PX8StateCoded && header.State != PX8StateRows) ||
        header.Version != PX8RecordVersion) {
        throw PX8Exception(InvalidHeader);
    }
    // Bands are addressed from the size alone, so a count smaller than the size needs would
    // send drawing to bands that do not exist. A larger count is accepted: the bands beyond
    // those the size needs are never addressed, loaded or decoded (see BandsInUse).
    if (RowStride(header.Width) > TPX8ImageSegment::MaxSegmentBytes) {
        throw PX8Exception(std::string(InvalidHeader) + ": rows of " +
                           std::to_string(header.Width) + " pixels do not fit in a segment");
    }
    const uint32_t needed = TPX8ImageSegment::CountSegments(header.Width, header.Height);
    if (!TPX8ImageSegment::FitsInSegments(header.Width, header.Height)) {
        throw PX8Exception(std::string(InvalidHeader) + ": a " + std::to_string(header.Width) +
                           " x " + std::to_string(header.Height) +
                           " image cannot be held in 255 segments");
    }
    if (header.SegmentCount < needed) {
        throw PX8Exception(std::string(InvalidHeader) + ": a " + std::to_string(header.Width) +
                           " x " + std::to_string(header.Height) + " image needs " +
                           std::to_string(needed) + " segments, the record has " +
                           std::to_string(header.SegmentCount));
    }
}

// Unlike ValidateHeader, a zero width or height is accepted here and gives whatever count
// CountSegments returns; the reset leaves the transparency fields and the unused name bytes zero.
void TPX8Image::InitHeader(TPX8ImageHeader& header, const PX8ImageName& name, uint16_t width,
                           uint16_t height) {
    header = TPX8ImageHeader{};
    std::memcpy(header.Name, name.str().data(), name.size());
    header.Width = width;
    header.Height = height;
    const uint32_t count = TPX8ImageSegment::CountSegments(width, height);
    if (width != 0 && height != 0 && !TPX8ImageSegment::FitsInSegments(width, height)) {
        throw PX8Exception("Initialize: a " + std::to_string(width) + " x " +
                           std::to_string(height) + " image cannot be held in segments");
    }
    header.SegmentCount = static_cast<uint8_t>(count);
    header.Version = PX8RecordVersion;
}

// After the header come SegmentCount table entries; skipping all but the last leaves the end
// offset of the final segment, measured from the record start. For example, with 3 segments it
// skips 8 bytes and reads the third entry. ValidateHeader guarantees at least one segment, so the
// skip is never negative.
uint32_t TPX8Image::RecordLength(TPX8Stream& stream) {
    TPX8ImageHeader header;
    ReadHeaderBytes(stream, header, "RecordLength");
    ValidateHeader(header);
    stream.Seek(stream.Position() + 4 * (header.SegmentCount - 1));
    return stream.ReadUInt32("RecordLength");
}

// Reads only the header; nothing is validated, and the stream is left just past the header.
PX8ImageName TPX8Image::ReadRecordName(TPX8Stream& stream) {
    TPX8ImageHeader header;
    ReadHeaderBytes(stream, header, "ReadRecordName");
    return NameOf(header);
}

// Width, Height and Name are kept; zeroing SegmentCount makes BandsInUse 0, and zeroing State
// makes DecodeAll a no-op, until the image is initialised or loaded again.
void TPX8Image::Clear() {
    Segments.clear();
    Header.SegmentCount = 0;
    Header.State = 0;
}

// On any failure the image is cleared, so it is never left with only part of its segments.
void TPX8Image::Initialize(const PX8ImageName& name, uint16_t width, uint16_t height) {
    Clear();
    try {
        InitHeader(Header, name, width, height);
        const uint8_t count = Header.SegmentCount;
        for (uint32_t i = 0; i < count; ++i) {
            Segments.push_back(std::make_unique<TPX8ImageSegment>(this, static_cast<uint16_t>(i)));
            // GHND asks for a moveable, zero-initialised block, which gives the blank rows.
            Segments.back()->Allocate(TPX8ImageSegment::SegmentBytes(width, height, i), GHND);
        }
        Header.State = PX8StateRows;
    } catch (...) {
        Clear();
        throw;
    }
}

void TPX8Image::LoadFromStream(TPX8Stream& stream) {
    Clear();
    // Every offset in the segment table is measured from this position.
    RecordStart = static_cast<int32_t>(stream.Position());
    Source = &stream;
    try {
        TPX8ImageHeader header;
        ReadHeaderBytes(stream, header, "LoadFromStream");
        ValidateHeader(header);
        Header = header;
        const uint8_t count = header.SegmentCount;
        // Record offsets are measured from RecordStart; the whole record must be in the file.
        const int64_t available = stream.Size() - RecordStart;
        const bool rowsStored = header.State == PX8StateRows;
        std::vector<uint16_t> sizes(count);
        // Segment 0 starts right after the header and table. Each entry is the end offset of its
        // segment, and the stored bytes are what lies between the previous end and this one, minus
        // the 3-byte segment header. For example, with 2 segments prevEnd starts at 26, and an
        // entry of 1030 gives 1001 stored bytes.
        uint32_t prevEnd = PX8RecordHeaderBytes + 4u * count;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t end = stream.ReadUInt32("LoadFromStream");
            // A table that goes backwards, leaves no room for a segment header, or runs past the
            // end of the file is rejected.
            if (end < prevEnd + PX8SegmentHeaderBytes || end > available) {
                throw PX8Exception("LoadFromStream: segment table of " + Describe() +
                                   " is invalid at entry " + std::to_string(i));
            }
            const uint32_t storedSize = end - prevEnd - PX8SegmentHeaderBytes;
            if (storedSize > 0xFFFF) {
                throw PX8Exception("LoadFromStream: segment " + std::to_string(i) + " of " +
                                   Describe() + " is larger than 65535 bytes");
            }
            sizes[i] = static_cast<uint16_t>(storedSize);
            Segments.push_back(std::make_unique<TPX8ImageSegment>(this, static_cast<uint16_t>(i)));
            Segments.back()->MarkUnloaded(sizes[i]);
            prevEnd = end;
        }
        // The stream now sits at segment 0, so the segments are walked in file order: each header
        // is read, then its data is skipped without being loaded.
        for (uint32_t i = 0; i < count; ++i) {
            TPX8ImageSegment& segment = *Segments[i];
            segment.ReadHeader(stream);
            // Rows taken as they are stored must cover the whole band, or drawing would run off
            // the end of the block.
            const uint32_t rowBytes =
                TPX8ImageSegment::SegmentBytes(header.Width, header.Height, i);
            // Only bands that drawing can reach are checked; a coded segment's data size is not
            // checked here.
            if (i < BandsInUse() && (rowsStored || !segment.IsEncoded()) && sizes[i] < rowBytes) {
                throw PX8Exception("LoadFromStream: segment " + std::to_string(i) + " of " +
                                   Describe() + " holds " + std::to_string(sizes[i]) +
                                   " bytes, fewer than the " + std::to_string(rowBytes) +
                                   " its rows need");
            }
            // After the last segment the stream sits at the end of the record.
            stream.Seek(stream.Position() + sizes[i]);
        }
    } catch (...) {
        Source = nullptr;
        Clear();
        throw;
    }
}

// Segment i starts where table entry i-1 ends, or at TableEnd for segment 0.
void TPX8Image::LoadSegment(uint8_t i) {
    if (Source == nullptr || i >= Segments.size()) {
        throw PX8Exception("LoadSegment: segment " + std::to_string(i) + " has no source");
    }
    TPX8ImageSegment& segment = *Segments[i];
    const uint16_t expected = segment.Size;
    const uint8_t flags = segment.Flags;
    try {
        uint32_t start = TableEnd();
        // For example, with i = 2 this seeks to the start of entry 1 and reads entries 1 and 2 as
        // start and end; with i = 0 it reads entry 0 as the end.
        Source->Seek(RecordStart + PX8RecordHeaderBytes + 4 * (i == 0 ? 0 : i - 1));
        if (i > 0) {
            start = Source->ReadUInt32("LoadSegment");
        }
        const uint32_t end = Source->ReadUInt32("LoadSegment");
        // Skips the segment header, which LoadFromStream has already read; only the stored bytes
        // are loaded.
        start += PX8SegmentHeaderBytes;
        // The file is read again here and may have been changed since the record was checked.
        if (end < start || end - start != expected) {
            throw PX8Exception("LoadSegment: segment " + std::to_string(i) + " of " + Describe() +
                               " changed in the file");
        }
        Source->Seek(RecordStart + static_cast<int64_t>(start));
        segment.Allocate(end - start, GMEM_MOVEABLE);
        uint8_t* address = segment.Lock();
        if (address == nullptr && expected > 0) {
            throw PX8Exception("LoadSegment: segment " + std::to_string(i) + " cannot be locked");
        }
        if (expected > 0) {
            Source->ReadBuffer(address, expected, "LoadSegment");
        }
        segment.Unlock();
    } catch (...) {
        // Back to unloaded, so that a later Lock tries the file again instead of using a
        // half-read block.
        segment.MarkUnloaded(expected);
        segment.Flags = flags;
        throw;
    }
}

// Extra segments in a record are never counted; a cleared image gives 0.
uint32_t TPX8Image::BandsInUse() const {
    return std::min<uint32_t>(Header.SegmentCount,
                              TPX8ImageSegment::CountSegments(Header.Width, Header.Height));
}

// On a failure the image is cleared rather than left partly decoded, so the surface cannot see a
// mix of coded and plain bands.
void TPX8Image::DecodeAll() {
    if (Header.State != PX8StateCoded) {
        return;
    }
    try {
        for (uint32_t i = 0; i < BandsInUse(); ++i) {
            Segments[i]->Decode(Header.Width, Header.Height);
        }
    } catch (...) {
        Clear();
        throw;
    }
    Header.State = PX8StateRows;
}

// The surface points straight into this image's segment storage, so the image must outlive it and
// its Segments must not change while it is in use. Only BandsInUse bands are handed over.
std::unique_ptr<TPX8ImageData> TPX8Image::CreateImageData(BITMAPINFO* bitmapInfo) {
    try {
        DecodeAll();
        auto surface = std::make_unique<TPX8ImageData>();
        surface->Setup(Header.Width, Header.Height, bitmapInfo, Header.TransparentIndex,
                       Header.Transparent != 0, Segments.data(),
                       static_cast<uint8_t>(BandsInUse()));
        return surface;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Forces every segment out of any lock that drawing left held before the surface is destroyed.
void TPX8Image::ReleaseImageData(std::unique_ptr<TPX8ImageData> surface) {
    for (auto& segment : Segments) {
        segment->ForceUnlock();
    }
    surface.reset();
}
