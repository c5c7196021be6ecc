#pragma once
// How often the bot gets through each chunk of a file: it flies the real level, one chunk at a time
// between a plain corridor in and a plain corridor out, entering the way a run enters a chunk.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace soar {

class Runtime;

struct SurvivalOptions {
    /// Flights per chunk.
    int flights = 20;
    std::uint64_t seed = 1;
    /// Only the chunk of this name; empty: every chunk.
    std::string only;
    /// Of the chunks in file order, only every `shardCount`-th from `shard` (a worker's share).
    int shard = 0, shardCount = 1;
};

struct ChunkSurvival {
    /// Place of the chunk in its file, from 0.
    int index = 0;
    std::string name;
    /// The rating the file gives the chunk.
    int difficulty = 0;
    int flights = 0;
    int survived = 0;
    /// Flights that never crashed but did not come out at the exit in time (or left the chunk's rows).
    int lost = 0;
    /// Cells of the chunk's grid ([column, row], row 0 on top) where flights crashed, with how many
    /// crashed there, most first.
    std::vector<std::pair<std::pair<int, int>, int>> crashes;
    /// The rating the measurement asks for (see SuggestRatings).
    int suggested = 0;

    double rate() const { return flights > 0 ? static_cast<double>(survived) / flights : 0; }
};

/// The ratings run draws from by band, in the order a run reaches them.
struct RatingBand {
    int low, high;
};
inline constexpr RatingBand kRatingBands[] = {{0, 3}, {3, 6}, {4, 7}, {5, 10}};

/// Flies the bot `options.flights` times through each chunk of the chunk file `text` on `runtime` (set up
/// with App::Prepare): deterministic for a seed, whatever else the process flies. False with `error`.
bool FlyChunks(Runtime& runtime, const std::string& text, const std::string& file, const SurvivalOptions& options,
               std::vector<ChunkSurvival>& out, std::string& error);

/// Ratings that follow survival: the chunks ranked from the most survived to the least, to the nearest
/// tenth (within a tenth the file's ratings keep their order), take the file's own ratings in rising
/// order, so every rating, and so every band, keeps as many chunks as before.
void SuggestRatings(std::vector<ChunkSurvival>& chunks);

/// Pooled survival of the chunks whose rating (`suggested` when asked) lies in the band; -1 for an empty band.
double BandSurvival(const std::vector<ChunkSurvival>& chunks, RatingBand band, bool suggested);

}  // namespace soar
