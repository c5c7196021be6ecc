#pragma once

#include <cstdint>

namespace soar {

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
};

}  // namespace soar
