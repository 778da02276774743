// The segment encoder: greedy run coding per row, the cheapest line code per row, the cheapest
// form.
#include "px8/px8_encoder.h"

#include "px8/px8_line_coding.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

using TBytes = std::vector<uint8_t>;

// The result is at least 1, so callers must pass available of at least 1.
uint32_t RunLength(const uint8_t* p, uint32_t available) {
    uint32_t n = 1;
    while (n < available && p[n] == p[0]) {
        ++n;
    }
    return n;
}

uint32_t MatchLength(const uint8_t* a, const uint8_t* b, uint32_t available) {
    uint32_t n = 0;
    while (n < available && a[n] == b[n]) {
        ++n;
    }
    return n;
}

// The two least used non-zero byte values, so that escaping literal bytes costs the least.
std::pair<uint8_t, uint8_t> ChooseEscapes(const uint8_t* rows, uint32_t rowCount, uint32_t width,
                                          uint32_t stride) {
    std::array<uint32_t, 256> counts{};
    for (uint32_t r = 0; r < rowCount; ++r) {
        const uint8_t* row = rows + static_cast<std::size_t>(stride) * r;
        for (uint32_t x = 0; x < width; ++x) {
            ++counts[row[x]];
        }
    }
    // Candidates are 1..255 only, so zero is never an escape. Strict comparisons keep the lower
    // value on ties; with all counts equal the result is 1 and 2.
    int first = 1;
    int second = 2;
    if (counts[second] < counts[first]) {
        std::swap(first, second);
    }
    // One pass keeps the two smallest counts: first is the least used and second the next.
    for (int v = 3; v < 256; ++v) {
        if (counts[v] < counts[first]) {
            second = first;
            first = v;
        } else if (counts[v] < counts[second]) {
            second = v;
        }
    }
    return {static_cast<uint8_t>(first), static_cast<uint8_t>(second)};
}

// Run codes for row[x..width). above is null where copying from the row above is not allowed:
// on a segment's first row, and under line code 2, whose final XOR would turn copied bytes to 0.
void AppendRuns(TBytes& out, const uint8_t* row, const uint8_t* above, uint32_t x, uint32_t width,
                uint8_t runEscape, uint8_t tripleEscape) {
    while (x < width) {
        const uint32_t left = width - x;
        const uint8_t v = row[x];
        const uint32_t run = RunLength(row + x, left);
        const uint32_t match = above == nullptr ? 0 : MatchLength(row + x, above + x, left);
        // When the row above matches the whole rest of the row (at least 3 bytes), count 0 copies
        // to the row's end and ends this row.
        if (match == left && match >= 3) {
            out.insert(out.end(), {runEscape, PX8RunCopyAbove, 0});
            return;
        }
        // A copy of at least 4 wins over a run of equal length. Counts cap at 255, so a 300-byte
        // match takes 255 and then 45 in a further code.
        if (match >= 4 && match >= run) {
            const uint32_t n = std::min<uint32_t>(match, 255);
            out.insert(out.end(), {runEscape, PX8RunCopyAbove, static_cast<uint8_t>(n)});
            x += n;
        } else if (run >= 4 || (run == 3 && (v == runEscape || v == tripleEscape))) {
            const uint32_t n = std::min<uint32_t>(run, 255);
            out.insert(out.end(), {runEscape, static_cast<uint8_t>(n), v});
            x += n;
        } else if (run == 3) {
            out.insert(out.end(), {tripleEscape, v});
            x += 3;
        } else if (v == runEscape) {
            const bool two = run == 2;
            out.insert(out.end(), {runEscape, two ? PX8RunTwoEscapes : PX8RunOneEscape});
            x += two ? 2 : 1;
        } else if (v == tripleEscape) {
            const bool two = run == 2;
            out.insert(out.end(), {tripleEscape, two ? tripleEscape : runEscape});
            x += two ? 2 : 1;
        } else {
            out.push_back(v);
            ++x;
        }
    }
}

// The cheapest line codes that complete row[x..width) without a further line code.
TBytes BestTail(const uint8_t* row, const uint8_t* above, uint32_t x, uint32_t width,
                uint8_t runEscape, uint8_t tripleEscape) {
    const uint32_t left = width - x;
    // Tried in order of size: a 1-byte copy, a 2-byte fill, then literal against runs; runs
    // replace the literal only when strictly shorter.
    if (above != nullptr && MatchLength(row + x, above + x, left) == left) {
        return {PX8LineCopy};
    }
    if (RunLength(row + x, left) == left) {
        return {PX8LineFill, row[x]};
    }
    TBytes best{PX8LineLiteral};
    best.insert(best.end(), row + x, row + width);
    TBytes runs{PX8LineRuns};
    AppendRuns(runs, row, above, x, width, runEscape, tripleEscape);
    if (runs.size() < best.size()) {
        best = std::move(runs);
    }
    return best;
}

