// drelk-sim render: a picture of the window at one tick of a replayed record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game_record.h"

struct RenderRequest {
    uint64_t Tick = 0;
    std::u16string Names[2] = {u"Player 1", u"Player 2"};
    std::string LibraryFile;
};

struct RenderedPicture {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint32_t> Pixels; // 0xFFRRGGBB, top row first
};

// Replays the record with the board view attached, drawn as the window draws at its creation,
// and returns what the window would show after the requested tick. Raises the library's
// exceptions when the sprite file cannot be used.
RenderedPicture RenderRecord(const GameRecord& record, const RenderRequest& request);
