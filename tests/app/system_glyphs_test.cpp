// Names in any script on the board: the program's pictures of characters the bitmap font lacks,
// drawn through the real view into the score panel and the status strip.
#include "app/system_glyphs.h"
#include "app/view/board_view.h"
#include "px8/font_metrics.h"
#include "px8/px8_font.h"
#include "px8/px8_library.h"
#include "px8/utf16_text.h"

#include <QtTest>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr TRect PanelRect{218, 40, 218 + 225, 40 + 56};
constexpr TRect StripRect{52, 405, 52 + 387, 405 + 25};
// The second name's line in the panel, left of the scores.
constexpr TRect SecondName{218, 40 + 28, 218 + 160, 40 + 53};
// The line of the game's font: its cell height, and where its capitals stand.
constexpr TFallbackLine GameLine{25, 18, 13};

std::vector<uint8_t> Pixels(TPX8ImageData& surface) {
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < surface.Height; ++y) {
        const uint8_t* row = surface.StartLine(0, y);
        pixels.insert(pixels.end(), row, row + surface.Width);
        surface.UnlockSegment(0, y);
    }
    return pixels;
}

bool Inside(const TRect& r, int32_t x, int32_t y) {
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

struct TBoardRig {
    TBoardRig() {
        TPX8Font::RegisterMetrics(7, &Font07Metrics);
        Library.Open(DRELK_RUNTIME_DIR "/drelk.px8");
        Names[1] = u"Anna";
        Names[2] = u"Player 2";
        View = std::make_unique<TBoardView>(Library, State, Names);
        View->Fallback = &Glyphs;
        View->DrawScorePanel(Board());
        View->ShowStatus(TStatusKind::ToMove, 1, 0);
    }
    TPX8ImageData& Board() { return *View->BoardSurface(); }

    // The palette indices the game's font draws its glyphs in.
    std::set<uint8_t> FontShades() {
        TImageNode* node = Library.LoadImage(u"07ma16ws");
        TPX8ImageData& image = *Library.GetImageData(node);
        std::set<uint8_t> shades;
        for (uint8_t index : Pixels(image)) {
            if (!(image.Transparent && index == image.TransparentIndex)) {
                shades.insert(index);
            }
        }
        Library.ReleaseImage(node);
        return shades;
    }

    // Ink pixels (anything but the window's colour) inside r.
    int InkIn(const std::vector<uint8_t>& pixels, const TRect& r) {
        int ink = 0;
        for (int32_t y = r.Top; y < r.Bottom; ++y) {
            for (int32_t x = r.Left; x < r.Right; ++x) {
                ink += pixels[std::size_t(y) * BoardWidth + x] != BoardColours::Background;
            }
        }
        return ink;
    }

    TSystemGlyphs Glyphs;
    TPX8Library Library;
    TGameState State;
    TPlayerNames Names;
    std::unique_ptr<TBoardView> View;
};

// Ink rows of a picture: the first and one past the last with coverage of at least half.
std::pair<int32_t, int32_t> InkRows(const TFallbackGlyph& g) {
    int32_t top = -1;
    int32_t bottom = -1;
    for (int32_t y = 0; y < g.Height; ++y) {
        for (int32_t x = 0; x < g.Width; ++x) {
            if (g.Coverage[std::size_t(y) * g.Width + x] >= 128) {
                top = top < 0 ? y : top;
                bottom = y + 1;
            }
        }
    }
    return {top, bottom};
}

} // namespace

class TestSystemGlyphs : public QObject {
    Q_OBJECT

private slots:
    void namesInAnyScriptShowInsideThePanelAndTheStrip_data();
    void namesInAnyScriptShowInsideThePanelAndTheStrip();
    void namesTheFontHoldsLookAsWithoutTheFallback();
    void directionControlsInANameAreDrawnAsNothing();
    void picturesStandOnTheFontsBaseline_data();
    void picturesStandOnTheFontsBaseline();
    void charactersThatSteerTheirNeighboursTakeNoRoom();
    void theFontsLineIsReadFromItsCapitals();
};

