#include "platform/Random.h"

#include <limits>
#include <random>

namespace soar {

namespace {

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

namespace {

// mt19937_64's output sequence is fixed by the C++ standard, unlike the std::uniform_* distributions,
// so the conversions are our own and shared by every generator.
float ValueOf(std::mt19937_64& engine) {
    // 24 bits fill a float's mantissa exactly; dividing by 2^24 - 1 lets 1 come out.
    constexpr float top = float((1u << 24) - 1);
    return float(engine() >> 40) / top;
}

int RangeOf(std::mt19937_64& engine, int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const std::uint64_t span = std::uint64_t(std::int64_t(maxExclusive) - minInclusive);
    // Draws below 2^64 mod span would favour the low values; redraw them.
    const std::uint64_t threshold = (0 - span) % span;
    std::uint64_t draw;
    do draw = engine();
    while (draw < threshold);
    return int(std::int64_t(minInclusive) + std::int64_t(draw % span));
}

}  // namespace

float Random::Value() { return ValueOf(Engine()); }

int Random::Range(int minInclusive, int maxExclusive) { return RangeOf(Engine(), minInclusive, maxExclusive); }

std::uint64_t Random::Next() { return Engine()(); }

void RandomStream::Seed(std::uint64_t seed) { engine_.seed(seed); }

float RandomStream::Value() { return ValueOf(engine_); }

int RandomStream::Range(int minInclusive, int maxExclusive) { return RangeOf(engine_, minInclusive, maxExclusive); }

std::uint64_t RandomStream::Next() { return engine_(); }

}  // namespace soar
