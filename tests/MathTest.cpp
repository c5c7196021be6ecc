// Turning by a zero angle skips the engine-free trigonometry, and must still give what the full turn
// gives, to the bit and the sign of zero: colliders and poses go through it, and replays compare bits.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>

#include "platform/Math.h"

namespace soar {
namespace {

struct TurnCase {
    Vec2 v;
    float degrees;
};

void PrintTo(const TurnCase& c, std::ostream* os) { *os << "(" << c.v.x << ", " << c.v.y << ") by " << c.degrees; }

class ZeroTurn : public testing::TestWithParam<TurnCase> {};

TEST_P(ZeroTurn, IsTheFullTurnToTheBit) {
    const TurnCase t = GetParam();
    const float c = std::cos(t.degrees * kDegToRad), s = std::sin(t.degrees * kDegToRad);
    const Vec2 full{t.v.x * c - t.v.y * s, t.v.x * s + t.v.y * c};
    const Vec2 got = Rotate(t.v, t.degrees);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got.x), std::bit_cast<std::uint32_t>(full.x));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got.y), std::bit_cast<std::uint32_t>(full.y));
}

constexpr float kTiny = std::numeric_limits<float>::denorm_min();

INSTANTIATE_TEST_SUITE_P(
    Vectors, ZeroTurn,
    testing::Values(TurnCase{{1.5f, -2.25f}, 0.0f}, TurnCase{{1.5f, -2.25f}, -0.0f}, TurnCase{{-0.0f, -0.0f}, 0.0f},
                    TurnCase{{-0.0f, -0.0f}, -0.0f}, TurnCase{{-0.0f, 0.0f}, -0.0f}, TurnCase{{0.0f, -0.0f}, 0.0f},
                    TurnCase{{kTiny, -kTiny}, -0.0f}, TurnCase{{1234.56f, 0.08f}, 0.0f},
                    TurnCase{{0.08f, -0.08f}, 90.0f}, TurnCase{{0.08f, -0.08f}, -37.5f}));

}  // namespace
}  // namespace soar
