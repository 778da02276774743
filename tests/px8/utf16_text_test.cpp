// UTF-8 texts turned into UTF-16 units: well-formed characters and every kind of bad byte.
#include "px8/utf16_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each malformed byte becomes its own U+FFFD: two for the overlong C0 AF, three for the encoded
// surrogate ED A0 80, four for F4 90 80 80. A sequence cut short by a new lead byte loses only its
// first byte, and the A after it is decoded normally.
TEST(Utf16FromUtf8, Conversions) {
    // bad is a single U+FFFD unit. A four-byte character instead becomes two units, a surrogate
    // pair, such as D83D DE00 for U+1F600.
    const std::u16string bad(1, u'\xFFFD');
    struct {
        const char* Name;
        std::string In;
        std::u16string Out;
    } cases[] = {
        {"empty", "", u""},
        {"ASCII and controls", "Anna\\n\x01`", u"Anna\\n\x01`"},
        {"two bytes", "\xC3\xA9t\xC3\xA9", u"\u00e9t\u00e9"},
        {"s with caron", "\xC5\xA0\xC5\xA1", u"\u0160\u0161"},
        {"three bytes", "\xE4\xB8\xAD", u"\u4e2d"},
        {"four bytes become a pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"highest character", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"lone continuation", "a\x80z", u"a" + bad + u"z"},
        {"overlong slash", "\xC0\xAF", bad + bad},
        {"overlong three bytes", "\xE0\x80\xAF", bad + bad + bad},
        {"encoded surrogate", "\xED\xA0\x80", bad + bad + bad},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", bad + bad + bad + bad},
        {"cut short at the end", "ab\xE4\xB8", u"ab" + bad + bad},
        {"cut short by a new character",
         "\xE4"
         "A",
         bad + u"A"},
        {"invalid lead bytes", "\xF8\xFF", bad + bad},
        {"NUL kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16FromUtf8(c.In), c.Out) << c.Name;
    }
}

} // namespace
