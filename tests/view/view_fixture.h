// A small sprite library whose images show, by their palette index, which cell was copied.
#pragma once

#include <memory>

#include "app/view/board_view.h"
#include "game/game_state.h"
#include "platform/display_services.h"
#include "px8/px8_file_writer.h"
#include "px8/px8_library.h"

namespace viewtest {

// Index of piece cell (column c, row r): 20 + 12 r + c; the home marker is 250.
constexpr uint8_t PieceIndex(int column, int row) {
    return static_cast<uint8_t>(20 + 12 * row + column);
}
constexpr uint8_t HomeMarkerIndex = 250;
// Index of valve cell (phase p, value v): 50 + 4 (v - 1) + p.
constexpr uint8_t ValveIndex(int phase, int value) {
    return static_cast<uint8_t>(50 + 4 * (value - 1) + phase);
}
// Index of caret frame r: 70 + r.
constexpr uint8_t CaretIndex(int frame) {
    return static_cast<uint8_t>(70 + frame);
}
constexpr uint8_t TitleIndex = 80;
// The transparent key of the keyed images; their cells keep a one-pixel keyed border.
constexpr uint8_t Key = 255;

// Every palette entry its own colour.
TPX8FileWriter::TPaletteBlock TestPalette();
// The writer with the four board images, to which a test may add more.
TPX8FileWriter BoardImages();

// An open library, a game state with a plain board, and a view presenting to a pixel buffer.
struct ViewRig {
    ViewRig();
    explicit ViewRig(const TPX8FileWriter& writer);

    TPX8Library Library;
    TGameState State;
    TPlayerNames Names;
    TPixelBuffer Screen{BoardWidth, BoardHeight};
    std::unique_ptr<TBoardView> View;

    uint8_t At(int32_t x, int32_t y);
    // The colour the screen shows for a palette index.
    uint32_t Shown(uint8_t index);
};

} // namespace viewtest
