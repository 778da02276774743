// The segment decoders: one forward pass over the stored bytes, every read and write
// bounds-checked.
#include "px8/px8_line_coding.h"

#include "px8/px8_exception.h"

#include <algorithm>
#include <cstring>

namespace {

// Runs are mostly short: whole words written in place beat a call into the C library.
inline void FillBytes(uint8_t* to, uint8_t value, uint32_t count) {
    if (count > 64) {
        std::memset(to, value, count);
        return;
    }
    const uint64_t word = 0x0101010101010101ull * value;
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::memcpy(to + i, &word, 8);
    }
    for (; i < count; ++i) {
        to[i] = value;
    }
}

inline void CopyBytes(uint8_t* to, const uint8_t* from, uint32_t count) {
    if (count > 64) {
        std::memcpy(to, from, count);
        return;
    }
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, from + i, 8);
        std::memcpy(to + i, &word, 8);
    }
    for (; i < count; ++i) {
        // CopyBytes uses the same scheme as FillBytes. The only callers here copy from the row
        // above, stride bytes earlier, so the source and destination ranges are distinct rows.
        to[i] = from[i];
    }
}

// Both helpers are marked noreturn, so a caller's branch that calls one needs no return or
// fallthrough handling after it.
[[noreturn]] void SourceOverflow() {
    throw PX8Exception("Decode: source buffer overflow");
}
[[noreturn]] void LineOverflow() {
    throw PX8Exception("Decode: output line overflow");
}

// A cursor over the stored bytes that refuses to step past their end.
struct TStoredCursor {
    const uint8_t* Pos;
    const uint8_t* End;

    uint8_t Next() {
        // Every single-byte read of stored data goes through this check, so a truncated segment
        // surfaces as an exception rather than a read past End.
        if (Pos == End) {
            SourceOverflow();
        }
        return *Pos++;
    }
    const uint8_t* Take(std::size_t count) {
        // This compares the remaining length with count instead of forming Pos + count, so a huge
        // count cannot produce a pointer beyond End before the check.
        if (static_cast<std::size_t>(End - Pos) < count) {
            SourceOverflow();
        }
        const uint8_t* start = Pos;
        Pos += count;
        return start;
    }
};

