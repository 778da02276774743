// Fuzzes the game-record reader, and replays whatever it accepts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game_record.h"
#include "sim_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    GameRecord record;
    try {
        record = ParseGameRecord(text);
    } catch (const RecordError&) {
        return 0;
    }
    // A few games keep each run short; every game is bounded by the tick limit anyway.
    if (record.Games.size() > 3) {
        record.Games.resize(3);
    }
    SimDriver driver([](const nlohmann::ordered_json& line) { (void)line.dump(); });
    driver.Replay(record);
    return 0;
}
