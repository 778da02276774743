// Checking game records: everything the replay cannot play is refused with the field named.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game_record.h"

using nlohmann::json;

namespace {

json ValidRecord() {
    std::ifstream in(std::string(REPLAY_SAMPLES) + "/human-vs-computer.json");
    std::stringstream s;
    s << in.rdbuf();
    return json::parse(s.str());
}

std::string ErrorOf(const std::string& text) {
    try {
        ParseGameRecord(text);
    } catch (const RecordError& e) {
        return e.what();
    }
    return "(accepted)";
}

} // namespace

TEST(Record, TheSampleIsReadFieldByField) {
    GameRecord r = ParseGameRecord(ValidRecord().dump());
    EXPECT_EQ(r.Interval, 55u);
    EXPECT_EQ(r.ClockStart, 100000u);
    EXPECT_EQ(r.Starter, 1);
    EXPECT_EQ(r.Levels[0], 0);
    EXPECT_EQ(r.Levels[1], 2);
    ASSERT_EQ(r.Games.size(), 1u);
    EXPECT_EQ(r.Games[0].Colours[0][0], 5);
    EXPECT_EQ(r.Games[0].Colours[7][0], 6);
    EXPECT_EQ(r.Games[0].Colours[0][6], 4);
    EXPECT_FALSE(r.Games[0].Offers.empty());
    // Written out and read back, the record is the same.
    GameRecord again = ParseGameRecord(GameRecordToJson(r).dump());
    EXPECT_EQ(GameRecordToJson(again), GameRecordToJson(r));
}

TEST(Record, OptionalFieldsTakeTheirDefaults) {
    json record = ValidRecord();
    record.erase("interval");
    record.erase("clockStart");
    record.erase("scores");
    GameRecord r = ParseGameRecord(record.dump());
    EXPECT_EQ(r.Interval, 55u);
    EXPECT_EQ(r.ClockStart, 100000u);
    EXPECT_EQ(r.Scores[0], 0);
    EXPECT_EQ(r.Scores[1], 0);
}

TEST(Record, BadRecordsAreRefusedNamingTheField) {
    struct Case {
        const char* Pointer; // a JSON pointer into the valid record, or "" to replace it all
        json Value;
        const char* Message;
    };
    const Case cases[] = {
        {"/games/0/colours/3/2", 7, "games[0].colours[3][2]: colour 7 out of range 0..3"},
        {"/games/0/colours/0/0", 0, "games[0].colours[0][0]: colour 0 must be 5"},
        {"/games/0/colours/7/6", 2, "games[0].colours[7][6]: colour 2 must be 4"},
        {"/games/0/colours/2", json::array({1, 2}),
         "games[0].colours[2]: expected 7 entries, found 2"},
        {"/games/0/colours", "red", "games[0].colours: expected an array"},
        {"/games/0/valves/0/0", 2, "games[0].valves[0][0]: valve 2 where no valve may stand"},
        {"/games/0/valves/1/0", 1, "games[0].valves[1][0]: valve 1 where no valve may stand"},
        {"/games/0/valves/2/6", 3, "games[0].valves[2][6]: valve 3 where no valve may stand"},
        {"/games/0/valves/2/3", 5, "games[0].valves[2][3]: valve 5 out of range 0..4"},
        {"/games/0/valves/2/3", -1, "games[0].valves[2][3]: valve -1 out of range 0..4"},
        {"/games/0/valves/2/3", 1.5, "games[0].valves[2][3]: expected an integer"},
        {"/games/0/offers/0", 14, "games[0].offers[0]: offer 14 must be 12 or 6"},
        {"/games/0/choices/0", 3, "games[0].choices[0]: choice 3 must be 1 or 2"},
        {"/levels/1", 11, "levels[1]: value 11 out of range 0..10"},
        {"/levels", json::array({0}), "levels: expected 2 entries, found 1"},
        {"/starter", 3, "starter: value 3 out of range 1..2"},
        {"/starter", "1", "starter: expected an integer"},
        {"/scores/0", 65536, "scores[0]: value 65536 out of range 0..65535"},
        {"/clockStart", 4294967296LL, "clockStart: value 4294967296 out of range"},
        {"/interval", 0, "interval: value 0 out of range 1..60000"},
        {"/levels/0", 18446744073709551615ULL, "levels[0]: value 18446744073709551615 out of"},
        {"/games", json::array(), "games: expected at least one game"},
        {"/games/0", 5, "games[0]: expected an object"},
        {"", json::array(), "record: expected a JSON object"},
    };
    for (const Case& c : cases) {
        json record = ValidRecord();
        if (std::string(c.Pointer).empty()) {
            record = c.Value;
        } else {
            record[json::json_pointer(c.Pointer)] = c.Value;
        }
        std::string error = ErrorOf(record.dump());
        EXPECT_EQ(error.rfind(c.Message, 0), 0u) << c.Pointer << ": " << error;
    }
}

TEST(Record, MissingFieldsAreNamed) {
    const char* const fields[] = {"/starter",         "/levels",         "/games",
                                  "/games/0/colours", "/games/0/valves", "/games/0/offers",
                                  "/games/0/choices"};
    for (const char* field : fields) {
        json record = ValidRecord();
        json::json_pointer pointer(field);
        record[pointer.parent_pointer()].erase(pointer.back());
        std::string name = std::string(field + 1);
        for (auto& ch : name) {
            ch = ch == '/' ? '.' : ch;
        }
        // "games.0.colours" is written games[0].colours
        auto at = name.find(".0.");
        if (at != std::string::npos) {
            name.replace(at, 3, "[0].");
        }
        EXPECT_EQ(ErrorOf(record.dump()), name + ": missing") << field;
    }
}

TEST(Record, TextThatIsNotJsonIsRefused) {
    const std::string cases[] = {
        "",
        "{",
        "{\"starter\": 1,}",
        "\xff\xfe{}",
        std::string(100000, '['),
        "{\"a\":\"" + std::string(10, '\\') + "\"" + std::string(50, '{'),
        "{\"starter\": 4E949600}", // a number too large for any type
    };
    for (const std::string& text : cases) {
        EXPECT_EQ(ErrorOf(text).rfind("not valid JSON", 0), 0u) << text.substr(0, 20);
    }
}
