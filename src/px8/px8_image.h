// TPX8Image: an 8-bit image held as an 18-byte record header and bottom-up bands of rows.
#pragma once

#include "px8/px8_image_name.h"
#include "px8/px8_image_segment.h"

#include <cstdint>
#include <memory>
#include <vector>

class TPX8ImageData;
class TPX8Stream;
#include "platform/display_services.h"

// The record header exactly as it lies in the file (the fields fall on their natural alignment).
struct TPX8ImageHeader {
    char Name[8] = {};
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t SegmentCount = 0;
    uint8_t State = 0;
    uint8_t TransparentIndex = 0;
    uint8_t Transparent = 0;
    uint16_t Version = 0;
};
static_assert(sizeof(TPX8ImageHeader) == 18);

constexpr uint8_t PX8StateCoded = 1;
constexpr uint8_t PX8StateRows = 2;
constexpr uint16_t PX8RecordVersion = 3;
constexpr uint32_t PX8RecordHeaderBytes = 18;
constexpr uint32_t PX8SegmentHeaderBytes = 3;

class TPX8Image {
public:
    TPX8Image() = default;
    virtual ~TPX8Image();
    TPX8Image(const TPX8Image&) = delete;
    TPX8Image& operator=(const TPX8Image&) = delete;

    // A blank image: every row zero-filled, State 2.
    virtual void Initialize(const PX8ImageName& name, uint16_t width, uint16_t height);
    // Reads segment i's stored bytes from Source into a fresh block.
    virtual void LoadSegment(uint8_t i);

    // Reads the record at the stream's position: header, segment table and segment headers only.
    void LoadFromStream(TPX8Stream& stream);
    void DecodeAll();
    // Never raises: a failure (for instance damaged coded data) gives null.
    std::unique_ptr<TPX8ImageData> CreateImageData(BITMAPINFO* bitmapInfo);
    void ReleaseImageData(std::unique_ptr<TPX8ImageData> surface);
    void Clear();

    static void ValidateHeader(const TPX8ImageHeader& header);
    static void InitHeader(TPX8ImageHeader& header, const PX8ImageName& name, uint16_t width,
                           uint16_t height);
    // The last segment-table entry of the record at the stream's position, after checking its
    // header.
    static uint32_t RecordLength(TPX8Stream& stream);
    static PX8ImageName ReadRecordName(TPX8Stream& stream);
    static uint32_t RowStride(uint32_t width) { return (width + 3u) & ~3u; }
    static uint32_t ImageBytes(uint32_t width, uint32_t height) {
        return height * RowStride(width);
    }

    uint16_t Width() const { return Header.Width; }
    uint16_t Height() const { return Header.Height; }
    uint8_t SegmentCount() const { return Header.SegmentCount; }
    // The bands the size needs; a record may list more, which are kept but never read.
    uint32_t BandsInUse() const;
    uint8_t State() const { return Header.State; }
    PX8ImageName Name() const;

    TPX8ImageHeader Header;
    std::vector<std::unique_ptr<TPX8ImageSegment>> Segments;
    TPX8Stream* Source = nullptr;
    int32_t RecordStart = 0;

private:
    // The stream offset just past the header and table, where segment 0 starts.
    uint32_t TableEnd() const { return PX8RecordHeaderBytes + 4u * Header.SegmentCount; }
    std::string Describe() const;
};
