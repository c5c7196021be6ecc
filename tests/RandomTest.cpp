/*
 * Pins the behaviour of a shared, seedable random source that is called through static functions.
 * A test seeds it first, because draws advance one common state and the results depend on how many
 * were taken since the last seed. The tests cover replay, the exact engine output, the spread of
 * unit values and the bounds of integer ranges.
 */
#include "platform/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

namespace soar {
namespace {

// Value and Range take turns, so the replay covers both kinds of draw mixed together. Range
// results below 1000 in size convert to float exactly, which lets whole vectors be compared with
// ==.
std::vector<float> Draw(std::uint64_t seed) {
    Random::Seed(seed);
    std::vector<float> draws;
    for (int i = 0; i < 200; ++i) {
        draws.push_back(Random::Value());
        draws.push_back(float(Random::Range(-1000, 1000)));
    }
    return draws;
}

TEST(Random, TheSameSeedReplaysTheSameSequence) {
    const std::vector<float> first = Draw(20240611);
    EXPECT_EQ(Draw(20240611), first);
    EXPECT_NE(Draw(20240612), first);
    EXPECT_EQ(Random::CurrentSeed(), 20240612u);
}

TEST(Random, FollowsTheStandardEngineOnEveryPlatform) {
    // The C++ standard fixes the 10000th output of mt19937_64 seeded with 5489.
    const std::uint64_t tenThousandth = 9981545732273789042ull;
    Random::Seed(5489);
    for (int i = 0; i < 9999; ++i) Random::Value();
    // The top 24 bits of the output are divided by 2^24 - 1, so all bits set gives exactly 1. The
    // 9999 calls before this one must use one engine output each, or a different output is
    // compared.
    EXPECT_EQ(Random::Value(), float(tenThousandth >> 40) / float((1 << 24) - 1));
}

TEST(Random, ValueStaysInTheUnitIntervalAndSpreadsEvenly) {
    Random::Seed(7);
    int buckets[10] = {};
    const int draws = 100000;
    for (int i = 0; i < draws; ++i) {
        const float value = Random::Value();
        ASSERT_GE(value, 0.f);
        ASSERT_LE(value, 1.f);
        // Exactly 1 is a permitted value and would give index 10, past the array, so it is counted
        // in the last bucket.
        ++buckets[std::min(int(value * 10), 9)];
    }
    // Each bucket expects 10000 of the 100000 draws and must lie strictly between 9000 and 11000.
    for (int count : buckets) {
        EXPECT_GT(count, draws / 10 * 9 / 10);
        EXPECT_LT(count, draws / 10 * 11 / 10);
    }
}

struct RangeCase {
    int min;
    int max;
};

class RandomRange : public testing::TestWithParam<RangeCase> {};

TEST_P(RandomRange, StaysWithinItsBoundsAndReachesBothEnds) {
    const auto [min, max] = GetParam();
    Random::Seed(99);
    std::set<int> seen;
    for (int i = 0; i < 5000; ++i) {
        const int value = Random::Range(min, max);
        ASSERT_GE(value, min);
        // The upper bound is exclusive. An empty range such as 5 to 5, or a reversed one such as 7
        // to 2, yields min.
        if (max > min) ASSERT_LT(value, max);
        else ASSERT_EQ(value, min);
        seen.insert(value);
    }
    // The width is computed in 64 bits because INT_MAX - INT_MIN overflows int. Only widths up to
    // 50 are checked for full coverage, since 5000 draws can be expected to hit each value there;
    // -2 to 48 is just narrow enough.
    if (max > min && std::int64_t(max) - min <= 50) {
        EXPECT_EQ(*seen.begin(), min);
        EXPECT_EQ(*seen.rbegin(), max - 1);
        EXPECT_EQ(std::int64_t(seen.size()), std::int64_t(max) - min);
    }
}

INSTANTIATE_TEST_SUITE_P(Bounds, RandomRange,
                         testing::Values(RangeCase{0, 6}, RangeCase{-5, 5}, RangeCase{3, 4}, RangeCase{5, 5},
                                         RangeCase{7, 2}, RangeCase{INT_MIN, INT_MAX}, RangeCase{-2, 48}));

}  // namespace
}  // namespace soar
