// The status strip's texts and the names-and-scores panel, drawn with the shipped font.
#include <gtest/gtest.h>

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

struct PanelRig {
    PanelRig() {
        TPX8Font::RegisterMetrics(7, &Font07Metrics);
        Library.Open(DRELK_PX8_FILE);
        View = std::make_unique<TBoardView>(Library, State);
        View->PlayerName[1] = u"Player 1";
        View->PlayerName[2] = u"Player 2";
    }

    // The panel as the board surface holds it.
    std::vector<uint8_t> Panel() {
        std::vector<uint8_t> pixels;
        TPX8ImageData& board = *View->BoardSurface();
        for (int32_t y = 0; y < PanelHeight; ++y) {
            const uint8_t* row = board.StartLine(PanelPlace.X, PanelPlace.Y + y);
            pixels.insert(pixels.end(), row, row + PanelWidth);
            board.UnlockSegment(PanelPlace.X, PanelPlace.Y + y);
        }
        return pixels;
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
            rig.View->PlayerName[1] = s.Rename1;
        }
        rig.View->ShowStatus(static_cast<TStatusKind>(s.Kind), s.Player, s.Bonus);
        EXPECT_EQ(rig.View->LastText, s.Shown);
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
        rig.View->PlayerName[1] = c.Name1;
        rig.View->PlayerName[2] = c.Name2;
        rig.State.Level[1] = c.Level1;
        rig.State.Level[2] = c.Level2;
        rig.State.Score[1] = c.Score1;
        rig.State.Score[2] = c.Score2;
        rig.View->DrawScorePanel(*rig.View->BoardSurface());
        EXPECT_EQ(rig.Panel(), rig.Expected(c.Names, c.NamesRight, c.Scores, c.ScoresLeft));
    }
}

} // namespace
