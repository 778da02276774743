// The board view: turns the game state into pixels on the board surface and presents the damage.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/view/move_marks.h"
#include "app/view/player_names.h"
#include "foundation/geometry.h"
#include "game/game_state.h"
#include "platform/display_services.h"
#include "px8/image_handle.h"
#include "px8/px8_image_data.h"
#include "px8/px8_library.h"

class TFallbackGlyphs;
class TTextBlock;

// Palette indices the board is drawn with.
namespace BoardColours {
constexpr uint8_t Background = 127;
constexpr uint8_t OuterFrame = 88;
constexpr uint8_t Black = 0;
constexpr uint8_t InnerFrame = 128;
// Square colours 0..6: the four valve colours, the bottom corners, the two homes.
constexpr uint8_t Square[7] = {186, 188, 216, 100, 221, 82, 217};
} // namespace BoardColours

constexpr int32_t BoardWidth = 492;
constexpr int32_t BoardHeight = 433;
// Where the title is shown, and what a click on it opens.
constexpr TRect TitleRect{14, 6, 14 + 201, 6 + 74};

void FillBackground(TPX8ImageData& surface);
// A rectangular ring of the given thickness inside the rectangle.
void DrawFrame(TPX8ImageData& surface, const TRect& rect, uint8_t index, int32_t thickness);
void DrawBoardFrames(TPX8ImageData& surface);

// The board surface and the four images it is drawn from, taken from an open library for the
// life of the view; the library, the game state and the names must outlive it.
class TBoardView {
public:
    TBoardView(TPX8Library& library, TGameState& state, const TPlayerNames& names);
    virtual ~TBoardView();
    TBoardView(const TBoardView&) = delete;
    TBoardView& operator=(const TBoardView&) = delete;

    // The context that RefreshBoard presents to; without one the damage waits.
    void SetDevice(HDC device) { Device = device; }
    HDC GetDevice() const { return Device; }

    TPX8ImageData* BoardSurface() const { return Board; }
    TPX8Library& Library() const { return Lib; }
    TGameState& State() const { return Game; }

    void DrawTitle(TPX8ImageData& surface);
    void DrawSquare(int x, int y);
    void DrawPiece(int k);
    void MarkAllSquaresDirty();
    void RedrawDirty();
    void RefreshBoard();

    // The last move's trace: set when its playback ends, cleared when the next move or game
    // starts; drawn only while shown. The squares it touches are marked for redrawing.
    void SetTrace(TMoveTrace trace);
    void ClearTrace();
    void SetTraceShown(bool shown);
    bool TraceShown() const { return TraceOn; }
    const TMoveTrace& Trace() const { return LastTrace; }

    // The points a game's end has just given a player, shown after the name (or in place of the
    // score when the name leaves no room), until taken away (player 0); the panel is redrawn.
    void SetGain(int player, uint16_t points);
    int GainPlayer() const { return GainFor; }
    uint16_t GainPoints() const { return GainAmount; }
    // "+137" after the name of the player who gained, else nothing.
    std::u16string GainText(int player) const;

    // The status strip below the board and the names-and-scores panel beside the title. Each
    // call makes and frees its own image, font and text block. Their texts and the names are
    // plain: every character is drawn as itself, none is read as a layout code.
    void ShowStatus(TStatusKind kind, uint8_t player, uint16_t bonus);
    void ShowText(TPX8ImageData& surface, std::u16string_view text);
    void DrawScorePanel(TPX8ImageData& surface);
    void ScoresChanged(int player);
    // The text of a status kind with the stored player and bonus and the current names, in two
    // parts: the name (empty for the draw texts) and what follows it.
    struct TStatusParts {
        std::u16string Name;
        std::u16string Verb;
    };
    TStatusParts StatusParts(uint8_t kind) const;
    std::u16string StatusText(uint8_t kind) const;
    // A name with its level suffix, shortened until it fits one line of the panel, and the
    // points just gained after it when they fit beside it too (then gainBeside is set): the
    // points never cut the name; where they do not fit they show in the scores' column.
    std::u16string PanelName(int player, TTextBlock& block, const TRect& bounds,
                             bool* gainBeside = nullptr) const;

    // The window's client width, which centres the status strip.
    int32_t ClientWidth = BoardWidth;
    uint8_t LastKind = 0;
    uint8_t LastPlayer = 1;
    uint16_t LastBonus = 0;
    // What the strip shows, as plain text: a name too wide for it is already shortened here.
    std::u16string LastText;
    // Pictures of the characters of names that the game's font has no glyph for; without them
    // such a character shows as '?'. Not owned: the program sets it and keeps it for the view.
    TFallbackGlyphs* Fallback = nullptr;

private:
    // Draws the strip with the name shortened, when it must be, so that the verb stays in view.
    void DrawStrip(TPX8ImageData& surface, std::u16string_view name, std::u16string_view verb);
    void DrawSquareParts(const TBoardSquare& square, int x, int y);
    void BlitCaretAt(int k);
    void DrawTraceParts(int x, int y);
    void BlitOfferDigit(int k);
    void MarkTraceDirty();

    TPX8Library& Lib;
    TGameState& Game;
    const TPlayerNames& PlayerName;
    HDC Device = nullptr;
    // Given back in the reverse order: the title first, the board surface last.
    TImageHandle BoardNode;
    TPX8ImageData* Board = nullptr;
    TImageHandle PiecesNode;
    TPX8ImageData* Pieces = nullptr;
    TImageHandle CaretNode;
    TPX8ImageData* Caret = nullptr;
    TImageHandle ValvesNode;
    TPX8ImageData* Valves = nullptr;
    TImageHandle TitleNode;
    TPX8ImageData* Title = nullptr;
    // The offer's digits and the trace's marks; a library without them shows neither.
    TImageHandle DigitsNode;
    TPX8ImageData* Digits = nullptr;
    TImageHandle MarksNode;
    TPX8ImageData* Marks = nullptr;
    TMoveTrace LastTrace;
    bool TraceOn = true;
    int GainFor = 0;
    uint16_t GainAmount = 0;
};