// Decodes run codes into row[x..width); above is null on a segment's first row, where the copy
// run has nothing to copy from.
uint32_t DecodeRuns(TStoredCursor& in, uint8_t* row, const uint8_t* above, uint32_t x,
                    uint32_t width, uint8_t runEscape, uint8_t tripleEscape) {
    // Every branch checks the room left before writing, so x never passes width and the function
    // returns exactly width.
    while (x < width) {
        const uint8_t b = in.Next();
        if (b == runEscape) {
            const uint8_t n = in.Next();
            if (n == PX8RunOneEscape) {
                row[x++] = runEscape;
            } else if (n == PX8RunTwoEscapes) {
                // There is no underflow here: the loop guarantees x < width, so width - x is at
                // least 1.
                if (width - x < 2) {
                    LineOverflow();
                }
                row[x++] = runEscape;
                row[x++] = runEscape;
            } else if (n == PX8RunCopyAbove) {
                const uint8_t m = in.Next();
                if (above == nullptr) {
                    throw PX8Exception("Decode: invalid run code");
                }
                // A length byte of 0 means the rest of the row. For example, at x = 10 with width
                // 40, it copies 30 bytes from the same columns of the row above.
                const uint32_t count = m == 0 ? width - x : m;
                if (width - x < count) {
                    LineOverflow();
                }
                CopyBytes(row + x, above + x, count);
                x += count;
            } else {
                // Here n is at least 3, and n copies of the next byte v are written. For example,
                // escape, 5, 0x20 writes five 0x20 bytes.
                const uint8_t v = in.Next();
                if (width - x < n) {
                    LineOverflow();
                }
                FillBytes(row + x, v, n);
                x += n;
            }
        } else if (b == tripleEscape) {
            // After the triple escape, the byte c selects the output: the run escape stands for
            // one tripleEscape byte, the triple escape stands for two, and any other value is
            // written three times.
            const uint8_t c = in.Next();
            if (c == runEscape) {
                row[x++] = tripleEscape;
            } else if (c == tripleEscape) {
                if (width - x < 2) {
                    LineOverflow();
                }
                row[x++] = tripleEscape;
                row[x++] = tripleEscape;
            } else {
                if (width - x < 3) {
                    LineOverflow();
                }
                row[x++] = c;
                row[x++] = c;
                row[x++] = c;
            }
        } else {
            // Literal bytes are by far the most common: copy the whole stretch up to the next
            // escape without going back through the code dispatch.
            row[x++] = b;
            const uint8_t* p = in.Pos;
            // The stretch is bounded both by the room left in the row and by the stored bytes
            // left, so the unchecked reads of p[n] below stay inside both buffers.
            const std::size_t limit = std::min<std::size_t>(width - x, in.End - p);
            std::size_t n = 0;
            // Eight bytes at a time while none of them is an escape.
            const uint64_t ones = 0x0101010101010101ull;
            const uint64_t highs = 0x8080808080808080ull;
            const uint64_t runs = ones * runEscape;
            const uint64_t triples = ones * tripleEscape;
            while (n + 8 <= limit) {
                uint64_t v;
                std::memcpy(&v, p + n, 8);
                const uint64_t a = v ^ runs;
                const uint64_t t = v ^ triples;
                // This is the zero-byte test: XOR makes a byte zero where v holds an escape, and
                // (x - ones) & ~x & highs is non-zero exactly when some byte of x is zero. For
                // example, byte 0x00 gives 0xFF & 0xFF, whose high bit is set, while 0x80 gives
                // 0x7F & 0x7F, whose high bit is clear. On a hit the byte loop below finds the
                // exact stop.
                if ((((a - ones) & ~a) | ((t - ones) & ~t)) & highs) {
                    break;
                }
                std::memcpy(row + x + n, &v, 8);
                n += 8;
            }
            while (n < limit) {
                const uint8_t c = p[n];
                if (c == runEscape || c == tripleEscape) {
                    break;
                }
                row[x + n] = c;
                ++n;
            }
            // The cursor moves past the copied literals, so the next iteration dispatches on the
            // escape that ended the stretch.
            in.Pos = p + n;
            x += static_cast<uint32_t>(n);
        }
    }
    return x;
}

// Word-wise: rows XORed with the row above are common and the byte loop is not vectorised.
void XorRow(uint8_t* row, const uint8_t* above, uint32_t width) {
    // Eight bytes are combined at a time through memcpy, which permits unaligned rows, and the
    // tail is finished byte by byte.
    uint32_t i = 0;
    for (; i + 8 <= width; i += 8) {
        uint64_t a;
        uint64_t b;
        std::memcpy(&a, row + i, 8);
        std::memcpy(&b, above + i, 8);
        a ^= b;
        std::memcpy(row + i, &a, 8);
    }
    for (; i < width; ++i) {
        row[i] ^= above[i];
    }
}

