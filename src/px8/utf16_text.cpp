// UTF-8 to UTF-16 for texts handed to fonts and text blocks.
#include "px8/utf16_text.h"

#include <cstdint>

namespace {

constexpr char16_t Replacement = 0xFFFD;

bool Continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

} // namespace

std::u16string Utf16FromUtf8(std::string_view text) {
    std::u16string units;
    // UTF-16 never needs more units than UTF-8 has bytes (one to three bytes give one unit, four
    // give two), so reserving the byte count avoids any regrowth.
    units.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            units.push_back(lead);
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t code = 0;
        char32_t least = 0;
        // Leads 0xC0 and 0xC1 can only start overlong two-byte forms, and leads above 0xF4 give
        // values beyond U+10FFFF, so these leave length at zero and end up invalid.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
            least = 0x10000;
        }
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = Continuation(next);
            code = (code << 6) | (next & 0x3F);
        }
        // The least value rejects overlong forms: E0 80 80 decodes to 0, below 0x800, so it
        // becomes U+FFFD.
        valid = valid && code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (!valid) {
            units.push_back(Replacement);
            // Only the lead byte is skipped, so the bytes after it are read again, and each stray
            // continuation byte becomes its own U+FFFD.
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            // U+1F600 becomes 0xF600 here, giving the pair D83D (0xD800 + 0x3D) and DE00 (0xDC00 +
            // 0x200).
            code -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return units;
}
