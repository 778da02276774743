// The status strip's texts and the names-and-scores panel, drawn with the shipped font.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/view/board_view.h"
#include "px8/font_metrics.h"
#include "px8/px8_font.h"
#include "px8/text_block.h"

namespace {

constexpr TPoint PanelPlace{218, 40};
constexpr int32_t PanelWidth = 225;
constexpr int32_t PanelHeight = 56;
constexpr TPoint StripPlace{52, 405};
constexpr int32_t StripWidth = 387;
constexpr int32_t StripHeight = 25;
// Where the names' column ends, and the second line's top.
constexpr int32_t NamesRight = 160;
constexpr int32_t SecondLine = 28;

struct PanelRig {
    explicit PanelRig(const std::string& libraryFile = DRELK_PX8_FILE) {
        TPX8Font::RegisterMetrics(7, &Font07Metrics);
        Library.Open(libraryFile);
        Names[1] = u"Player 1";
        Names[2] = u"Player 2";
        View = std::make_unique<TBoardView>(Library, State, Names);
    }

    // The panel as the board surface holds it.
    std::vector<uint8_t> Panel() { return Region(PanelPlace, PanelWidth, PanelHeight); }
    std::vector<uint8_t> Strip() { return Region(StripPlace, StripWidth, StripHeight); }

    std::vector<uint8_t> Region(TPoint at, int32_t w, int32_t h) {
        std::vector<uint8_t> pixels;
        TPX8ImageData& board = *View->BoardSurface();
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* row = board.StartLine(at.X, at.Y + y);
            pixels.insert(pixels.end(), row, row + w);
            board.UnlockSegment(at.X, at.Y + y);
        }
        return pixels;
    }

    // A w x h picture of the window's colour with each text's glyphs copied one by one by the
    // font itself, so nothing in a text is read as a layout code: (text, left, top).
    struct Glyphs {
        std::u16string Text;
        int32_t Left;
        int32_t Top;
    };
    std::vector<uint8_t> GlyphsDrawn(int32_t w, int32_t h, const std::vector<Glyphs>& texts) {
        TImageNode* node =
            Library.CreateImage("glyphs", static_cast<uint16_t>(w), static_cast<uint16_t>(h));
        TPX8ImageData& s = *Library.GetImageData(node);
        s.FillRect(s.GetBounds(), BoardColours::Background);
        std::unique_ptr<TPX8Font> font = TPX8Font::Create(&Library, u"07ma16ws");
        for (const Glyphs& g : texts) {
            TPoint pen{g.Left, g.Top};
            font->DrawString(s, pen, g.Text);
        }
        std::vector<uint8_t> pixels;
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* row = s.StartLine(0, y);
            pixels.insert(pixels.end(), row, row + w);
            s.UnlockSegment(0, y);
        }
        Library.ReleaseImage(node);
        return pixels;
    }

    int32_t Width(std::u16string_view text) {
        std::unique_ptr<TPX8Font> font = TPX8Font::Create(&Library, u"07ma16ws");
        return font->StringWidth(text);
    }

    // A panel made by hand: the names right-aligned in the columns left of namesRight, the
    // scores right-aligned from scoresLeft to the panel's edge, each text given literally.
    std::vector<uint8_t> Expected(std::u16string_view names, int32_t namesRight,
                                  std::u16string_view scores, int32_t scoresLeft) {
        TImageNode* node = Library.CreateImage("expect", PanelWidth, PanelHeight);
        TPX8ImageData& s = *Library.GetImageData(node);
        s.FillRect(s.GetBounds(), BoardColours::Background);
        std::unique_ptr<TPX8Font> font = TPX8Font::Create(&Library, u"07ma16ws");
        TTextBlock block(font.get(), u"r");
        block.Background->SetMode(1);
        block.Background->FillColour = BoardColours::Background;
        block.Alignment = TTextBlock::AlignRight;
        block.Leading = 3;
        block.SetMargins(0, 0, 0, 0);
        block.DrawText(s, {0, 0, namesRight, PanelHeight}, names);
        block.DrawText(s, {scoresLeft, 0, PanelWidth, PanelHeight}, scores);
        std::vector<uint8_t> pixels;
        for (int32_t y = 0; y < PanelHeight; ++y) {
            const uint8_t* row = s.StartLine(0, y);
            pixels.insert(pixels.end(), row, row + PanelWidth);
            s.UnlockSegment(0, y);
        }
        Library.ReleaseImage(node);
        return pixels;
    }

    TPX8Library Library;
    TGameState State;
    TPlayerNames Names;
    std::unique_ptr<TBoardView> View;
};