void AppendLineCodedRow(TBytes& out, const uint8_t* row, const uint8_t* above, uint32_t width,
                        uint8_t runEscape, uint8_t tripleEscape, TBytes& scratch) {
    TBytes best = BestTail(row, above, 0, width, runEscape, tripleEscape);
    // A best form of one byte is the copy code and cannot be beaten, so the XOR and prefix forms
    // are tried only below another row.
    if (above != nullptr && best.size() > 1) {
        // The XOR form pays off where a row differs from the one above in scattered pixels.
        scratch.resize(width);
        for (uint32_t i = 0; i < width; ++i) {
            scratch[i] = row[i] ^ above[i];
        }
        TBytes xorRuns{PX8LineXorRuns};
        AppendRuns(xorRuns, scratch.data(), nullptr, 0, width, runEscape, tripleEscape);
        if (xorRuns.size() < best.size()) {
            best = std::move(xorRuns);
        }
        // Count bytes stand alone before the tail's line code, each at least PX8LineFirstPrefix
        // and at most 255. A remainder below PX8LineFirstPrefix goes into the tail instead.
        uint32_t prefix = MatchLength(row, above, width);
        if (prefix >= PX8LineFirstPrefix) {
            TBytes copied;
            uint32_t x = 0;
            while (prefix - x >= PX8LineFirstPrefix) {
                const uint32_t n = std::min<uint32_t>(prefix - x, 255);
                copied.push_back(static_cast<uint8_t>(n));
                x += n;
            }
            // A prefix covering the whole row needs no tail.
            if (x < width) {
                const TBytes tail = BestTail(row, above, x, width, runEscape, tripleEscape);
                copied.insert(copied.end(), tail.begin(), tail.end());
            }
            if (copied.size() < best.size()) {
                best = std::move(copied);
            }
        }
    }
    out.insert(out.end(), best.begin(), best.end());
}

TBytes EncodeLineCoded(const uint8_t* rows, uint32_t rowCount, uint32_t width, uint32_t stride,
                       uint8_t runEscape, uint8_t tripleEscape) {
    TBytes out;
    // scratch is reused for each row's XOR bytes.
    TBytes scratch;
    for (uint32_t r = 0; r < rowCount; ++r) {
        const uint8_t* row = rows + static_cast<std::size_t>(stride) * r;
        // The row above in storage order is row - stride; the first row has none.
        AppendLineCodedRow(out, row, r == 0 ? nullptr : row - stride, width, runEscape,
                           tripleEscape, scratch);
    }
    return out;
}

// Stride padding is dropped, leaving width bytes per row.
TBytes EncodeRaw(const uint8_t* rows, uint32_t rowCount, uint32_t width, uint32_t stride) {
    TBytes out;
    out.reserve(static_cast<std::size_t>(rowCount) * width);
    for (uint32_t r = 0; r < rowCount; ++r) {
        const uint8_t* row = rows + static_cast<std::size_t>(stride) * r;
        out.insert(out.end(), row, row + width);
    }
    return out;
}

// One run stream over the rows laid end to end, since runs may cross row ends.
TBytes EncodeRunsOnly(const uint8_t* rows, uint32_t rowCount, uint32_t width, uint32_t stride,
                      uint8_t runEscape) {
    // Only runs and escaped literals are used here: no triples and no copies. A triple of the
    // escape value therefore takes the run form.
    const TBytes pixels = EncodeRaw(rows, rowCount, width, stride);
    TBytes out;
    const uint32_t total = static_cast<uint32_t>(pixels.size());
    uint32_t i = 0;
    while (i < total) {
        const uint8_t v = pixels[i];
        const uint32_t run = RunLength(pixels.data() + i, total - i);
        if (run >= 4 || (run == 3 && v == runEscape)) {
            const uint32_t n = std::min<uint32_t>(run, 255);
            out.insert(out.end(), {runEscape, static_cast<uint8_t>(n), v});
            i += n;
        } else if (v == runEscape) {
            const bool two = run == 2;
            out.insert(out.end(), {runEscape, two ? PX8RunTwoEscapes : PX8RunOneEscape});
            i += two ? 2 : 1;
        } else {
            out.push_back(v);
            ++i;
        }
    }
    return out;
}

} // namespace

TPX8StoredSegment EncodeSegment(const uint8_t* rows, uint32_t rowCount, uint32_t width,
                                uint32_t stride, TPX8SegmentForm form) {
    TPX8StoredSegment segment;
    const auto [runEscape, tripleEscape] = ChooseEscapes(rows, rowCount, width, stride);
    segment.RunEscape = runEscape;
    segment.TripleEscape = tripleEscape;
    segment.Flags = PX8FlagEncoded;

    bool chosen = false;
    // The first candidate is always kept and later ones replace it only when strictly smaller, so
    // on ties Smallest prefers Raw, then RunsOnly.
    auto consider = [&](TBytes data, uint8_t flags) {
        if (!chosen || data.size() < segment.Data.size()) {
            segment.Data = std::move(data);
            segment.Flags = static_cast<uint8_t>(PX8FlagEncoded | flags);
            chosen = true;
        }
    };
    if (form == TPX8SegmentForm::Smallest || form == TPX8SegmentForm::Raw) {
        consider(EncodeRaw(rows, rowCount, width, stride), PX8FlagRaw);
    }
    if (form == TPX8SegmentForm::Smallest || form == TPX8SegmentForm::RunsOnly) {
        consider(EncodeRunsOnly(rows, rowCount, width, stride, runEscape), PX8FlagRunsOnly);
    }
    if (form == TPX8SegmentForm::Smallest || form == TPX8SegmentForm::LineCoded) {
        // Line coding is marked by carrying neither the raw nor the runs-only flag.
        consider(EncodeLineCoded(rows, rowCount, width, stride, runEscape, tripleEscape), 0);
    }
    return segment;
}
