#pragma once
// A bot run of the real level that watches every dove slot as its chunk first comes near: a slot
// is served when a roosting follower stands on it right after the placement, empty otherwise.
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/App.h"
#include "level/LevelController.h"
#include "level/TileMap.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Runtime.h"
#include "player/BirdController.h"
#include "player/PlayerController.h"

namespace soar::test {

struct SlotTally {
    int offered = 0;
    int served = 0;
    int empty() const { return offered - served; }
};

struct SlotAudit {
    SlotTally all;
    std::map<std::string, SlotTally> byChunk;
    /// Tallies of the run's first chunks, by position in the run (0 is the opening chunk).
    std::vector<SlotTally> byIndex;
    int chunksReached = 0;
    /// How far the bird flew while a follower held its pool place, for woken and for unwoken ones.
    std::vector<float> heldWoken, heldAsleep;

    void Add(const SlotAudit& o) {
        heldWoken.insert(heldWoken.end(), o.heldWoken.begin(), o.heldWoken.end());
        heldAsleep.insert(heldAsleep.end(), o.heldAsleep.begin(), o.heldAsleep.end());
        all.offered += o.all.offered;
        all.served += o.all.served;
        chunksReached += o.chunksReached;
        for (auto& [n, t] : o.byChunk) {
            byChunk[n].offered += t.offered;
            byChunk[n].served += t.served;
        }
        if (byIndex.size() < o.byIndex.size()) byIndex.resize(o.byIndex.size());
        for (std::size_t i = 0; i < o.byIndex.size(); ++i) {
            byIndex[i].offered += o.byIndex[i].offered;
            byIndex[i].served += o.byIndex[i].served;
        }
    }
};

/// Flies one bot run with this seed at the pace of real play (frames of 1/60 s) until the bird
/// crashes or `maxFrames` have passed; `data` is the game's data folder.
inline SlotAudit AuditBotRun(unsigned seed, long maxFrames, const std::filesystem::path& data,
                             const std::filesystem::path& prefs) {
    SlotAudit audit;
    Log::SetQuiet(true);
    LaunchOptions launch;
    std::string error;
    std::vector<std::string> args = {"--headless",   "--autoplay", "--prefs",
                                     prefs.string(), "--seed",     std::to_string(seed)};
    if (!App::ParseOptions(args, launch, error)) return audit;
    RuntimeOptions o;
    o.headless = true;
    o.audio = false;
    o.dataDir = data;
    o.prefsDir = prefs;
    Random::Seed(seed);
    Runtime runtime(o);
    if (!App::Prepare(runtime, launch, error)) return audit;
    runtime.LoadScene("Level");
    runtime.ApplySceneChange();
    LevelController* level = nullptr;
    int checked = -1;
    struct Held {
        bool shown = false, woke = false;
        float since = 0;
    };
    std::vector<Held> held;
    for (long f = 0; f < maxFrames; ++f) {
        runtime.Frame(1.0 / 60);
        if (!level) level = LevelController::instance;
        if (!level || level != LevelController::instance || !level->player) break;
        if (level->player->state == PlayerController::PlayerState::Awaking) break;
        const float px = level->player->object().position().x;
        held.resize(level->birdPool.size());
        for (std::size_t i = 0; i < level->birdPool.size(); ++i) {
            Object* b = level->birdPool[i];
            auto* bird = b->GetBehaviour<BirdController>();
            Held& h = held[i];
            if (b->activeSelf() && !h.shown) h = {true, false, px};
            if (h.shown && bird && bird->currentState == BirdController::State::Flying) h.woke = true;
            if (!b->activeSelf() && h.shown) {
                (h.woke ? audit.heldWoken : audit.heldAsleep).push_back(px - h.since);
                h.shown = false;
            }
        }
        const Vec2 lift = level->GetBirdOffset();
        for (int k = checked + 1; k <= level->maxChunkListIndex; ++k) {
            Object& chunk = *level->chunks[static_cast<std::size_t>(k)];
            TileMap* m = LevelController::ActiveMap(chunk);
            if (!m) continue;
            const Vec3 c = chunk.position();
            SlotTally t;
            for (const Vec3& slot : m->birdsPosition) {
                const Vec2 at{slot.x + c.x + lift.x, slot.y + c.y - 0.03f + lift.y};
                ++t.offered;
                for (Object* b : level->birdPool) {
                    auto* bird = b->GetBehaviour<BirdController>();
                    if (!b->activeSelf() || !bird || bird->currentState != BirdController::State::Idle) continue;
                    Vec2 p = b->position().xy();
                    if (std::abs(p.x - at.x) < 1e-3f && std::abs(p.y - at.y) < 1e-3f) {
                        ++t.served;
                        break;
                    }
                }
            }
            audit.all.offered += t.offered;
            audit.all.served += t.served;
            std::string name = k == 0 ? "first" : chunk.name;
            audit.byChunk[name].offered += t.offered;
            audit.byChunk[name].served += t.served;
            if (static_cast<std::size_t>(k) >= audit.byIndex.size()) audit.byIndex.resize(k + 1);
            audit.byIndex[k].offered += t.offered;
            audit.byIndex[k].served += t.served;
            ++audit.chunksReached;
        }
        checked = level->maxChunkListIndex;
    }
    return audit;
}

}  // namespace soar::test
