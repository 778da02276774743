// Checking game records: everything the replay cannot play is refused with the field named.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game_record.h"

using nlohmann::json;

namespace {

// Each test parses a fresh copy of the sample and changes only what it checks.
json ValidRecord() {
    std::ifstream in(std::string(REPLAY_SAMPLES) + "/human-vs-computer.json");
    std::stringstream s;
    s << in.rdbuf();
    return json::parse(s.str());
}

// Returns the RecordError's text, or "(accepted)" when parsing succeeds. Any other exception
// escapes and fails the test.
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
    // The record is read from the sample's JSON, then written back with GameRecordToJson and read
    // again.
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
    // The sample's interval and clockStart equal the defaults, so the same values must come back
    // when those fields are removed. Scores default to zero.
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
    // Messages are matched as prefixes, so a case may fix only the start of a line, as the last
    // level case does. The corner colours are fixed: square [0][0] must be 5 and [7][6] must be 4.
    // Some valve squares take no valve at all.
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
        // An empty pointer stands for the whole record, which the last case replaces with an
        // array.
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
        // parent_pointer of "/starter" is the root, so erasing back() removes a top-level field as
        // well as a nested one.
        record[pointer.parent_pointer()].erase(pointer.back());
        // Turns the pointer into the message's name: "/games/0/colours" becomes "games.0.colours"
        // and then "games[0].colours". Only the first ".0." is replaced, which is enough because
        // each field has at most one index.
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
    // The cases are empty text, an unclosed object, a trailing comma, bytes that are not UTF-8,
    // 100000 nested brackets, an unterminated string followed by open braces, and a number past
    // any type's range.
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

TEST(Record, WhatARecordDoesNotUseIsIgnored) {
    // The added members include names of real fields placed where the record has no such field,
    // and all of them must leave the parsed record unchanged.
    const json clean = ValidRecord();
    json noisy = clean;
    noisy["comment"] = json::array({json::array({1, 2, json::object({{"games", 5}})}), "text"});
    noisy["games"][0]["note"] = json::object({{"offers", json::array({99})}});
    // Names of fields, where the record has no such field.
    noisy["offers"] = json::array({99});
    noisy["games"][0]["games"] = json::array({5, json::array()});
    noisy["games"][0]["levels"] = json::array({1, 2, 3});
    EXPECT_EQ(GameRecordToJson(ParseGameRecord(noisy.dump())),
              GameRecordToJson(ParseGameRecord(clean.dump())));
}

TEST(Record, OverlongArraysAreRefusedWithTheirLength) {
    // Each element is the array [0], which is a wrong value for levels or scores. The whole
    // message is compared, so the length must be checked before any element.
    const struct {
        const char* Pointer;
        std::size_t Length;
        const char* Message;
    } cases[] = {
        {"/levels", 40, "levels: expected 2 entries, found 40"},
        {"/scores", 3, "scores: expected 2 entries, found 3"},
        {"/games/0/colours", 9, "games[0].colours: expected 8 entries, found 9"},
        {"/games/0/colours/3", 30, "games[0].colours[3]: expected 7 entries, found 30"},
        {"/games/0/valves", 100, "games[0].valves: expected 7 entries, found 100"},
        {"/games/0/valves/6", 8, "games[0].valves[6]: expected 7 entries, found 8"},
    };
    for (const auto& c : cases) {
        json record = ValidRecord();
        json::json_pointer at(c.Pointer);
        record[at] = json::array();
        for (std::size_t i = 0; i < c.Length; ++i) {
            record[at].push_back(json::array({0}));
        }
        EXPECT_EQ(ErrorOf(record.dump()), c.Message) << c.Pointer;
    }
}

// The fields are checked in one order wherever they stand in the text: the header before the
// games, the games in order, and in a game its colours, valves, offers and choices.
TEST(Record, FaultsAreReportedInFieldOrderWhateverTheTextOrder) {
    const json valid = ValidRecord();
    // ordered_json keeps the order of insertion, so the game's fields appear in the text in the
    // reverse of the order they are checked in, and the named field is swapped for the broken
    // value.
    auto game = [&valid](const char* brokenField, json brokenValue) {
        nlohmann::ordered_json g;
        // Written in the reverse of the order the fields are checked in.
        for (const char* field : {"choices", "offers", "valves", "colours"}) {
            g[field] = field == std::string(brokenField) ? brokenValue : valid["games"][0][field];
        }
        return g;
    };
    // Writes games before levels before starter, the reverse of the check order, where the header
    // comes first.
    auto text = [&](nlohmann::ordered_json games, json starter) {
        nlohmann::ordered_json r;
        r["games"] = std::move(games);
        r["levels"] = valid["levels"];
        r["starter"] = std::move(starter);
        return r.dump();
    };
    const nlohmann::ordered_json badChoice = game("choices", json::array({1, 9}));
    const nlohmann::ordered_json badColours = game("colours", "red");
    // The bad starter is reported even though the game before it in the text has a bad choice.
    EXPECT_EQ(ErrorOf(text({badChoice}, 9)), "starter: value 9 out of range 1..2");
    EXPECT_EQ(ErrorOf(text({game("choices", json::array({1, 9}))}, 1)),
              "games[0].choices[1]: choice 9 must be 1 or 2");
    // This game has three faults at once. Colours are reported first, and once they are fixed the
    // offers, ahead of the choices.
    nlohmann::ordered_json both = game("choices", json::array({1, 9}));
    both["offers"] = json::array({6, json::array({12})});
    both["colours"] = "red";
    EXPECT_EQ(ErrorOf(text({both}, 1)), "games[0].colours: expected an array");
    both["colours"] = valid["games"][0]["colours"];
    EXPECT_EQ(ErrorOf(text({both}, 1)), "games[0].offers[1]: expected an integer");
    // The second game is not an object, and that is reported before the third game's bad colours.
    EXPECT_EQ(ErrorOf(text({game("offers", json::array()), 7, badColours}, 1)),
              "games[1]: expected an object");
    EXPECT_EQ(ErrorOf(text({badColours, badChoice}, 1)), "games[0].colours: expected an array");
    // A later member of the same name replaces an earlier one, faults and all.
    const std::string twice = text({badColours}, 1);
    const std::string good = valid["games"].dump();
    EXPECT_EQ(ErrorOf(twice.substr(0, twice.size() - 1) + ",\"games\":" + good + "}"),
              "(accepted)");
}

// A record of tens of megabytes once took sixteen times its size; what it does not need is no
// longer kept.
TEST(Record, MemoryStaysNearTheSizeOfTheRecord) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's shadow memory and quarantine dwarf what the reader keeps, and the run takes
    // minutes: the figure means something only in a plain build.
    GTEST_SKIP() << "memory of a sanitizer build";
#endif
    const json valid = ValidRecord();
    // Ten million choices make a list of about 20 MB. It goes into both the game's choices and an
    // unused field, so the text is about 40 MB.
    const std::size_t entries = 10'000'000;
    std::string choices = "[1";
    choices.reserve(2 * entries);
    for (std::size_t i = 1; i < entries; ++i) {
        choices += ",2";
    }
    choices += "]";
    json record = valid;
    record["games"][0]["choices"] = json::array();
    record["junk"] = json::array();
    std::string text = record.dump();
    for (const char* empty : {"\"choices\":[]", "\"junk\":[]"}) {
        const std::size_t at = text.find(empty);
        ASSERT_NE(at, std::string::npos);
        // at points at the field's name. Adding its length and stepping back 2 reaches the empty
        // "[]", which the long list replaces.
        text.replace(at + std::strlen(empty) - 2, 2, choices);
    }
    // The file name holds the process id, so runs at the same time do not write the same file.
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("drelk-record-memory-" + std::to_string(::getpid()) + ".json"))
                                 .string();
    std::ofstream(file, std::ios::binary) << text;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child sends the transcript to /dev/null and runs replay on the file. If exec fails,
        // it exits with status 127, which fails the status check below.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::execl(DRELK_SIM_PATH, DRELK_SIM_PATH, "replay", file.c_str(), nullptr);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 returns the child's resource use, including its peak resident size.
    ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
    // The file is removed before the assertions, so a failed one does not leave tens of megabytes
    // behind.
    std::filesystem::remove(file);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const long textKiB = static_cast<long>(text.size() / 1024);
    // ru_maxrss is in kilobytes on Linux. The peak must stay below four times the text's size; a
    // 40000 KiB text allows under 160000.
    EXPECT_LT(usage.ru_maxrss, 4 * textKiB)
        << "peak resident kB for a record of " << textKiB << " kB";
}
