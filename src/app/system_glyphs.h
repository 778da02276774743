// TSystemGlyphs: pictures of characters the board's bitmap font lacks, rasterised from the
// platform's fonts through Qt.
#pragma once

#include "px8/fallback_glyphs.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>

// Draws each character alone with the dialogs' bold sans-serif face, which Qt completes from
// the machine's other fonts for scripts it lacks (Arabic, Chinese, emoji...), sized so that its
// capitals stand as tall as the bitmap font's and set on the same baseline. A character that
// no font draws, or draws as nothing, shows as an outlined box; characters that only steer
// their neighbours (joiners, variation selectors) take no room. Needs a QGuiApplication.
class TSystemGlyphs : public TFallbackGlyphs {
public:
    const TFallbackGlyph* Glyph(std::u32string_view codes, const TFallbackLine& line) override;

    // How many pictures are kept at most; past that the store starts again.
    static constexpr std::size_t MostKept = 2048;

private:
    using TKey = std::tuple<std::u32string, int32_t, int32_t, int32_t>;
    std::map<TKey, std::unique_ptr<TFallbackGlyph>> Kept;
};
