// Decoders of the three stored forms of a segment: raw rows, one run stream, and line-coded rows.
#pragma once

#include <cstddef>
#include <cstdint>

// Bits of a segment header's Flags byte.
constexpr uint8_t PX8FlagRaw = 0x01;
constexpr uint8_t PX8FlagRunsOnly = 0x02;
constexpr uint8_t PX8FlagEncoded = 0x08;

// Line codes that name a whole-row form; 8..255 copy that many bytes from the row above.
constexpr uint8_t PX8LineLiteral = 0;
constexpr uint8_t PX8LineRuns = 1;
constexpr uint8_t PX8LineXorRuns = 2;
constexpr uint8_t PX8LineFill = 6;
constexpr uint8_t PX8LineCopy = 7;
constexpr uint8_t PX8LineFirstPrefix = 8;

// Run-code lengths after the run escape: 0 and 1 stand for one and two escapes, 2 copies from the
// row above (line-coded segments only), and anything larger repeats the following value.
constexpr uint8_t PX8RunOneEscape = 0;
constexpr uint8_t PX8RunTwoEscapes = 1;
constexpr uint8_t PX8RunCopyAbove = 2;

// Decodes rowCount rows of width pixels into rows (stride bytes apart, storage order), taking the
// form from flags (RunsOnly before Raw, line codes otherwise). Never reads past stored +
// storedSize nor writes outside the rows; damaged data raise PX8Exception with the operation
// "Decode". The padding bytes from width to stride of every row are set to 0.
void DecodeSegmentRows(const uint8_t* stored, std::size_t storedSize, uint8_t flags,
                       uint8_t runEscape, uint8_t tripleEscape, uint8_t* rows, uint32_t rowCount,
                       uint32_t width, uint32_t stride);

// The run stream of a RunsOnly segment: runs carry over from one row to the next.
void DecodeRunsOnlyRows(const uint8_t* stored, std::size_t storedSize, uint8_t runEscape,
                        uint8_t* rows, uint32_t rowCount, uint32_t width, uint32_t stride);
