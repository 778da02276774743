// EncodeSegment: codes the rows of one segment in the smallest stored form, for writing sprite
// files.
#pragma once

#include <cstdint>
#include <vector>

enum class TPX8SegmentForm {
    Smallest,  // whichever of the three forms below gives the fewest bytes
    Raw,       // width literal bytes per row
    RunsOnly,  // one run stream over all rows
    LineCoded, // a line code per row, with runs, triples and copies from the row above
};

struct TPX8StoredSegment {
    uint8_t RunEscape = 0;
    uint8_t TripleEscape = 0;
    uint8_t Flags = 0;
    std::vector<uint8_t> Data;
};

// rows: rowCount rows of width pixels, stride bytes apart, in storage order (bottom row first).
// The result always carries the Encoded flag and two different non-zero escapes chosen among the
// byte values the segment uses least.
TPX8StoredSegment EncodeSegment(const uint8_t* rows, uint32_t rowCount, uint32_t width,
                                uint32_t stride, TPX8SegmentForm form = TPX8SegmentForm::Smallest);