void TestSystemGlyphs::namesInAnyScriptShowInsideThePanelAndTheStrip_data() {
    QTest::addColumn<QString>("utf8");
    QTest::newRow("Arabic") << QString::fromUtf8("محمد علي");
    QTest::newRow("Arabic with an emoji") << QString::fromUtf8("ليلى 🌹");
    QTest::newRow("Chinese") << QString::fromUtf8("李小龙");
    QTest::newRow("Latin with an emoji") << QString::fromUtf8("Lee 😀");
    QTest::newRow("only emoji") << QString::fromUtf8("😀😀");
    QTest::newRow("Hebrew") << QString::fromUtf8("דוד");
    QTest::newRow("Japanese and Korean") << QString::fromUtf8("さくら 민준");
    QTest::newRow("lone surrogate") << (QString("Bob") + QChar(0xD83D) + QString("x"));
    QTest::newRow("lone low half first") << (QChar(0xDE00) + QString("Bob"));
    // Four bytes past U+10FFFF, read as the settings file's text is.
    QTest::newRow("above U+10FFFF") << QString::fromUtf8("Bob \xF4\x90\x80\x80");
}

void TestSystemGlyphs::namesInAnyScriptShowInsideThePanelAndTheStrip() {
    QFETCH(QString, utf8);
    const std::u16string name = utf8.toStdU16String();
    TBoardRig rig;
    const std::set<uint8_t> shades = rig.FontShades();
    const std::vector<uint8_t> before = Pixels(rig.Board());

    rig.Names[2] = name;
    rig.View->DrawScorePanel(rig.Board());
    rig.View->ShowStatus(TStatusKind::ToMove, 2, 0);
    const std::vector<uint8_t> after = Pixels(rig.Board());
    for (int32_t y = 0; y < BoardHeight; ++y) {
        for (int32_t x = 0; x < BoardWidth; ++x) {
            const std::size_t at = std::size_t(y) * BoardWidth + x;
            if (!Inside(PanelRect, x, y) && !Inside(StripRect, x, y)) {
                QVERIFY2(before[at] == after[at], qPrintable(QString("(%1, %2)").arg(x).arg(y)));
            } else if (after[at] != BoardColours::Background) {
                // Drawn in the shades of the game's own letters.
                QVERIFY2(shades.count(after[at]) == 1,
                         qPrintable(QString("index %1 at (%2, %3)").arg(after[at]).arg(x).arg(y)));
            }
        }
    }
    // Not blank: the name's line holds a good deal of ink, and not just the '?' the font alone
    // would draw.
    QVERIFY(rig.InkIn(after, SecondName) > 60);
    QCOMPARE(rig.View->LastText, name + u" to move");
    QVERIFY(rig.InkIn(after, StripRect) > rig.InkIn(after, PanelRect) / 4);

    TBoardRig plain;
    plain.View->Fallback = nullptr;
    plain.Names[2] = name;
    plain.View->DrawScorePanel(plain.Board());
    plain.View->ShowStatus(TStatusKind::ToMove, 2, 0);
    QVERIFY(Pixels(plain.Board()) != after);
}

void TestSystemGlyphs::namesTheFontHoldsLookAsWithoutTheFallback() {
    for (const char* utf8 :
         {"Anna", "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m", "Maximilian Alexander von X", "A`b\\c\\N"}) {
        const std::u16string name = Utf16FromUtf8(utf8);
        TBoardRig with;
        TBoardRig without;
        without.View->Fallback = nullptr;
        for (TBoardRig* rig : {&with, &without}) {
            rig->Names[2] = name;
            rig->View->DrawScorePanel(rig->Board());
            rig->View->ShowStatus(TStatusKind::Win, 2, 0);
        }
        QVERIFY2(Pixels(with.Board()) == Pixels(without.Board()), utf8);
        QCOMPARE(with.View->LastText, without.View->LastText);
    }
}

void TestSystemGlyphs::directionControlsInANameAreDrawnAsNothing() {
    const std::u16string plain = u"Anna \u05D3\u05E0\u05D4";
    TBoardRig without;
    without.Names[2] = plain;
    without.View->DrawScorePanel(without.Board());
    without.View->ShowStatus(TStatusKind::ToMove, 2, 0);
    for (const char16_t* name :
         {u"\u202EAnna \u05D3\u05E0\u05D4", u"Anna\u2067 \u05D3\u05E0\u05D4\u2069\u202C",
          u"\u200FAnna \u202B\u05D3\u05E0\u05D4\u202C"}) {
        TBoardRig with;
        with.Names[2] = name;
        with.View->DrawScorePanel(with.Board());
        with.View->ShowStatus(TStatusKind::ToMove, 2, 0);
        QVERIFY2(Pixels(with.Board()) == Pixels(without.Board()),
                 qPrintable(QString::fromUtf16(name)));
    }
}

