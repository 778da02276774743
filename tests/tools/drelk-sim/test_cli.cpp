// The drelk-sim command line: exit status and output for good and bad input.
#include <gtest/gtest.h>

#include "sim_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using Result = SimResult;

// Cli adds nothing to SimProcessTest, so each test runs the program in its own folder, made in
// SetUp and removed in TearDown.
class Cli : public SimProcessTest {};

// Counts newline characters, so a last line without a trailing newline is not counted: "a\nb"
// gives 1. The tests use it for the transcript's length and to check that an error is a single
// line.
int Lines(const std::string& text) {
    int n = 0;
    for (char c : text) {
        n += c == '\n' ? 1 : 0;
    }
    return n;
}

} // namespace

TEST_F(Cli, ReplayPrintsTheTranscript) {
    std::string sample = std::string(REPLAY_SAMPLES) + "/late-ticks.json";
    Result fromFile = Run("replay " + sample);
    EXPECT_EQ(fromFile.Status, 0);
    EXPECT_EQ(fromFile.Err, "");
    // The sample's transcript is 238 newline-terminated lines, so any change in how many lines
    // replay prints fails here.
    EXPECT_EQ(Lines(fromFile.Out), 238);
    // With "-" replay reads the record on standard input; Run writes the sample's text to the
    // folder's stdin file, and the output must equal the run from the file byte for byte.
    Result fromStdin = Run("replay -", ReadText(sample));
    EXPECT_EQ(fromStdin.Status, 0);
    EXPECT_EQ(fromStdin.Out, fromFile.Out);
}

TEST_F(Cli, BadInputGetsOneLineAndStatusTwo) {
    struct Case {
        std::string Args;
        std::string Input;
        std::string Starts;
    };
    // Each case gives the arguments, the standard input and the text the one error line must start
    // with. The missing-file case checks only "replay: " because the rest of that line comes from
    // the system's error text.
    const Case cases[] = {
        {"replay -", "{\"starter\": 9}", "replay: starter: value 9 out of range 1..2"},
        {"replay -", "not json", "replay: not valid JSON"},
        {"replay " + (fs::temp_directory_path() / "no-such-record.json").string(), "", "replay: "},
        {"replay", "", "drelk-sim: replay takes one FILE"},
        {"", "", "drelk-sim: missing command"},
        {"dance", "", "drelk-sim: unknown command"},
        {"play --levels 1,11 --games 1", "", "drelk-sim: --levels"},
        {"play --levels 1 --games 1", "", "drelk-sim: --levels"},
        {"play --levels 1,2 --games 0", "", "drelk-sim: --games"},
        {"play --levels 1,2 --games x", "", "drelk-sim: --games"},
        {"play --levels 1,2", "", "drelk-sim: play needs"},
        {"play --levels 1,2 --games 1 --seed", "", "drelk-sim: --seed: missing value"},
        {"play --levels 1,2 --games 1 --colour red", "", "drelk-sim: unknown option"},
        {"strength --match 0,1 --games 1", "", "drelk-sim: --match: expected a number"},
        {"strength --match 1,perfectly --games 1", "", "drelk-sim: --match: expected a number"},
    };
    for (const Case& c : cases) {
        Result r = Run(c.Args, c.Input);
        EXPECT_EQ(r.Status, 2) << c.Args;
        EXPECT_EQ(r.Out, "") << c.Args;
        EXPECT_EQ(Lines(r.Err), 1) << c.Args << ": " << r.Err;
        // rfind(prefix, 0) can only match at position 0, so it returns 0 exactly when Err starts
        // with the prefix and npos otherwise.
        EXPECT_EQ(r.Err.rfind(c.Starts, 0), 0u) << c.Args << ": " << r.Err;
    }
}

TEST_F(Cli, PlayWritesARecordThatReplaysToItsTranscript) {
    fs::path record = dir_ / "series.json";
    fs::path transcript = dir_ / "series.jsonl";
    Result play = Run("play --levels 2,4 --games 3 --seed 17 --record " + record.string() +
                      " --transcript " + transcript.string());
    ASSERT_EQ(play.Status, 0) << play.Err;
    EXPECT_NE(play.Out.find("games won"), std::string::npos);
    EXPECT_NE(play.Out.find("level  2"), std::string::npos);
    EXPECT_NE(play.Out.find("level  4"), std::string::npos);
    Result replay = Run("replay " + record.string());
    EXPECT_EQ(replay.Status, 0);
    // The transcript play wrote while the games ran must equal what replay prints from the record
    // it wrote, so both sides of the record agree.
    EXPECT_EQ(replay.Out, ReadText(transcript));
}

TEST_F(Cli, HelpListsTheCommands) {
    Result r = Run("--help");
    EXPECT_EQ(r.Status, 0);
    EXPECT_NE(r.Out.find("drelk-sim replay FILE|-"), std::string::npos);
    EXPECT_NE(r.Out.find("drelk-sim play --levels A,B --games N"), std::string::npos);
}

TEST_F(Cli, RenderWritesThePictureOfTheRequestedTick) {
    std::string sample = std::string(REPLAY_SAMPLES) + "/computer-vs-computer.json";
    fs::path early = dir_ / "early.png";
    fs::path late = dir_ / "late.png";
    fs::path again = dir_ / "again.png";
    std::string library = std::string(" --library ") + DRELK_PX8_FILE;
    // Tick 5 is rendered twice into different files and tick 300 once with names, so the test can
    // check both that a render repeats and that another tick gives another picture.
    EXPECT_EQ(Run("render " + sample + " --tick 5" + library + " --out " + early.string()).Status,
              0);
    EXPECT_EQ(
        Run("render " + sample + " --tick 300 --names Ada,Bo" + library + " --out " + late.string())
            .Status,
        0);
    EXPECT_EQ(Run("render " + sample + " --tick 5" + library + " --out " + again.string()).Status,
              0);
    std::string first = ReadText(early);
    // A PNG file starts with one byte and then the letters "PNG", so characters 1 to 3 are
    // compared.
    EXPECT_EQ(first.substr(1, 3), "PNG");
    EXPECT_EQ(first, ReadText(again));
    EXPECT_NE(first, ReadText(late));

    Result missing = Run("render " + sample + " --tick 5 --library /nonexistent.px8 --out " +
                         (dir_ / "x.png").string());
    EXPECT_EQ(missing.Status, 2);
    // Only the prefix naming the command and the path is fixed; the reason after it comes from the
    // system.
    EXPECT_EQ(missing.Err.rfind("render: /nonexistent.px8: ", 0), 0u) << missing.Err;
    // Without --tick and --library the command is refused with status 2.
    EXPECT_EQ(Run("render " + sample + " --out x.png").Status, 2);
}
