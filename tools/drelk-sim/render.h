// drelk-sim render: a picture of the window at one tick of a replayed record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/view/player_names.h"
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

class TBoardView;
class TPX8Library;
struct TGameState;

// A replay with the board view attached, drawn as the window draws from its creation on, into a
// screen buffer. Raises the library's exceptions when the sprite file cannot be used.
class RenderSession {
public:
    explicit RenderSession(const RenderRequest& request);
    ~RenderSession();
    RenderSession(const RenderSession&) = delete;
    RenderSession& operator=(const RenderSession&) = delete;

    // Plays the record up to and including the requested tick.
    void Run(const GameRecord& record);

    TPX8Library& Library();
    TBoardView& View();
    // The names the view shows.
    TPlayerNames& Names();
    TGameState& State();
    // What the window shows now.
    RenderedPicture Picture() const;

private:
    struct Parts;
    std::unique_ptr<Parts> P;
};

// The picture the window would show after the requested tick of the record.
RenderedPicture RenderRecord(const GameRecord& record, const RenderRequest& request);
