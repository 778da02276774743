// Reading, checking and writing game records.
#include "game_record.h"

#include <cstring>

#include "game/board.h"

using nlohmann::json;

namespace {

// Records are shallow; refusing deep nesting up front keeps a hostile file from exhausting the
// stack in the parser.
constexpr int MaxNesting = 32;

void CheckNesting(const std::string& text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MaxNesting) {
                throw RecordError("not valid JSON: nested deeper than " +
                                  std::to_string(MaxNesting) + " levels");
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

std::string Index(const std::string& path, std::size_t i) {
    return path + "[" + std::to_string(i) + "]";
}

std::string Field(const std::string& path, const char* name) {
    return path.empty() ? std::string(name) : path + "." + name;
}

const json& Require(const json& object, const std::string& path, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) {
        throw RecordError(Field(path, name) + ": missing");
    }
    return *it;
}

int64_t Integer(const json& value, const std::string& path, int64_t low, int64_t high,
                const char* what = "value") {
    if (!value.is_number_integer()) {
        throw RecordError(path + ": expected an integer");
    }
    auto outOfRange = [&](const std::string& shown) {
        return RecordError(path + ": " + what + " " + shown + " out of range " +
                           std::to_string(low) + ".." + std::to_string(high));
    };
    if (value.is_number_unsigned()) {
        auto u = value.get<uint64_t>();
        if (u > static_cast<uint64_t>(high)) {
            throw outOfRange(std::to_string(u));
        }
    }
    auto v = value.get<int64_t>();
    if (v < low || v > high) {
        throw outOfRange(std::to_string(v));
    }
    return v;
}

const json& Array(const json& value, const std::string& path, std::size_t size = 0) {
    if (!value.is_array()) {
        throw RecordError(path + ": expected an array");
    }
    if (size != 0 && value.size() != size) {
        throw RecordError(path + ": expected " + std::to_string(size) + " entries, found " +
                          std::to_string(value.size()));
    }
    return value;
}

uint8_t FixedColour(int lane, int row) {
    if (lane == 1 && row == 1) {
        return ColourHome1;
    }
    if (lane == 8 && row == 1) {
        return ColourHome2;
    }
    if (row == 7 && (lane == 1 || lane == 8)) {
        return ColourCorner;
    }
    return 0xFF;
}

void ReadColours(const json& value, const std::string& path, GameRecordEntry& game) {
    Array(value, path, 8);
    for (int x = 1; x <= 8; ++x) {
        std::string lanePath = Index(path, x - 1);
        const json& lane = Array(value[x - 1], lanePath, 7);
        for (int y = 1; y <= 7; ++y) {
            std::string at = Index(lanePath, y - 1);
            uint8_t fixed = FixedColour(x, y);
            if (fixed != 0xFF) {
                int64_t c = Integer(lane[y - 1], at, 0, 255, "colour");
                if (c != fixed) {
                    throw RecordError(at + ": colour " + std::to_string(c) + " must be " +
                                      std::to_string(fixed) + " on this corner square");
                }
                game.Colours[x - 1][y - 1] = fixed;
            } else {
                game.Colours[x - 1][y - 1] =
                    static_cast<uint8_t>(Integer(lane[y - 1], at, 0, 3, "colour"));
            }
        }
    }
}

void ReadValves(const json& value, const std::string& path, GameRecordEntry& game) {
    Array(value, path, 7);
    for (int x = 1; x <= 7; ++x) {
        std::string dividerPath = Index(path, x - 1);
        const json& divider = Array(value[x - 1], dividerPath, 7);
        for (int y = 1; y <= 7; ++y) {
            std::string at = Index(dividerPath, y - 1);
            int64_t v = Integer(divider[y - 1], at, 0, 4, "valve");
            if (v != 0 && ValvePositionSkipped(x, y)) {
                throw RecordError(at + ": valve " + std::to_string(v) +
                                  " where no valve may stand (beside a home square or at a lane "
                                  "crossing)");
            }
            game.Valves[x - 1][y - 1] = static_cast<uint8_t>(v);
        }
    }
}

std::vector<uint8_t> ReadList(const json& value, const std::string& path, int64_t a, int64_t b,
                              const char* what) {
    Array(value, path);
    std::vector<uint8_t> list;
    list.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        int64_t v = Integer(value[i], Index(path, i), 0, 255, what);
        if (v != a && v != b) {
            throw RecordError(Index(path, i) + ": " + what + " " + std::to_string(v) + " must be " +
                              std::to_string(a) + " or " + std::to_string(b));
        }
        list.push_back(static_cast<uint8_t>(v));
    }
    return list;
}

