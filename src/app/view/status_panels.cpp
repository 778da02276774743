// The status strip and the names-and-scores panel, drawn with the library's bitmap font.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/view/board_view.h"
#include "px8/px8_exception.h"
#include "px8/px8_font.h"
#include "px8/text_block.h"

namespace {

constexpr int32_t StatusWidth = 387;
constexpr int32_t StatusHeight = 25;
constexpr int32_t StatusTop = 405;
constexpr int32_t PanelWidth = 225;
constexpr int32_t PanelHeight = 56;
constexpr TPoint PanelPlace{218, 40};
constexpr int32_t OneLine = 25;
// The scores' column is 60 pixels wide, room for four digits of 13 pixels; a five-digit
// score would wrap in it and push the second score out of the panel, so for one the column
// widens to 65 pixels and the names give up 5 of theirs. The names keep 5 pixels clear of it.
constexpr int16_t ScoreColumnLeft = 165;
constexpr int16_t WideScoreColumnLeft = 160;
constexpr int16_t ScoreGap = 5;
constexpr char16_t FontName[] = u"07ma16ws";
constexpr char16_t LineBreak[] = u"\\n";
// What stands for the end of a name cut to fit the status strip; the font has no one-character
// ellipsis.
constexpr char16_t StatusEllipsis[] = u"...";

std::u16string Ascii(const char* text) {
    return std::u16string(text, text + std::strlen(text));
}

// A temporary library image with its surface, given back however the drawing ends.
class TScratchImage {
public:
    TScratchImage(TPX8Library& library, const char* name, int32_t w, int32_t h) : Lib(library) {
        Node = Lib.CreateImage(name, static_cast<uint16_t>(w), static_cast<uint16_t>(h));
        Surface = Lib.GetImageData(Node);
        if (Surface == nullptr) {
            Lib.ReleaseImage(Node);
            throw PX8Exception(std::string("CreateImage: no surface for ") + name);
        }
    }
    ~TScratchImage() { Lib.ReleaseImage(Node); }
    TScratchImage(const TScratchImage&) = delete;
    TScratchImage& operator=(const TScratchImage&) = delete;

