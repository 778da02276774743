// TSystemGlyphs: one character at a time through QPainter into a coverage picture.
#include "app/system_glyphs.h"

#include "app/dialog_fonts.h"
#include "px8/fallback_glyphs.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>

namespace {

constexpr char32_t Replacement = 0xFFFD;
// The face the bitmap font was drawn from, and its capitals' height as a share of the em.
const char* const Face = "Arial";
constexpr double CapShare = 0.72;

uint8_t CoverageOf(QRgb pixel) {
    const int alpha = qAlpha(pixel);
    if (alpha == 0) {
        return 0;
    }
    // Premultiplied: un-premultiply to read the colour. Black text gives its alpha; a colour
    // picture (emoji) keeps its darker parts darker, so it shows more than a silhouette.
    const double r = qRed(pixel) * 255.0 / alpha;
    const double g = qGreen(pixel) * 255.0 / alpha;
    const double b = qBlue(pixel) * 255.0 / alpha;
    const double light = (0.299 * r + 0.587 * g + 0.114 * b) / 255.0;
    return static_cast<uint8_t>(std::lround(alpha * (1.0 - 0.7 * std::clamp(light, 0.0, 1.0))));
}

// An outlined box as tall as a capital, for a character nothing can draw.
void DrawBox(TFallbackGlyph& glyph, const TFallbackLine& line) {
    const int32_t h = std::max(3, line.CapHeight);
    const int32_t w = std::max(3, h * 2 / 3);
    glyph.Width = w + 2;
    glyph.Height = line.CellHeight;
    glyph.Coverage.assign(static_cast<std::size_t>(glyph.Width) * glyph.Height, 0);
    const int32_t top = std::max(0, line.Baseline - h);
    const int32_t bottom = std::min(line.CellHeight, line.Baseline);
    for (int32_t y = top; y < bottom; ++y) {
        for (int32_t x = 1; x <= w; ++x) {
            if (y == top || y == bottom - 1 || x == 1 || x == w) {
                glyph.Coverage[static_cast<std::size_t>(y) * glyph.Width + x] = 255;
            }
        }
    }
}

void Render(TFallbackGlyph& glyph, const std::u32string& codes, const TFallbackLine& line) {
    const QString text = QString::fromUcs4(codes.data(), static_cast<qsizetype>(codes.size()));
    int pixels = std::max(4, static_cast<int>(std::lround(line.CapHeight / CapShare)));
    QFont font = DialogFont(QString::fromLatin1(Face), pixels, true);
    QFontMetricsF metrics(font);
    // Some scripts stand taller or reach deeper than Latin capitals: such a character shrinks
    // until its ink fits the line above and below the baseline.
    QRectF ink = metrics.tightBoundingRect(text);
    const double above = line.Baseline;
    const double below = line.CellHeight - line.Baseline;
    const double scale = std::min({1.0, ink.top() < 0 ? above / -ink.top() : 1.0,
                                   ink.bottom() > 0 ? below / ink.bottom() : 1.0});
    if (scale < 1.0) {
        pixels = std::max(4, static_cast<int>(std::floor(pixels * scale)));
        font.setPixelSize(pixels);
        metrics = QFontMetricsF(font);
        ink = metrics.tightBoundingRect(text);
    }
    // One clear column either side, as every glyph cell of the bitmap font has.
    const double left = std::max(0.0, -ink.left()) + 1.0;
    const double width = std::max(metrics.horizontalAdvance(text), ink.right()) + left + 1.0;
    glyph.Width = std::clamp(static_cast<int32_t>(std::ceil(width)), 3, 4 * line.CellHeight);
    glyph.Height = line.CellHeight;
    QImage picture(glyph.Width, glyph.Height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(left, line.Baseline), text);
    }
    glyph.Coverage.assign(static_cast<std::size_t>(glyph.Width) * glyph.Height, 0);
    bool inked = false;
    for (int32_t y = 0; y < glyph.Height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int32_t x = 0; x < glyph.Width; ++x) {
            const uint8_t c = CoverageOf(row[x]);
            glyph.Coverage[static_cast<std::size_t>(y) * glyph.Width + x] = c;
            inked = inked || c >= 64;
        }
    }
    const bool space = codes.size() == 1 && QChar::category(codes[0]) == QChar::Separator_Space;
    if (!inked && !space) {
        DrawBox(glyph, line);
    }
}

} // namespace

const TFallbackGlyph* TSystemGlyphs::Glyph(std::u32string_view codes, const TFallbackLine& line) {
    if (line.CellHeight <= 0 || line.CellHeight > 1000 || codes.empty()) {
        return nullptr;
    }
    std::u32string text(codes);
    for (char32_t& code : text) {
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            code = Replacement;
        }
    }
    TKey key{std::move(text), line.CellHeight, line.Baseline, line.CapHeight};
    if (auto found = Kept.find(key); found != Kept.end()) {
        return found->second.get();
    }
    if (Kept.size() >= MostKept) {
        Kept.clear();
    }
    auto glyph = std::make_unique<TFallbackGlyph>();
    TFallbackLine fitted = line;
    fitted.Baseline = std::clamp(line.Baseline, 1, line.CellHeight);
    fitted.CapHeight = std::clamp(line.CapHeight, 1, fitted.Baseline);
    const std::u32string& run = std::get<0>(key);
    if (run.size() == 1 && HasNoPicture(run[0])) {
        glyph->Height = line.CellHeight;
    } else {
        Render(*glyph, run, fitted);
    }
    return Kept.emplace(std::move(key), std::move(glyph)).first->second.get();
}
