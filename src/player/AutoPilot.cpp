#include "player/AutoPilot.h"

#include <cmath>

#include "level/LevelController.h"
#include "objects/FlightHazards.h"
#include "objects/KeyController.h"
#include "platform/Runtime.h"
#include "player/PlayerController.h"
#include "screens/EndingController.h"

namespace soar {

FlightState AutoPilot::Observe(const PlayerController& p) {
    FlightState s;
    Object& o = p.object();
    s.position = o.position().xy();
    // The heading is the body's rotation.
    float h = o.rotation();
    s.heading = h - std::floor(h / 360.f) * 360.f;
    s.flightTime = p.levelStartedTime < 0 ? 0 : Time::time() - p.levelStartedTime;
    s.velocityFactor = p.velocityFactor;
    s.boostVelocity = p.boostVelocity;
    s.airFlowAngle = p.airFlowAngle;
    s.airFlowCount = p.airFlowCount;
    return s;
}

void AutoPilot::FixedUpdate() {
    if (!player) return;
    Input& input = Runtime::Get().input();
    using State = PlayerController::PlayerState;
    if (player->getState() == State::WaitingForStart) {
        input.SetKey(Key::Right, true);
        return;
    }
    if (player->getState() != State::Flying) {
        input.SetKey(Key::Left, false);
        input.SetKey(Key::Right, false);
        // Once the end panel has come to rest, play again as a player would: a tap of the space key.
        EndingController* ending = player->level ? player->level->endingController : nullptr;
        if (ending && ending->shown && ending->newBestScoreSoundPlayed)
            input.SetKey(Key::Space, !input.GetKey(Key::Space));
        return;
    }
    if (++sincePlan_ >= replanSteps || cursor_ >= plan_.size()) {
        sincePlan_ = 0;
        FlightState now = Observe(*player);
        FlightWorld world(object().scene()->physics());
        FlightModel::Goal goal{now.position.x + lookAhead, now.position.y - 4, now.position.y + 4, now.position.y - 6,
                               now.position.y + 6};
        FlightModel::Progress progress;
        // Closed gates are in the physics already; moving tiles are walls over all they sweep. A stretch
        // the bird is already inside is left out, so the plan can still lead out of it.
        float nearestKey = keyReach;
        if (LevelController* level = player->level)
            for (const Object* chunk : level->chunks) {
                if (!chunk || !chunk->activeSelf()) continue;
                for (const FlightWorld::Box& b : MovingTileWalls(*chunk))
                    if (!b.Contains(now.position, world.radius())) world.walls.push_back(b);
                // A key that still waits ahead of the bird, with gates to open, is worth the detour.
                for (const KeyLink& k : KeysOf(*chunk)) {
                    const auto* key = k.key->GetBehaviour<KeyController>();
                    const Vec2 at = k.key->position().xy();
                    const float d = (at - now.position).Length();
                    if (!k.lock || !key || key->collected || d >= nearestKey || at.x < now.position.x - 0.3f) continue;
                    nearestKey = d;
                    goal.reached = [at, r = key->distanceToPlayerThreshold](const FlightState& f) {
                        return (f.position - at).Length() < r;
                    };
                    progress = [at](Vec2 p) { return -(p - at).Length(); };
                }
            }
        // With no way through, the bird flies the plan that stays up longest.
        auto found = FlightModel::Plan(now, goal, world, horizonSteps, beamWidth, 3, progress, true);
        if (!found.empty()) {
            plan_ = std::move(found);
            cursor_ = 0;
        }
    }
    Steer next = cursor_ < plan_.size() ? plan_[cursor_++] : Steer::Left;
    input.SetKey(Key::Left, next == Steer::Left);
    input.SetKey(Key::Right, next == Steer::Right);
}

}  // namespace soar
