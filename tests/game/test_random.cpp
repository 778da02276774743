// The program's random generator: reproducible from a seed, uniform, replaceable.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/random.h"

TEST(Random, TheSameSeedGivesTheSameSequence) {
    SeedRandom(42);
    std::vector<uint32_t> first;
    for (int i = 0; i < 50; ++i) {
        first.push_back(Random(1000));
    }
    SeedRandom(42);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(Random(1000), first[i]);
    }
    SeedRandom(43);
    int same = 0;
    for (int i = 0; i < 50; ++i) {
        same += Random(1000) == first[i] ? 1 : 0;
    }
    EXPECT_LT(same, 5);
}

TEST(Random, DrawsAreInRangeAndEven) {
    // A bound that is not a power of two would show a modulo bias; a chi-square test over
    // 300,000 draws for each bound, against the 0.1 % critical value.
    SeedRandom(2026);
    struct Case {
        uint32_t Bound;
        double Critical;
    };
    const Case cases[] = {{3, 13.82}, {7, 22.46}, {100, 148.2}};
    for (const Case& c : cases) {
        std::vector<int> counts(c.Bound, 0);
        const int draws = 300000;
        for (int i = 0; i < draws; ++i) {
            uint32_t v = Random(c.Bound);
            ASSERT_LT(v, c.Bound);
            ++counts[v];
        }
        double expected = double(draws) / c.Bound;
        double chi = 0;
        for (int n : counts) {
            chi += (n - expected) * (n - expected) / expected;
        }
        EXPECT_LT(chi, c.Critical) << "bound " << c.Bound;
    }
    EXPECT_EQ(Random(1), 0u);
    EXPECT_EQ(Random(0), 0u);
}

TEST(Random, AReplacementTakesOverUntilRemoved) {
    SetRandomSource([](uint32_t n) { return n - 1; });
    EXPECT_EQ(Random(100), 99u);
    SetRandomSource({});
    SeedRandom(1);
    uint32_t a = Random(1u << 31);
    SeedRandom(1);
    EXPECT_EQ(Random(1u << 31), a);
}