void DecodeLineCoded(TStoredCursor& in, bool raw, uint8_t runEscape, uint8_t tripleEscape,
                     uint8_t* rows, uint32_t rowCount, uint32_t width, uint32_t stride) {
    for (uint32_t r = 0; r < rowCount; ++r) {
        uint8_t* row = rows + static_cast<std::size_t>(stride) * r;
        // Rows are stored top to bottom, so the row above is already decoded. The first row has
        // none.
        const uint8_t* above = r == 0 ? nullptr : row - stride;
        uint32_t x = 0;
        while (x < width) {
            if (in.Pos == in.End) {
                SourceOverflow();
            }
            // In raw segments no code byte is stored: each row is one literal of width bytes.
            const uint8_t code = raw ? PX8LineLiteral : *in.Pos++;
            // XOR runs, whole-row copy and prefix copies all read the row above, so they are
            // refused on the first row. Codes 3 to 5 are caught instead by the copy-run check in
            // DecodeRuns.
            if (above == nullptr && (code == PX8LineXorRuns || code >= PX8LineCopy)) {
                throw PX8Exception("Decode: invalid line code");
            }
            switch (code) {
            case PX8LineLiteral:
                // Take is evaluated before memcpy runs, so the bounds check precedes the copy.
                std::memcpy(row + x, in.Take(width - x), width - x);
                x = width;
                break;
            case PX8LineFill:
                std::memset(row + x, in.Next(), width - x);
                x = width;
                break;
            case PX8LineCopy:
                std::memcpy(row + x, above + x, width - x);
                x = width;
                break;
            case PX8LineRuns:
            case 3:
            case 4:
            case 5:
                x = DecodeRuns(in, row, above, x, width, runEscape, tripleEscape);
                break;
            case PX8LineXorRuns:
                x = DecodeRuns(in, row, above, x, width, runEscape, tripleEscape);
                // The XOR is applied over the full width from column 0, after DecodeRuns has
                // completed the row.
                XorRow(row, above, width);
                break;
            default:
                // Codes 8 to 255 copy that many bytes from above and then read another code at the
                // new x. For example, code 20 at x = 0 copies 20 bytes and resumes at x = 20.
                if (width - x < code) {
                    LineOverflow();
                }
                CopyBytes(row + x, above + x, code);
                x += code;
                break;
            }
        }
        // The padding is zeroed on every row, which relies on stride being at least width.
        std::memset(row + width, 0, stride - width);
    }
}

} // namespace

void DecodeRunsOnlyRows(const uint8_t* stored, std::size_t storedSize, uint8_t runEscape,
                        uint8_t* rows, uint32_t rowCount, uint32_t width, uint32_t stride) {
    TStoredCursor in{stored, stored + storedSize};
    // count and value persist across rows, so a run can continue onto the next row. For example,
    // with width 10, a run of 5 starting at x = 7 writes 3 bytes here and 2 at the start of the
    // next row.
    uint32_t count = 0;
    uint8_t value = 0;
    for (uint32_t r = 0; r < rowCount; ++r) {
        uint8_t* row = rows + static_cast<std::size_t>(stride) * r;
        uint32_t x = 0;
        while (x < width) {
            if (count > 0) {
                const uint32_t k = std::min(count, width - x);
                std::memset(row + x, value, k);
                x += k;
                count -= k;
                continue;
            }
            const uint8_t b = in.Next();
            if (b == runEscape) {
                const uint8_t n = in.Next();
                // In this form, n of 2 is an ordinary run, not a copy from above. Only 0 and 1 are
                // special, standing for one or two escape bytes (count n + 1).
                if (n >= 2) {
                    value = in.Next();
                    count = n;
                } else {
                    value = runEscape;
                    count = n + 1u;
                }
            } else {
                row[x++] = b;
            }
        }
        std::memset(row + width, 0, stride - width);
    }
}

void DecodeSegmentRows(const uint8_t* stored, std::size_t storedSize, uint8_t flags,
                       uint8_t runEscape, uint8_t tripleEscape, uint8_t* rows, uint32_t rowCount,
                       uint32_t width, uint32_t stride) {
    // The RunsOnly flag is tested first, so it takes precedence over Raw when both are set.
    if ((flags & PX8FlagRunsOnly) != 0) {
        DecodeRunsOnlyRows(stored, storedSize, runEscape, rows, rowCount, width, stride);
        return;
    }
    TStoredCursor in{stored, stored + storedSize};
    DecodeLineCoded(in, (flags & PX8FlagRaw) != 0, runEscape, tripleEscape, rows, rowCount, width,
                    stride);
}
