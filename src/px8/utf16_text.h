// Utf16FromUtf8: texts kept as UTF-8 (settings, dialogs) turned into the UTF-16 units fonts draw.
#pragma once

#include <string>
#include <string_view>

// Every well-formed character becomes its UTF-16 units; every byte that does not start or
// continue one (bad lead or continuation bytes, overlong forms, encoded surrogates, values
// beyond U+10FFFF, a sequence cut short) becomes U+FFFD, which the fonts draw as '?'.
std::u16string Utf16FromUtf8(std::string_view text);
