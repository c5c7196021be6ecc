/*
 * Replays a recorded path of poses as a translucent sprite. FixedUpdate moves an index one pose on
 * per step once the player has left the pad, and Update draws the sprite between that pose and the
 * next one with the player's own animation frames. The sprite stays hidden before take-off, after
 * the path's end and where no frames exist.
 */
#include "player/GhostController.h"

#include <algorithm>
#include <cmath>

#include "core/GameController.h"
#include "core/Launch.h"
#include "core/RunArchive.h"
#include "platform/Runtime.h"
#include "player/PlayerController.h"

namespace soar {

void GhostController::Start() {
    SpriteRenderer* r = object().renderer();
    if (!r) r = &object().AddSpriteRenderer();
    r->color = Color{1, 1, 1, alpha};
    r->enabled = false;
    // A path handed over before the start (a test's) stays; otherwise the day's best, if it was flown here.
    const GameController* game = GameController::instance;
    if (path.poses.empty() && !Launch::instance.replay && game && !game->dailyFlightDate.empty())
        if (auto best = RunArchive::LoadGhost(Runtime::Get().preferences(), game->dailyFlightDate))
            path = std::move(*best);
}

void GhostController::FixedUpdate() {
    if (!player || path.poses.empty()) return;
    // Any state but waiting counts, so the ghost flies on after the player has crashed.
    if (player->getState() != PlayerController::PlayerState::WaitingForStart) ++index_;
}

void GhostController::Update() {
    SpriteRenderer* r = object().renderer();
    if (!r || !player) return;
    const auto n = static_cast<long>(path.poses.size());
    if (index_ < 0 || index_ >= n) {
        r->enabled = false;
        return;
    }
    const GhostPose& from = path.poses[static_cast<std::size_t>(index_)];
    // At the last pose both ends are the same, so the ghost stands still instead of reading past
    // the path.
    const GhostPose& to = path.poses[static_cast<std::size_t>(std::min(index_ + 1, n - 1))];
    const float a = Runtime::Get().stepFraction();
    // The shorter way round, so that a heading across 0 does not spin the ghost.
    float turn = to.heading - from.heading;
    // From 350 to 10 the plain difference is -340; rounding takes off a whole negative turn and
    // leaves +20.
    turn -= 360.f * std::round(turn / 360.f);
    const float z = player->object().position().z + depthBehind;
    object().setPosition({from.x + (to.x - from.x) * a, from.y + (to.y - from.y) * a, z});
    object().setRotation(from.heading + turn * a);
    object().setLocalScale({1, from.upsideDown ? -1.f : 1.f, 1});
    const auto anim = static_cast<PlayerController::PlayerAnimation>(from.animation);
    const FrameAnimation* frames = player->AnimationOf(anim);
    if (frames && !frames->sprites.empty()) {
        r->sprite = frames->sprites[std::min<std::size_t>(from.frame, frames->sprites.size() - 1)];
        r->color = Color{1, 1, 1, alpha};
        r->enabled = true;
    } else {
        r->enabled = false;
    }
}

}  // namespace soar