// Each step is a call of ShowStatus (or a rename before it) and the text the strip then shows.
TEST(StatusStrip, TextsOfEveryKind) {
    PanelRig rig;
    struct Step {
        const char16_t* Rename1; // player 1's new name, or null
        uint8_t Kind;
        uint8_t Player;
        uint16_t Bonus;
        std::u16string Shown;
    };
    const Step steps[] = {
        {nullptr, 4, 2, 9, u"Player 1 to move"}, // nothing stored yet: kind 0 for player 1
        {nullptr, 0, 2, 0, u"Player 2 to move"},
        {nullptr, 1, 1, 12, u"Draw (Bonus = 12)"},
        {nullptr, 1, 1, 65535, u"Draw (Bonus = 65535)"},
        {nullptr, 2, 1, 0, u"It's a draw!"},
        {nullptr, 3, 2, 0, u"Player 2 wins!"},
        {nullptr, 5, 0, 0, u"Draw: position repeated 3 times"},
        {nullptr, 3, 2, 0, u"Player 2 wins!"},
        {u"Anna", 4, 1, 0, u"Player 2 wins!"}, // the stored player, not the one passed
        {nullptr, 0, 1, 0, u"Anna to move"},
        {u"Bert", 4, 0, 0, u"Bert to move"}, // the name as it is now
        {nullptr, 7, 1, 0, u""},
        {nullptr, 4, 1, 0, u""},
        {nullptr, 255, 2, 0, u""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "kind " << int(s.Kind));
        if (s.Rename1 != nullptr) {
            rig.Names[1] = s.Rename1;
        }
        rig.View->ShowStatus(static_cast<TStatusKind>(s.Kind), s.Player, s.Bonus);
        EXPECT_EQ(rig.View->LastText, s.Shown);
        // Every text fits the strip whole.
        EXPECT_LE(rig.Width(s.Shown), StripWidth);
    }
}

TEST(ScorePanel, NamesAndZeroPaddedScores) {
    struct Case {
        const char* Name;
        std::u16string Name1;
        uint8_t Level1;
        std::u16string Name2;
        uint8_t Level2;
        uint16_t Score1;
        uint16_t Score2;
        std::u16string Names;  // as they must show, with the line-break code
        int32_t NamesRight;    // where the names' column ends
        std::u16string Scores; // likewise
        int32_t ScoresLeft;    // where the scores' column starts
    };
    const Case cases[] = {
        {"four digits", u"Anna", 0, u"Bert", 3, 0, 125, u"Anna\\nBert/3", 160, u"0000\\n0125", 165},
        {"the perfect player shows a letter, not its number", u"Anna", PerfectLevel, u"Bert", 0, 0,
         0, u"Anna/P\\nBert", 160, u"0000\\n0000", 165},
        {"the largest four-digit scores", u"Anna", 0, u"Bert", 0, 9999, 9999, u"Anna\\nBert", 160,
         u"9999\\n9999", 165},
        {"a five-digit score widens its column", u"Anna", 0, u"Bert", 0, 12345, 7, u"Anna\\nBert",
         155, u"12345\\n0007", 160},
        // 159 pixels wide: whole beside four-digit scores, one letter short beside five.
        {"a name nearly as wide as the names' column", u"WilhelminaWum", 0, u"B", 0, 1, 2,
         u"WilhelminaWum\\nB", 160, u"0001\\n0002", 165},
        {"the same name beside a five-digit score", u"WilhelminaWum", 0, u"B", 0, 1, 65535,
         u"WilhelminaWu\\nB", 155, u"0001\\n65535", 160},
        {"a single long word loses its level first, then letters", u"Maximilianafitzgerald", 4,
         u"B", 0, 0, 0, u"Maximilianafitzg\\nB", 160, u"0000\\n0000", 165},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PanelRig rig;
        rig.Names[1] = c.Name1;
        rig.Names[2] = c.Name2;
        rig.State.Level[1] = c.Level1;
        rig.State.Level[2] = c.Level2;
        rig.State.Score[1] = c.Score1;
        rig.State.Score[2] = c.Score2;
        rig.View->DrawScorePanel(*rig.View->BoardSurface());
        EXPECT_EQ(rig.Panel(), rig.Expected(c.Names, c.NamesRight, c.Scores, c.ScoresLeft));
    }
}

