// TPX8FileWriter: record layout, bottom-up band rows and the file header.
#include "px8/px8_file_writer.h"

#include "foundation/output_file.h"
#include "px8/px8_exception.h"
#include "px8/px8_image.h"
#include "px8/px8_image_segment.h"

#include <cstring>

namespace {

// Little-endian, low byte first.
void PutUInt16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// out must already hold at+4 bytes; the value is written little-endian into that space.
void PutUInt32At(std::vector<uint8_t>& out, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

} // namespace

std::vector<uint8_t> TPX8FileWriter::BuildRecord(const TPX8SourceImage& image, bool rowsStored,
                                                 TPX8SegmentForm form) {
    const std::string what = "AddImage: image \"" + image.Name + "\"";
    // Name, size and pixel count are checked before any header is built.
    if (image.Name.size() > 8) {
        throw PX8Exception(what + ": the name is longer than 8 characters");
    }
    if (image.Width == 0 || image.Height == 0) {
        throw PX8Exception(what + ": width and height must be at least 1");
    }
    if (image.Pixels.size() != static_cast<std::size_t>(image.Width) * image.Height) {
        throw PX8Exception(what + ": pixel count does not match its size");
    }
    TPX8ImageHeader header;
    TPX8Image::InitHeader(header, image.Name, image.Width, image.Height);
    header.State = rowsStored ? PX8StateRows : PX8StateCoded;
    header.TransparentIndex = image.TransparentIndex;
    header.Transparent = image.Transparent ? 1 : 0;
    // Validated after State and the transparency fields are set, so those are checked too.
    TPX8Image::ValidateHeader(header);

    // Storage order is bottom-up with rows padded to the stride, exactly as the bands hold them.
    const uint32_t stride = TPX8Image::RowStride(image.Width);
    // Padding bytes stay zero, and storage row r holds image row Height-1-r: for Height 3, storage
    // row 0 is top-first row 2.
    std::vector<uint8_t> storage(static_cast<std::size_t>(stride) * image.Height, 0);
    for (uint32_t r = 0; r < image.Height; ++r) {
        const uint32_t y = image.Height - 1 - r;
        std::memcpy(storage.data() + static_cast<std::size_t>(r) * stride,
                    image.Pixels.data() + static_cast<std::size_t>(y) * image.Width, image.Width);
    }

    const uint32_t n = header.SegmentCount;
    std::vector<uint8_t> record;
    // Record layout: name bytes, width, height, four single bytes, version, then n four-byte
    // offsets reserved as zeros.
    for (char c : header.Name) {
        record.push_back(static_cast<uint8_t>(c));
    }
    PutUInt16(record, header.Width);
    PutUInt16(record, header.Height);
    for (uint8_t b :
         {header.SegmentCount, header.State, header.TransparentIndex, header.Transparent}) {
        record.push_back(b);
    }
    PutUInt16(record, header.Version);
    const std::size_t table = record.size();
    record.resize(table + 4 * n, 0);

    // Segment i starts i bands of segment 0's row count into the storage.
    const uint32_t bandRows = TPX8ImageSegment::SegmentRows(image.Width, image.Height, 0);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* rows = storage.data() + static_cast<std::size_t>(i) * bandRows * stride;
        const uint32_t rowCount = TPX8ImageSegment::SegmentRows(image.Width, image.Height, i);
        if (rowsStored) {
            // A stored-rows segment gets a zero-filled segment header and then its padded rows
            // unchanged.
            record.resize(record.size() + PX8SegmentHeaderBytes, 0);
            record.insert(record.end(), rows, rows + static_cast<std::size_t>(rowCount) * stride);
        } else {
            const TPX8StoredSegment coded =
                EncodeSegment(rows, rowCount, image.Width, stride, form);
            // A coded segment over 65535 bytes is refused, not written.
            if (coded.Data.size() > 0xFFFF) {
                throw PX8Exception(what + ": segment " + std::to_string(i) +
                                   " codes to more than 65535 bytes in the form asked for");
            }
            record.push_back(coded.RunEscape);
            record.push_back(coded.TripleEscape);
            record.push_back(coded.Flags);
            record.insert(record.end(), coded.Data.begin(), coded.Data.end());
        }
        // Each table entry holds the record's size just after segment i, that is, where the
        // segment ends measured from the record's first byte.
        PutUInt32At(record, table + 4 * i, static_cast<uint32_t>(record.size()));
    }
    return record;
}

void TPX8FileWriter::AddImage(const TPX8SourceImage& image, TPX8SegmentForm form) {
    Records.push_back(BuildRecord(image, false, form));
}

void TPX8FileWriter::AddImageRows(const TPX8SourceImage& image) {
    Records.push_back(BuildRecord(image, true, TPX8SegmentForm::Raw));
}

std::vector<uint8_t> TPX8FileWriter::Bytes() const {
    // Fixed file header, then the 1024 palette bytes, then the records back to back.
    std::vector<uint8_t> out{'P', 'X', 8, 0, 2, 0};
    out.insert(out.end(), Palette.begin(), Palette.end());
    for (const auto& record : Records) {
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

void TPX8FileWriter::SaveToFile(const std::string& fileName) const {
    // The whole file is built in memory before anything is written.
    const std::vector<uint8_t> bytes = Bytes();
    // A failed write leaves any older file of that name as it was.
    const std::string error = ReplaceFileContent(
        fileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!error.empty()) {
        throw PX8Exception("SaveToFile: " + error);
    }
}
