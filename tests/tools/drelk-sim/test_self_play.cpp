// A seeded series of computer games gives the very record checked in beside this test: every
// board, every drawn offer and so every choice of the computer stays as it was.
#include "sim_test_support.h"

namespace {

class SelfPlay : public SimProcessTest {};

TEST_F(SelfPlay, ASeededSeriesGivesTheCheckedInRecord) {
    const std::filesystem::path record = dir_ / "record.json";
    SimResult r = Run("play --levels 6,6 --games 30 --seed 1 --record " + record.string());
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string expected =
        ReadText(std::filesystem::path(REPLAY_SAMPLES) / "self-play-6-6-seed1.json");
    ASSERT_FALSE(expected.empty());
    // Compared whole: a difference anywhere is a changed game, and the first one is enough to say
    // where.
    const std::string actual = ReadText(record);
    if (actual != expected) {
        std::size_t at = 0;
        while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
            ++at;
        }
        FAIL() << "the record differs from byte " << at << " on: ..." << actual.substr(at, 60)
               << "... instead of ..." << expected.substr(at, 60);
    }
}

} // namespace
