/*
 * Measures how often the bot gets through each chunk and turns the counts into suggested ratings.
 * FlyChunks makes one Flyer, which loads the chunks and two corridors as templates; every flight
 * draws its entry from a seed, rebuilds the level scene around corridor, chunk and corridor, and
 * steps frames until the bird crashes, leaves or runs out of time. The scene reads the run from
 * the Flyer while it is built, so the run is set before the scene is loaded. SuggestRatings and
 * BandSurvival need only the collected counts, and ranking makes sense only once the counts of all
 * shares are together.
 */
#include "app/ChunkSurvival.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>

#include "level/ChunksManager.h"
#include "level/LevelController.h"
#include "level/TemplateLibrary.h"
#include "level/TileMap.h"
#include "platform/Random.h"
#include "platform/Runtime.h"
#include "platform/Scene.h"
#include "player/CameraController.h"
#include "player/FlightRules.h"
#include "player/PlayerController.h"
#include "screens/LevelScene.h"

namespace soar {

namespace {

// Flights advance by this fixed step, not by the wall clock, so a slow machine flies the same
// flight as a fast one.
constexpr double kFrame = 1.0 / 60;
constexpr float kCell = 0.16f;
constexpr const char* kSceneName = "ChunkFlight";
// The corridors around the chunk flown: the seam's opening of 9 rows, framed by rock.
constexpr int kCorridorRows = 17, kCorridorMarkerRow = 8, kCorridorFrame = 4;
// The bird is set down this many cells before the chunk's entrance, so the bot has a moment to take
// over before the chunk begins, as it has at the end of the chunk before.
constexpr int kLeadCells = 8;

// Writes the level as run-length entries, "name:count,". Rows 0 to 3 and 13 to 16 are rock,
// leaving 9 rows of air with the markers in the middle one. At width 16 the marker row is one
// entrance, 14 empty cells and one exit; the width must exceed 2 for that middle run to exist.
std::string Corridor(const char* name, int width) {
    std::string rock = "rock_0:" + std::to_string(width) + ",";
    std::string air = "-:" + std::to_string(width) + ",";
    std::string layer;
    for (int r = 0; r < kCorridorRows; ++r) {
        if (r < kCorridorFrame || r >= kCorridorRows - kCorridorFrame) layer += rock;
        else if (r == kCorridorMarkerRow) layer += "entrance,-:" + std::to_string(width - 2) + ",exit,";
        else layer += air;
    }
    return "<level w=\"" + std::to_string(width) + "\" h=\"" + std::to_string(kCorridorRows) + "\" name=\"" + name +
           "\"><active>" + layer + "</active></level>";
}

// FNV-1a: a chunk's name gives the same seeds on every machine and in every process.
std::uint64_t NameHash(const std::string& s) {
    // Bytes are taken as unsigned, so a name with bytes above 127 hashes alike whether plain char
    // is signed or not.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// A SplitMix64 step: neighbouring inputs, such as base + 0 and base + 1 for two flights, come out
// unrelated.
std::uint64_t Mix(std::uint64_t z) {
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

/// A uniform draw in [lo, hi) from a seed stream.
class Draw {
public:
    explicit Draw(std::uint64_t seed) : state_(seed) {}
    float Between(float lo, float hi) {
        state_ = Mix(state_);
        // The top 53 bits, as many as a double holds exactly, become a fraction of the range.
        return lo + (hi - lo) * static_cast<float>(static_cast<double>(state_ >> 11) * 0x1.0p-53);
    }

private:
    std::uint64_t state_;
};

/// How the bird comes in: as the end of a chunk before leaves it, anywhere in the seam's opening, at any
/// heading a player holds level flight with, at any point of the speed ramp, sometimes still boosted.
struct Entry {
    float rise;
    float heading;
    float flightTime;
    float boost;
};

// The order of the draws is part of the result: moving one changes the entries of every seed. The
// boost comes last because only one flight in four makes its second draw.
Entry DrawEntry(Draw& d) {
    Entry e;
    e.rise = d.Between(-3, 3) * kCell;
    e.heading = d.Between(-40, 40);
    e.flightTime = d.Between(0, 90);
    e.boost = d.Between(0, 1) < 0.25f ? d.Between(0.3f, FlightRules::kBoostStart) : 0;
    return e;
}

// Lost covers both running out of time and passing the exit column outside the opening.
enum class Outcome { Survived, Crashed, Lost };

// `cell` has a meaning only when the outcome is Crashed.
struct Flight {
    Outcome outcome = Outcome::Lost;
    std::pair<int, int> cell{0, 0};
};

class Flyer {
public:
    explicit Flyer(Runtime& runtime) : runtime_(runtime) {
        // The function runs at each load of the scene and reads `run_` at that moment, through
        // `this`, so the Flyer must be alive whenever the scene is loaded.
        runtime_.RegisterScene(kSceneName, [this](Scene& s) {
            BuildLevelScene(s);
            if (auto* level = s.FindBehaviour<LevelController>()) {
                level->fixedRun = run_;
                // The bird is put straight into the run's second chunk, so every chunk is copied at the start.
                level->spreadStart = false;
            }
        });
    }

    bool Load(const std::string& text, const std::string& file, std::string& error) {
        // The tile templates come first, since the builder makes both the chunks and the corridors
        // out of them.
        if (!library_.Load(runtime_.resources(), TemplateLibrary::kPath, error)) return false;
        builder_.tilePrefabs = library_.templates;
        if (!BuildChunkDocument(builder_, text, file, false, chunks_, error)) return false;
        std::vector<std::unique_ptr<Object>> ways;
        const std::string corridors = "<chunks>" + Corridor("way_in", 16) + Corridor("way_out", 30) + "</chunks>";
        if (!BuildChunkDocument(builder_, corridors, "corridors", false, ways, error)) return false;
        wayIn_ = std::move(ways[0]);
        wayOut_ = std::move(ways[1]);
        // The originals serve only as sources for the copies a run makes, so they are switched
        // off.
        for (auto* c : {wayIn_.get(), wayOut_.get()}) c->SetActive(false);
        for (auto& c : chunks_) c->SetActive(false);
        return true;
    }

    // The last flight's scene holds copies of our templates: it goes before they do.
    ~Flyer() {
        runtime_.RegisterScene("ChunkFlightsDone", [](Scene&) {});
        runtime_.LoadScene("ChunkFlightsDone");
        runtime_.ApplySceneChange();
    }

    const std::vector<std::unique_ptr<Object>>& chunks() const { return chunks_; }

    // False means the flight could not be held at all; a crash or a lost bird is a result and
    // returns true. Frames run until the level has its chunks and the bird flies, then the bird is
    // set down and judged from the next frame on.
    bool Fly(Object& chunk, std::uint64_t seed, Flight& flight, std::string& error) {
        run_ = {wayIn_.get(), &chunk, wayOut_.get()};
        Draw draw(seed);
        const Entry entry = DrawEntry(draw);
        // Reseeding the game's generator for each flight keeps it independent of the flights
        // before. The XOR sets its stream apart from the entry's draws, and doing it before the
        // load covers draws made while the scene is built.
        Random::Seed(Mix(seed ^ 0x5eedull));
        runtime_.LoadScene(kSceneName);
        runtime_.ApplySceneChange();
        LevelController* level = runtime_.scene().FindBehaviour<LevelController>();
        if (!level || !level->player) {
            error = "the level scene has no player";
            return false;
        }
        const TileMap* m = LevelController::ActiveMap(chunk);
        const float length = m ? LevelController::ChunkLength(*m) : kCell;
        // A chunk of 40 columns takes about 5 s; a bird still inside after several times that is lost.
        const long limit = 240 + static_cast<long>((3 * length / FlightRules::kFlyingVelocity + 8) / kFrame);
        bool placed = false;
        for (long f = 0; f < limit; ++f) {
            runtime_.Frame(kFrame);
            if (!level->loadError.empty()) {
                error = level->loadError;
                return false;
            }
            PlayerController& p = *level->player;
            if (level->chunks.size() < 3) continue;
            // Index 1 is the corridor in and index 2 the chunk under test.
            Object& in = *level->chunks[1];
            Object& flown = *level->chunks[2];
            const TileMap& inMap = *LevelController::ActiveMap(in);
            const TileMap& map = *LevelController::ActiveMap(flown);
            if (!placed) {
                if (p.state != PlayerController::PlayerState::Flying) continue;
                Place(*level, in.position().xy() + inMap.exitPosition + Vec2{-kLeadCells * kCell, entry.rise}, entry);
                placed = true;
                continue;
            }
            // Relative to the chunk's own origin, the frame its exit position is given in.
            const Vec2 at = p.object().position().xy() - flown.position().xy();
            if (p.state == PlayerController::PlayerState::Awaking) {
                flight.outcome = Outcome::Crashed;
                // Cell centres lie at whole multiples of the cell size and y grows upwards while
                // rows count down: at (0.80, 1.44) in a chunk 17 rows high the cell is [5, 17 - 9]
                // = [5, 8].
                flight.cell = {static_cast<int>(std::lround(at.x / kCell)),
                               map.height - static_cast<int>(std::lround(at.y / kCell))};
                return true;
            }
            // Half a cell past the exit's centre is the far edge of its column. The height may
            // differ from the exit's by 6 cells, 1.5 more than half the 9-row opening.
            if (at.x >= map.exitPosition.x + kCell / 2) {
                // Out past the exit column, through the seam's opening rather than round the chunk.
                flight.outcome = std::abs(at.y - map.exitPosition.y) <= 6 * kCell ? Outcome::Survived : Outcome::Lost;
                return true;
            }
        }
        flight.outcome = Outcome::Lost;
        return true;
    }

private:
    // Makes the bird look as if it had been flying for a while: position, heading, start time,
    // ramp factor, boost and body velocity must agree.
    void Place(LevelController& level, Vec2 at, const Entry& e) {
        PlayerController& p = *level.player;
        Object& bird = p.object();
        bird.setPosition({at.x, at.y, bird.position().z});
        const float heading = FlightRules::Wrap(e.heading);
        bird.setRotation(heading);
        // Moving the start back gives the elapsed time: an entry at 30 s sets it 30 s before now.
        p.levelStartedTime = Time::time() - e.flightTime;
        p.velocityFactor = FlightRules::RampFactor(std::min(e.flightTime, FlightRules::kRampSeconds));
        p.boostVelocity = e.boost;
        if (auto* body = bird.body())
            body->setVelocity(FromAngle(heading, FlightRules::kFlyingVelocity * p.velocityFactor + e.boost));
        if (level.camera) level.camera->Reset();
    }

    Runtime& runtime_;
    TemplateLibrary library_;
    LevelController builder_;
    std::vector<std::unique_ptr<Object>> chunks_;
    std::unique_ptr<Object> wayIn_, wayOut_;
    // Borrowed pointers; the three owners above keep the objects alive.
    std::vector<Object*> run_;
};

}  // namespace

// Appends to `out`, and only the chunks of this share.
bool FlyChunks(Runtime& runtime, const std::string& text, const std::string& file, const SurvivalOptions& o,
               std::vector<ChunkSurvival>& out, std::string& error) {
    Flyer flyer(runtime);
    if (!flyer.Load(text, file, error)) return false;
    const auto& chunks = flyer.chunks();
    bool found = o.only.empty();
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        Object& chunk = *chunks[i];
        if (!o.only.empty() && chunk.name != o.only) continue;
        // Set before the share is checked, so a worker whose share lacks the named chunk returns
        // an empty result instead of an error.
        found = true;
        if (o.shardCount > 1 && static_cast<int>(i % static_cast<std::size_t>(o.shardCount)) != o.shard) continue;
        ChunkSurvival s;
        s.index = static_cast<int>(i);
        s.name = chunk.name;
        const TileMap* m = LevelController::ActiveMap(chunk);
        s.difficulty = s.suggested = m ? m->difficulty : 0;
        std::map<std::pair<int, int>, int> cells;
        // Seeds hang on the chunk's name and the flight number, not on its place or share, so
        // splitting the work or reordering the file leaves its flights unchanged.
        const std::uint64_t base = Mix(o.seed ^ NameHash(chunk.name));
        for (int f = 0; f < o.flights; ++f) {
            Flight flight;
            if (!flyer.Fly(chunk, Mix(base + static_cast<std::uint64_t>(f)), flight, error)) {
                error = file + ": " + chunk.name + ": " + error;
                return false;
            }
            ++s.flights;
            if (flight.outcome == Outcome::Survived) ++s.survived;
            else if (flight.outcome == Outcome::Lost) ++s.lost;
            else ++cells[flight.cell];
        }
        s.crashes.assign(cells.begin(), cells.end());
        // The map hands the cells over by column and row, and the stable sort keeps that order
        // among equal counts.
        std::stable_sort(s.crashes.begin(), s.crashes.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        out.push_back(std::move(s));
    }
    if (!found) {
        error = file + ": no chunk named \"" + o.only + "\"";
        return false;
    }
    return true;
}

// For example, ratings 2, 5 and 7 with survival 0.43, 0.91 and 0.88 round to 4, 9 and 9 tenths.
// The order becomes 5, 7, 2, and the sorted ratings 2, 5, 7 are dealt along it: 5 turns into 2, 7
// into 5 and 2 into 7.
void SuggestRatings(std::vector<ChunkSurvival>& chunks) {
    std::vector<int> ratings;
    for (const auto& c : chunks) ratings.push_back(c.difficulty);
    std::sort(ratings.begin(), ratings.end());
    std::vector<std::size_t> order(chunks.size());
    std::iota(order.begin(), order.end(), 0);
    // Survival to the nearest tenth: finer than that, a few dozen flights tell chance apart from the
    // chunk, and the designer's order stands.
    auto tenths = [](const ChunkSurvival& c) { return std::lround(c.rate() * 10); };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const ChunkSurvival &x = chunks[a], &y = chunks[b];
        if (tenths(x) != tenths(y)) return tenths(x) > tenths(y);
        return x.difficulty < y.difficulty;
    });
    for (std::size_t k = 0; k < order.size(); ++k) chunks[order[k]].suggested = ratings[k];
}

// Sums flights before dividing, so a chunk flown more weighs more. Bands overlap: a chunk rated 3
// counts in both 0-3 and 3-6.
double BandSurvival(const std::vector<ChunkSurvival>& chunks, RatingBand band, bool suggested) {
    long flights = 0, survived = 0;
    for (const auto& c : chunks) {
        const int r = suggested ? c.suggested : c.difficulty;
        if (r < band.low || r > band.high) continue;
        flights += c.flights;
        survived += c.survived;
    }
    return flights > 0 ? static_cast<double>(survived) / static_cast<double>(flights) : -1;
}

}  // namespace soar