    TPX8ImageData& Data() { return *Surface; }

private:
    TPX8Library& Lib;
    TImageNode* Node = nullptr;
    TPX8ImageData* Surface = nullptr;
};

// A block in the game's one font under the style name "r", with a solid background of the
// window's colour.
std::unique_ptr<TTextBlock> MakeBlock(TPX8Font* font, TFallbackGlyphs* fallback) {
    auto block = std::make_unique<TTextBlock>(font, u"r");
    block->Fallback = fallback;
    block->Background->SetMode(1);
    block->Background->FillColour = BoardColours::Background;
    return block;
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The status text with the name cut, from its end, until the text fits the strip on one line;
// the verb always stays whole and an ellipsis marks the cut.
std::u16string ShortenedStatus(TTextBlock& block, int32_t width, std::u16string_view name,
                               std::u16string_view verb) {
    // Two lines' height: a text that needs a second line does not fit the strip.
    const TRect room{0, 0, width, 2 * OneLine};
    const auto fits = [&](const std::u16string& text) {
        return block.MeasureText(room, LiteralText(text)) <= OneLine;
    };
    std::u16string text = std::u16string(name) + std::u16string(verb);
    if (fits(text)) {
        return text;
    }
    // Every unit takes at least a pixel (the two of a surrogate pair draw one '?'), so no start
    // longer than the strip's width in units can fit; the cut spares a very long name from being
    // measured once for every character.
    std::u16string cut(name.substr(0, std::min<std::size_t>(name.size(), width)));
    while (!cut.empty()) {
        const bool pair =
            cut.size() >= 2 && IsLowSurrogate(cut.back()) && IsHighSurrogate(cut[cut.size() - 2]);
        cut.resize(cut.size() - (pair ? 2 : 1));
        while (!cut.empty() && cut.back() == u' ') {
            cut.pop_back();
        }
        text = cut + StatusEllipsis + std::u16string(verb);
        if (fits(text)) {
            return text;
        }
    }
    return std::u16string(StatusEllipsis) + std::u16string(verb);
}

} // namespace

TBoardView::TStatusParts TBoardView::StatusParts(uint8_t kind) const {
    int player = LastPlayer == 2 ? 2 : 1;
    switch (kind) {
    case 0:
        return {PlayerName[player], u" to move"};
    case 1: {
        char text[32];
        std::snprintf(text, sizeof text, "Draw (Bonus = %d)", int(LastBonus));
        return {u"", Ascii(text)};
    }
    case 2:
        return {u"", u"It's a draw!"};
    case 3:
        return {PlayerName[player], u" wins!"};
    case 5:
        return {u"", Ascii(RepetitionDrawText)};
    default:
        return {u"", u""};
    }
}

std::u16string TBoardView::StatusText(uint8_t kind) const {
    const TStatusParts parts = StatusParts(kind);
    return parts.Name + parts.Verb;
}

void TBoardView::ShowStatus(TStatusKind kind, uint8_t player, uint16_t bonus) {
    if (kind != TStatusKind::Repeat) {
        LastKind = static_cast<uint8_t>(kind);
        LastPlayer = player;
        LastBonus = bonus;
    }
    const TStatusParts parts = StatusParts(LastKind);
    DrawStrip(*Board, parts.Name, parts.Verb);
}

void TBoardView::ShowText(TPX8ImageData& surface, std::u16string_view text) {
    DrawStrip(surface, u"", text);
}

void TBoardView::DrawStrip(TPX8ImageData& surface, std::u16string_view name,
                           std::u16string_view verb) {
    LastText = std::u16string(name) + std::u16string(verb);
    TScratchImage work(Lib, "msg_work", StatusWidth, StatusHeight);
    work.Data().FillRect(work.Data().GetBounds(), BoardColours::Background);
    std::unique_ptr<TPX8Font> font = TPX8Font::Create(&Lib, FontName);
    std::unique_ptr<TTextBlock> block = MakeBlock(font.get(), Fallback);
    block->Alignment = TTextBlock::AlignCentre;
    block->Leading = 0;
    block->SetMargins(0, 0, 0, 0);
    if (!name.empty()) {
        LastText = ShortenedStatus(*block, StatusWidth, name, verb);
    }
    block->DrawText(work.Data(), work.Data().GetBounds(), LiteralText(LastText));
    surface.Blit({(ClientWidth - StatusWidth) / 2, StatusTop}, work.Data(),
                 work.Data().GetBounds());
    RefreshBoard();
}

std::u16string TBoardView::PanelName(int player, TTextBlock& block, const TRect& bounds,
                                     bool* gainBeside) const {
    std::u16string name = PlayerName[player];
    if (Game.Level[player] == PerfectLevel) {
        // The perfect player has no depth to show; its letter keeps the column short.
        name += u"/P";
    } else if (Game.Level[player] > 0) {
        name += u"/" + Ascii(std::to_string(Game.Level[player]).c_str());
    }
    while (!name.empty() && block.MeasureText(bounds, LiteralText(name)) > OneLine) {
        auto blank = name.find(u' ');
        if (blank != std::u16string::npos) {
            name.erase(blank);
        } else {
            // The two halves of a pair go together, or the half left would show as a mark.
            const bool pair = name.size() >= 2 && IsLowSurrogate(name.back()) &&
                              IsHighSurrogate(name[name.size() - 2]);
            name.resize(name.size() - (pair ? 2 : 1));
        }
    }
    const std::u16string gain = GainText(player);
    const bool beside =
        !gain.empty() && block.MeasureText(bounds, LiteralText(name + gain)) <= OneLine;
    if (gainBeside != nullptr) {
        *gainBeside = beside;
    }
    return beside ? name + gain : name;
}

void TBoardView::DrawScorePanel(TPX8ImageData& surface) {
    TScratchImage panel(Lib, "", PanelWidth, PanelHeight);
    TPX8ImageData& data = panel.Data();
    TRect bounds = data.GetBounds();
    data.FillRect(bounds, BoardColours::Background);
    std::unique_ptr<TPX8Font> font = TPX8Font::Create(&Lib, FontName);
    std::unique_ptr<TTextBlock> block = MakeBlock(font.get(), Fallback);
    const bool wide = Game.Score[1] > 9999 || Game.Score[2] > 9999;
    const int16_t scoreLeft = wide ? WideScoreColumnLeft : ScoreColumnLeft;
    // The background only under the text area, so the scores drawn next do not wipe the names.
    block->FillWholeRect = false;
    block->Alignment = TTextBlock::AlignRight;
    block->Leading = 3;
    block->SetMargins(0, 0, static_cast<int16_t>(PanelWidth - scoreLeft + ScoreGap), 0);
    // Names are plain text: written in the block's code, every character shows as typed.
    bool gainBeside[3] = {false, false, false};
    std::u16string names = LiteralText(PanelName(1, *block, bounds, &gainBeside[1])) + LineBreak +
                           LiteralText(PanelName(2, *block, bounds, &gainBeside[2]));
    block->DrawText(data, bounds, names);

    block->SetMargins(scoreLeft, 0, 0, 0);
    std::u16string scores;
    for (int p = 1; p <= 2; ++p) {
        char score[16];
        std::snprintf(score, sizeof score, "%.4d", int(Game.Score[p]));
        // Points with no room beside the name stand for a while where the score stands.
        const std::u16string gain = GainText(p);
        scores += (gain.empty() || gainBeside[p] ? Ascii(score) : gain.substr(1)) +
                  (p == 1 ? std::u16string(LineBreak) : std::u16string());
    }
    block->DrawText(data, bounds, scores);
    surface.Blit(PanelPlace, data, bounds);
    RefreshBoard();
}

void TBoardView::ScoresChanged(int) {
    DrawScorePanel(*Board);
}