json ParseJson(const std::string& text) {
    CheckNesting(text);
    try {
        return json::parse(text);
    } catch (const json::exception& e) {
        // The library's message starts with its own tag in brackets; the rest says where.
        std::string what = e.what();
        auto close = what.find("] ");
        throw RecordError("not valid JSON: " +
                          (close == std::string::npos ? what : what.substr(close + 2)));
    }
}

} // namespace

GameRecord ParseGameRecord(const std::string& text) {
    json root = ParseJson(text);
    if (!root.is_object()) {
        throw RecordError("record: expected a JSON object");
    }
    GameRecord record;
    if (root.contains("interval")) {
        record.Interval = static_cast<uint32_t>(Integer(root["interval"], "interval", 1, 60000));
    }
    if (root.contains("clockStart")) {
        record.ClockStart =
            static_cast<uint32_t>(Integer(root["clockStart"], "clockStart", 0, 4294967295LL));
    }
    record.Starter = static_cast<uint8_t>(Integer(Require(root, "", "starter"), "starter", 1, 2));
    const json& levels = Array(Require(root, "", "levels"), "levels", 2);
    for (std::size_t i = 0; i < 2; ++i) {
        record.Levels[i] = static_cast<uint8_t>(Integer(levels[i], Index("levels", i), 0, 10));
    }
    if (root.contains("scores")) {
        const json& scores = Array(root["scores"], "scores", 2);
        for (std::size_t i = 0; i < 2; ++i) {
            record.Scores[i] =
                static_cast<uint16_t>(Integer(scores[i], Index("scores", i), 0, 65535));
        }
    }
    const json& games = Array(Require(root, "", "games"), "games");
    if (games.empty()) {
        throw RecordError("games: expected at least one game");
    }
    for (std::size_t g = 0; g < games.size(); ++g) {
        std::string path = Index("games", g);
        const json& game = games[g];
        if (!game.is_object()) {
            throw RecordError(path + ": expected an object");
        }
        GameRecordEntry entry;
        ReadColours(Require(game, path, "colours"), Field(path, "colours"), entry);
        ReadValves(Require(game, path, "valves"), Field(path, "valves"), entry);
        entry.Offers =
            ReadList(Require(game, path, "offers"), Field(path, "offers"), 12, 6, "offer");
        entry.Choices =
            ReadList(Require(game, path, "choices"), Field(path, "choices"), 1, 2, "choice");
        record.Games.push_back(std::move(entry));
    }
    return record;
}

nlohmann::ordered_json GameRecordToJson(const GameRecord& record) {
    nlohmann::ordered_json out;
    out["interval"] = record.Interval;
    out["clockStart"] = record.ClockStart;
    out["starter"] = record.Starter;
    out["levels"] = record.Levels;
    out["scores"] = record.Scores;
    out["games"] = nlohmann::ordered_json::array();
    for (const GameRecordEntry& game : record.Games) {
        nlohmann::ordered_json g;
        g["colours"] = game.Colours;
        g["valves"] = game.Valves;
        g["offers"] = game.Offers;
        g["choices"] = game.Choices;
        out["games"].push_back(std::move(g));
    }
    return out;
}