void TestSystemGlyphs::picturesStandOnTheFontsBaseline_data() {
    QTest::addColumn<uint>("code");
    // How far below the baseline the ink may reach: a Latin capital ends on it, an ideograph
    // sits in its square a little lower, others may use the line's whole descent.
    QTest::addColumn<int>("below");
    const int descent = GameLine.CellHeight - GameLine.Baseline;
    QTest::newRow("Latin H") << uint('H') << 0;
    QTest::newRow("CJK") << uint(0x674E) << 3;
    QTest::newRow("Arabic letter") << uint(0x0645) << descent;
    QTest::newRow("emoji") << uint(0x1F600) << descent;
    QTest::newRow("replacement") << uint(0xFFFD) << descent;
    QTest::newRow("lone surrogate") << uint(0xD83D) << descent;
    QTest::newRow("above U+10FFFF") << uint(0x110000) << descent;
    QTest::newRow("unassigned") << uint(0x10FFFD) << descent;
}

void TestSystemGlyphs::picturesStandOnTheFontsBaseline() {
    QFETCH(uint, code);
    QFETCH(int, below);
    TSystemGlyphs glyphs;
    const char32_t c = code;
    const TFallbackGlyph* g = glyphs.Glyph({&c, 1}, GameLine);
    QVERIFY(g != nullptr);
    QVERIFY(g->Width > 2);
    QCOMPARE(g->Height, GameLine.CellHeight);
    QCOMPARE(g->Coverage.size(), std::size_t(g->Width) * g->Height);
    const auto [top, bottom] = InkRows(*g);
    QVERIFY2(top >= 0, "no ink");
    // Nothing reaches above the line's capitals by more than an accent's room.
    QVERIFY2(top >= GameLine.Baseline - GameLine.CapHeight - 4, qPrintable(QString::number(top)));
    QVERIFY2(bottom <= GameLine.Baseline + std::max(below, 1), qPrintable(QString::number(bottom)));
    if (code == 'H') {
        // The capital ends on the baseline and is as tall as the font's own.
        QVERIFY(bottom >= GameLine.Baseline - 1);
        QVERIFY2(std::abs((bottom - top) - GameLine.CapHeight) <= 1,
                 qPrintable(QString::number(bottom - top)));
    }
    // Kept: the same picture again.
    QCOMPARE(glyphs.Glyph({&c, 1}, GameLine), g);
}

void TestSystemGlyphs::charactersThatSteerTheirNeighboursTakeNoRoom() {
    TSystemGlyphs glyphs;
    // Joiners, variation selectors, and the marks, embeddings, overrides and isolates of the
    // writing direction.
    for (char32_t c : {0x200D, 0xFE0F, 0x200B, 0x200E, 0x200F, 0x061C, 0x202A, 0x202B, 0x202C,
                       0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069, 0xFEFF}) {
        const TFallbackGlyph* g = glyphs.Glyph({&c, 1}, GameLine);
        QVERIFY(g != nullptr);
        QVERIFY2(g->Width == 0, qPrintable(QString::number(uint(c), 16)));
    }
    // An ideographic space is room without ink.
    const char32_t space = 0x3000;
    const TFallbackGlyph* g = glyphs.Glyph({&space, 1}, GameLine);
    QVERIFY(g->Width > 4);
    QCOMPARE(InkRows(*g).first, -1);
}

void TestSystemGlyphs::theFontsLineIsReadFromItsCapitals() {
    TBoardRig rig;
    std::unique_ptr<TPX8Font> font = TPX8Font::Create(&rig.Library, u"07ma16ws");
    TFallbackPainter painter(rig.Glyphs, *font, BoardColours::Background);
    QCOMPARE(painter.Line.CellHeight, 25);
    QCOMPARE(painter.Line.Baseline, GameLine.Baseline);
    QVERIFY(std::abs(painter.Line.CapHeight - GameLine.CapHeight) <= 1);
}

QTEST_MAIN(TestSystemGlyphs)
#include "system_glyphs_test.moc"
