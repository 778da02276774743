// Output that cannot be written: every command of drelk-sim fails with one line naming where and
// why, and an older file of the same name survives a disk that fills up.
#include <gtest/gtest.h>

#include "sim_test_support.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class LostOutput : public SimProcessTest {
protected:
    void SetUp() override {
        SimProcessTest::SetUp();
        // Anything that once replaced the device with a plain file would make every case pass
        // for the wrong reason or fail for one that has nothing to do with the program.
        ASSERT_TRUE(fs::is_character_file("/dev/full")) << "/dev/full is not the full device";
    }

    // A shell command run in the test's folder, $SIM standing for the program; standard error is
    // kept in Err.
    int Shell(const std::string& command) {
        const std::string err = (dir_ / "stderr").string();
        const std::string line =
            "cd " + dir_.string() + " && SIM=" + DRELK_SIM_PATH + " && " + command + " 2>" + err;
        const int status = std::system(line.c_str());
        Err = ReadText(err);
        fs::remove(err);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string Err;
};

// Writing past it fails with "File too large", as writing to a full disk fails; the shell ignores
// the signal so that the program sees the failure.
const std::string SmallDisk = "trap '' XFSZ; ulimit -f 1; ";

const std::string Sample = std::string(REPLAY_SAMPLES) + "/computer-vs-computer.json";
const std::string Library = std::string(" --library ") + DRELK_PX8_FILE;

} // namespace

TEST_F(LostOutput, StandardOutputThatCannotBeWrittenIsAFailure) {
    const std::string full = "drelk-sim: standard output: cannot write: No space left on device\n";
    const std::string tooLarge = "drelk-sim: standard output: cannot write: File too large\n";
    for (const std::string& command :
         {"$SIM replay " + Sample, "$SIM replay - <" + Sample,
          std::string("$SIM play --levels 1,2 --games 2 --seed 3"), std::string("$SIM --help")}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(Shell(command + " >/dev/full"), 2);
        EXPECT_EQ(Err, full);
        if (command.find("replay") != std::string::npos) {
            // A transcript larger than the room on the disk.
            EXPECT_EQ(Shell(SmallDisk + command + " >out.jsonl"), 2);
            EXPECT_EQ(Err, tooLarge);
        }
    }
}

TEST_F(LostOutput, OutputFilesThatCannotBeWrittenKeepTheOlderFile) {
    const std::string commands[] = {
        "$SIM play --levels 1,2 --games 2 --seed 3 --record ",
        "$SIM play --levels 1,2 --games 2 --seed 3 --transcript ",
        "$SIM render " + Sample + " --tick 40" + Library + " --out ",
    };
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        EXPECT_EQ(Shell(command + "/dev/full >/dev/null"), 2);
        EXPECT_EQ(Err, "drelk-sim: /dev/full: cannot write: No space left on device\n");

        File("old.out", "the older file");
        const std::vector<std::string> before = Entries();
        EXPECT_EQ(Shell(SmallDisk + command + "old.out >/dev/null"), 2);
        EXPECT_EQ(Err, "drelk-sim: old.out: cannot write: File too large\n");
        EXPECT_EQ(ReadText(dir_ / "old.out"), "the older file");
        EXPECT_EQ(Entries(), before) << "nothing is left beside it";

        EXPECT_EQ(Shell(command + "missing/old.out >/dev/null"), 2);
        EXPECT_EQ(Err, "drelk-sim: missing/old.out: cannot create a temporary file beside it: No "
                       "such file or directory\n");

        // With room, the same command replaces it.
        EXPECT_EQ(Shell(command + "old.out >/dev/null"), 0) << Err;
        EXPECT_NE(ReadText(dir_ / "old.out"), "the older file");
    }
}