// The points a game's end just gave stand after the name when both fit; they never cut the
// name: where the name leaves no room they stand in the score's place for the while.
TEST(ScorePanel, GainedPointsNeverCutTheName) {
    struct Case {
        const char* Name;
        std::u16string Name2;
        uint8_t Level2;
        uint16_t Gain;
        std::u16string Names;
        std::u16string Scores;
    };
    const Case cases[] = {
        {"a short name keeps its points beside it", u"Bo", 0, 45, u"Player 1\\nBo +45",
         u"0000\\n0145"},
        {"the default name and level stay whole", u"Player 2", 1, 145, u"Player 1\\nPlayer 2/1",
         u"0000\\n+145"},
        {"a name cut to fit is cut no further", u"Maximilianafitzgerald", 4, 120,
         u"Player 1\\nMaximilianafitzg", u"0000\\n+120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PanelRig rig;
        rig.Names[2] = c.Name2;
        rig.State.Level[2] = c.Level2;
        rig.State.Score[2] = 145;
        rig.View->SetGain(2, c.Gain);
        rig.View->DrawScorePanel(*rig.View->BoardSurface());
        EXPECT_EQ(rig.Panel(), rig.Expected(c.Names, NamesRight, c.Scores, 165));
        // Once the points go, the panel is the one of a game without them.
        rig.View->SetGain(0, 0);
        PanelRig plain;
        plain.Names[2] = c.Name2;
        plain.State.Level[2] = c.Level2;
        plain.State.Score[2] = 145;
        plain.View->DrawScorePanel(*plain.View->BoardSurface());
        EXPECT_EQ(rig.Panel(), plain.Panel());
    }
}

// Names are text, not layout codes: each shows exactly as typed, compared with the glyphs the
// font draws for it when handed the characters one by one. Control characters, which have no
// picture, show as the font's '?'.
struct HostileName {
    const char* Label;
    std::u16string Name;
    std::u16string Shown; // the characters that must appear
};

std::vector<HostileName> HostileNames() {
    std::u16string thousand;
    while (thousand.size() < 1000) {
        thousand += u"\\N`\x01";
    }
    thousand.resize(1000);
    std::u16string thousandShown = thousand;
    for (char16_t& c : thousandShown) {
        c = c == 1 ? u'?' : c;
    }
    return {
        {"a path with a backquote", u"C:\\new\\Zo\u00EB`x", u"C:\\new\\Zo\u00EB`x"},
        {"pen moves", u"Bob\\T999x\\t99", u"Bob\\T999x\\t99"},
        {"line breaks", u"\\N\\N\\N\\N", u"\\N\\N\\N\\N"},
        {"a style switch and a pixel space", u"\\r\\R\\pq", u"\\r\\R\\pq"},
        {"a trailing backslash", u"Anna\\", u"Anna\\"},
        {"a doubled backslash", u"A\\\\B", u"A\\\\B"},
        {"soft hyphens", u"``Zo``", u"``Zo``"},
        {"code 1", std::u16string(u"Bo") + char16_t(1) + u"b", u"Bo?b"},
        {"carriage return, line feed, tab, NUL", std::u16string(u"a\r\nb\tc") + char16_t(0) + u"d",
         u"a??b?c?d"},
        {"1,000 characters", thousand, thousandShown},
    };
}

// The longest start of text that fits width pixels on one line.
std::u16string Fitting(PanelRig& rig, std::u16string text, int32_t width) {
    while (rig.Width(text) > width) {
        text.pop_back();
    }
    return text;
}

TEST(ScorePanel, HostileNamesShowAsTyped) {
    for (const HostileName& h : HostileNames()) {
        SCOPED_TRACE(h.Label);
        for (int player : {1, 2}) {
            PanelRig rig;
            rig.Names[1] = u"Anna";
            rig.Names[2] = u"Anna";
            rig.Names[player] = h.Name;
            rig.View->DrawScorePanel(*rig.View->BoardSurface());
            const std::u16string shown = Fitting(rig, h.Shown, NamesRight);
            ASSERT_FALSE(shown.empty());
            const std::u16string first = player == 1 ? shown : u"Anna";
            const std::u16string second = player == 2 ? shown : u"Anna";
            const int32_t zeros = rig.Width(u"0000");
            EXPECT_EQ(rig.Panel(),
                      rig.GlyphsDrawn(PanelWidth, PanelHeight,
                                      {{first, NamesRight - rig.Width(first), 0},
                                       {second, NamesRight - rig.Width(second), SecondLine},
                                       {u"0000", PanelWidth - zeros, 0},
                                       {u"0000", PanelWidth - zeros, SecondLine}}))
                << "player " << player;
        }
    }
}

TEST(StatusStrip, HostileNamesShowAsTypedWithTheirVerb) {
    for (const HostileName& h : HostileNames()) {
        if (h.Name.size() > 100) {
            continue; // too wide for the strip: shortened, tested on its own
        }
        SCOPED_TRACE(h.Label);
        PanelRig rig;
        rig.Names[2] = h.Name;
        for (uint8_t kind : {0, 3}) {
            rig.View->ShowStatus(static_cast<TStatusKind>(kind), 2, 0);
            const std::u16string text = h.Shown + (kind == 0 ? u" to move" : u" wins!");
            ASSERT_LE(rig.Width(text), StripWidth);
            EXPECT_EQ(rig.Strip(), rig.GlyphsDrawn(StripWidth, StripHeight,
                                                   {{text, (StripWidth - rig.Width(text)) / 2, 0}}))
                << "kind " << int(kind);
        }
    }
}

// A name too wide for the strip is cut from its end, never the verb, and an ellipsis marks the
// cut: what shows fits, and the name could not keep one more character.
TEST(StatusStrip, LongNamesAreShortenedAndTheVerbStays) {
    std::u16string faces;
    for (int i = 0; i < 300; ++i) {
        faces += u"\U0001F600";
    }
    std::u16string thousand(1000, u'W');
    thousand[3] = u'\\';
    thousand[4] = u'N';
    struct Case {
        const char* Label;
        std::u16string Name;
        uint8_t Kind;
        std::u16string Shown;
    };
    std::u16string someFaces;
    for (int i = 0; i < 31; ++i) {
        someFaces += u"\U0001F600";
    }
    const std::u16string blanks(20, u' ');
    const Case cases[] = {
        {"four words", u"Maximilian Alexander von Hohenzollern", 0,
         u"Maximilian Alexander von H... to move"},
        {"a shorter verb leaves more of the name", u"Maximilian Alexander von Hohenzollern", 3,
         u"Maximilian Alexander von Hohe... wins!"},
        {"blanks before the cut are dropped",
         u"Maximilian Alexander von" + blanks + u"Hohenzollern", 0,
         u"Maximilian Alexander von... to move"},
        {"1,000 characters with a line-break code", thousand, 3, u"WWW\\NWWWWWWWWW... wins!"},
        {"characters outside the font, never split in half", faces, 0, someFaces + u"... to move"},
        {"a draw text is not a name", u"Maximilian Alexander von Hohenzollern", 1,
         u"Draw (Bonus = 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        PanelRig rig;
        rig.Names[1] = c.Name;
        rig.View->ShowStatus(static_cast<TStatusKind>(c.Kind), 1, 0);
        EXPECT_EQ(rig.View->LastText, c.Shown);
        EXPECT_EQ(rig.Strip(),
                  rig.GlyphsDrawn(StripWidth, StripHeight,
                                  {{c.Shown, (StripWidth - rig.Width(c.Shown)) / 2, 0}}));
    }

    // The widest name of W and i that fits with its verb shows whole; one more W is cut.
    PanelRig rig;
    std::u16string name;
    for (char16_t more : {u'W', u'i'}) {
        while (rig.Width(name + more + u" to move") <= StripWidth) {
            name += more;
        }
    }
    rig.Names[1] = name;
    rig.View->ShowStatus(TStatusKind(0), 1, 0);
    EXPECT_EQ(rig.View->LastText, name + u" to move");
    rig.Names[1] = name + u"W";
    rig.View->ShowStatus(TStatusKind(0), 1, 0);
    const std::u16string cut = rig.View->LastText;
    EXPECT_EQ(cut.substr(cut.size() - 11), u"... to move");
    EXPECT_EQ(name.substr(0, cut.size() - 11), cut.substr(0, cut.size() - 11));
    EXPECT_LE(rig.Width(cut), StripWidth);
    EXPECT_GT(rig.Width(name.substr(0, cut.size() - 10) + u"... to move"), StripWidth);
}

// ---- glyph pages ----------------------------------------------------------------------------

const std::u16string MixedName =
    u"Zo\u00EB \u0141ukasz \u03A9\u03BC\u03AD\u03B3\u03B1 \u042E\u043B\u0438\u044F";

// A unit's cell width as the library holds it: the compiled table for Latin-1 and the two
// carons drawn with its cells 127 and 160, the page's row of widths beyond them (read here from
// the image, not through the font).
int32_t CellWidthInLibrary(TPX8Library& library, char16_t unit) {
    const uint32_t code = unit == 0x0160 ? 127 : (unit == 0x0161 ? 160 : unit);
    if (code <= 0xFF) {
        return Font07Metrics.Glyphs[static_cast<std::size_t>(GlyphOfCode(code))].Width + 2;
    }
    char name[16];
    std::snprintf(name, sizeof name, "07ma%04x", unsigned(unit & ~0x7F));
    TImageNode* node = library.LoadImage(std::string(name));
    TPX8ImageData& page = *library.GetImageData(node);
    const int32_t widthRow = page.Height - 1;
    const int32_t width = page.StartLine(unit & 0x7F, widthRow)[0];
    page.UnlockSegment(unit & 0x7F, widthRow);
    library.ReleaseImage(node);
    return width + 2;
}

// A name of four scripts shows every letter as itself, and the strip centres it by the widths
// of the pages.
TEST(StatusStrip, AMixedScriptNameLaysOutWithThePagesWidths) {
    PanelRig rig;
    std::unique_ptr<TPX8Font> font = TPX8Font::Create(&rig.Library, u"07ma16ws");
    int32_t width = 0;
    for (char16_t unit : MixedName) {
        EXPECT_TRUE(font->HoldsGlyph(unit)) << int(unit);
        width += CellWidthInLibrary(rig.Library, unit);
    }
    const std::u16string text = MixedName + u" to move";
    for (char16_t unit : std::u16string_view(u" to move")) {
        width += CellWidthInLibrary(rig.Library, unit);
    }
    ASSERT_LE(width, StripWidth);
    EXPECT_EQ(rig.Width(text), width);
    rig.Names[1] = MixedName;
    rig.View->ShowStatus(TStatusKind(0), 1, 0);
    EXPECT_EQ(rig.View->LastText, text);
    EXPECT_EQ(rig.Strip(),
              rig.GlyphsDrawn(StripWidth, StripHeight, {{text, (StripWidth - width) / 2, 0}}));
}

// The score panel keeps the part of the name before its first blank, right-aligned by the same
// widths.
TEST(ScorePanel, AMixedScriptNameIsCutAtABlankAndRightAligned) {
    PanelRig rig;
    rig.Names[1] = u"\u03A9\u03BC\u03AD\u03B3\u03B1 \u042E\u043B\u0438\u044F \u0141ukasz";
    rig.Names[2] = u"\u0160\u0165astn\u00FD";
    rig.View->DrawScorePanel(*rig.View->BoardSurface());
    const std::u16string first = u"\u03A9\u03BC\u03AD\u03B3\u03B1";
    const std::u16string second = u"\u0160\u0165astn\u00FD";
    int32_t firstWidth = 0;
    int32_t secondWidth = 0;
    for (char16_t unit : first) {
        firstWidth += CellWidthInLibrary(rig.Library, unit);
    }
    for (char16_t unit : second) {
        secondWidth += CellWidthInLibrary(rig.Library, unit);
    }
    const int32_t zeros = rig.Width(u"0000");
    EXPECT_EQ(rig.Panel(), rig.GlyphsDrawn(PanelWidth, PanelHeight,
                                           {{first, NamesRight - firstWidth, 0},
                                            {second, NamesRight - secondWidth, SecondLine},
                                            {u"0000", PanelWidth - zeros, 0},
                                            {u"0000", PanelWidth - zeros, SecondLine}}));
}

// drelk.px8 as it was before it had glyph pages: the shipped file less their records.
std::string LibraryWithoutPages() {
    std::ifstream in(DRELK_PX8_FILE, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    constexpr std::size_t FirstRecord = 1030;
    std::vector<uint8_t> kept(bytes.begin(), bytes.begin() + FirstRecord);
    int dropped = 0;
    for (std::size_t pos = FirstRecord; pos + 18 <= bytes.size();) {
        const std::string name(reinterpret_cast<const char*>(&bytes[pos]),
                               strnlen(reinterpret_cast<const char*>(&bytes[pos]), 8));
        const std::size_t segments = bytes[pos + 12];
        const std::size_t last = pos + 18 + 4 * (segments - 1);
        const uint32_t length = bytes[last] | bytes[last + 1] << 8 | bytes[last + 2] << 16 |
                                uint32_t(bytes[last + 3]) << 24;
        const bool page = name.size() == 8 && name.rfind("07ma", 0) == 0 && name != "07ma16ws";
        if (page) {
            ++dropped;
        } else {
            kept.insert(kept.end(), bytes.begin() + pos, bytes.begin() + pos + length);
        }
        pos += length;
    }
    EXPECT_EQ(dropped, 3);
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("drelk-no-pages-" + std::to_string(getpid()) + ".px8"))
                                 .string();
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(kept.data()),
              static_cast<std::streamsize>(kept.size()));
    return file;
}

// Without the pages everything draws as it did before them: a letter beyond Latin-1 is a '?',
// and nothing else moves.
TEST(StatusStrip, ALibraryWithoutPagesStillDraws) {
    const std::string file = LibraryWithoutPages();
    {
        PanelRig old(file);
        old.Names[1] = MixedName;
        old.Names[2] = u"Anna";
        old.View->ShowStatus(TStatusKind(0), 1, 0);
        const std::u16string shown = u"Zo\u00EB ?ukasz ????? ???? to move";
        EXPECT_EQ(old.Width(MixedName + u" to move"), old.Width(shown));
        EXPECT_EQ(old.Strip(), old.GlyphsDrawn(StripWidth, StripHeight,
                                               {{shown, (StripWidth - old.Width(shown)) / 2, 0}}));
        old.View->ShowStatus(TStatusKind(3), 2, 0);
        PanelRig now;
        now.Names[2] = u"Anna";
        now.View->ShowStatus(TStatusKind(3), 2, 0);
        EXPECT_EQ(old.Strip(), now.Strip());
    }
    std::filesystem::remove(file);
}

} // namespace
