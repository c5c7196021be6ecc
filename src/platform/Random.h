#pragma once

#include <cstdint>
#include <random>

namespace soar {

/// A generator of its own, for a sequence that no other draw may shift (a level's chunks follow its
/// seed alone). The same conversions as the shared generator, so one seed gives one sequence anywhere.
class RandomStream {
public:
    explicit RandomStream(std::uint64_t seed = 0) { Seed(seed); }
    void Seed(std::uint64_t seed);
    /// Uniform in [0, 1], both ends included.
    float Value();
    /// Uniform in [minInclusive, maxExclusive); returns minInclusive when maxExclusive <= minInclusive.
    int Range(int minInclusive, int maxExclusive);
    /// A whole 64-bit draw, to seed another stream.
    std::uint64_t Next();

private:
    std::mt19937_64 engine_;
};

/// The game's one shared generator, so that a seed replays a whole run.
/// Main thread only. The same seed gives the same sequence on every platform.
class Random {
public:
    /// Without a call, the first draw seeds from the system's entropy source.
    static void Seed(std::uint64_t seed);
    /// The seed in use, to log so that a run can be replayed.
    static std::uint64_t CurrentSeed();
    /// Uniform in [0, 1], both ends included.
    static float Value();
    /// Uniform in [minInclusive, maxExclusive); returns minInclusive when maxExclusive <= minInclusive.
    static int Range(int minInclusive, int maxExclusive);
    /// A whole 64-bit draw, to seed a stream of its own.
    static std::uint64_t Next();
};

}  // namespace soar
