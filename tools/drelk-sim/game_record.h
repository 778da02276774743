// Game records: the boards, offers and clicks of a series of games, as the replay reads them.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/game_state.h"

struct GameRecordEntry {
    std::array<std::array<uint8_t, 7>, 8> Colours{}; // [lane - 1][row - 1]
    std::array<std::array<uint8_t, 7>, 7> Valves{};  // [divider - 1][row - 1]
    std::vector<uint8_t> Offers;                     // 12 = {2, 3}, 6 = {1, 2}
    std::vector<uint8_t> Choices;                    // 1 = first target, 2 = second
};

struct GameRecord {
    uint32_t Interval = TickMilliseconds;
    uint32_t ClockStart = 100000;
    uint8_t Starter = 1;
    std::array<uint8_t, 2> Levels{};
    std::array<uint16_t, 2> Scores{};
    std::vector<GameRecordEntry> Games;
};

// A record that cannot be played; the message names the field and the problem.
class RecordError : public std::runtime_error {
public:
    explicit RecordError(const std::string& message) : std::runtime_error(message) {}
};

// Parses and checks a record; throws RecordError for anything the replay cannot play.
GameRecord ParseGameRecord(const std::string& text);

nlohmann::ordered_json GameRecordToJson(const GameRecord& record);
