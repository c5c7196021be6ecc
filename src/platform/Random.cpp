#include "platform/Random.h"

#include <limits>
#include <random>

namespace soar {

namespace {

// mt19937_64's output sequence is fixed by the C++ standard, unlike the
// std::uniform_* distributions, so the conversions below are our own.
struct RandomState {
    std::mt19937_64 engine;
    std::uint64_t seed = 0;
    bool seeded = false;
};

RandomState& State() {
    static RandomState state;
    return state;
}

std::mt19937_64& Engine() {
    RandomState& state = State();
    if (!state.seeded) {
        std::random_device device;
        Random::Seed((std::uint64_t(device()) << 32) ^ device());
    }
    return state.engine;
}

}  // namespace

void Random::Seed(std::uint64_t seed) {
    RandomState& state = State();
    state.engine.seed(seed);
    state.seed = seed;
    state.seeded = true;
}

std::uint64_t Random::CurrentSeed() {
    Engine();
    return State().seed;
}

float Random::Value() {
    // 24 bits fill a float's mantissa exactly; dividing by 2^24 - 1 lets 1 come out.
    constexpr float top = float((1u << 24) - 1);
    return float(Engine()() >> 40) / top;
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const std::uint64_t span = std::uint64_t(std::int64_t(maxExclusive) - minInclusive);
    // Draws below 2^64 mod span would favour the low values; redraw them.
    const std::uint64_t threshold = (0 - span) % span;
    std::mt19937_64& engine = Engine();
    std::uint64_t draw;
    do draw = engine();
    while (draw < threshold);
    return int(std::int64_t(minInclusive) + std::int64_t(draw % span));
}

}  // namespace soar
