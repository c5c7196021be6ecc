/*
 * Trails the player with a smoothed camera, adds shake kicks and runs the lightning flashes of one
 * level pack. Each fixed step works out the follow movement, applies the current kick, moves the
 * object and then advances the storm. The resulting position is copied to the scene's camera after
 * every move and again on each Update.
 */
#include "player/CameraController.h"

#include <cmath>

#include "core/GameController.h"
#include "core/Layers.h"
#include "core/Palette.h"
#include "objects/CloudColorChanger.h"
#include "platform/Random.h"
#include "platform/Runtime.h"
#include "platform/Scene.h"
#include "player/PlayerController.h"
#include "player/Sfx.h"

namespace soar {

namespace {
constexpr float kDepth = -10;
constexpr float kLead = 0.3f;
// Share of the remaining gap closed per fixed step: a gap of 1 shrinks to 0.75, then 0.5625.
constexpr float kCatchUp = 0.25f;
constexpr int kStormPack = 2;

bool StormPack() { return GameController::instance && GameController::instance->currentPack == kStormPack; }
}  // namespace

void CameraController::Start() {
    speed = {};
    shake.amplitude = 0.02f;
    shake.currentPoint = -1;
    shake.position = {};
    // Multiplied by the amplitude, so the first kick is 0.04 on both axes. The points add up to
    // (-2, -4): a full shake without following shifts the camera by -0.04 and -0.08.
    shake.points = {{2, 2, 0}, {-3, 1, 0}, {-2, -2, 0}, {3, -3, 0}, {-3, 0, 0}, {-1, -1, 0}, {2, -1, 0}};
    lighteningTime = Time::time() + static_cast<float>(Random::Range(3, 6));
    lighteningDuration = 0.12f + Random::Value() * (0.9f - 0.12f);
    frameCount = 0;
    if (StormPack()) audio = &object().AddAudioSource(Runtime::Get().resources().LoadClip("sfx/lightening"));
    PublishPosition();
}

void CameraController::FixedUpdate() {
    Vec3 c = object().position();
    bool following = true;
    if (player) {
        Vec3 p = player->object().position();
        float theta = player->object().rotation() * kDegToRad;
        speed = {(p.x + kLead * std::cos(theta) - c.x) * kCatchUp, (p.y + kLead * std::sin(theta) - c.y) * kCatchUp,
                 (p.z - c.z) * kCatchUp};
        following = player->getState() != PlayerController::PlayerState::Awaking;
    } else {
        speed = {};
    }

    if (shake.currentPoint < 0) {
        shake.position = {};
    } else {
        shake.position = shake.points[static_cast<std::size_t>(shake.currentPoint)] * shake.amplitude;
        // After the last point the index returns to -1, the idle mark, so one shake lasts seven
        // steps.
        if (++shake.currentPoint >= static_cast<int>(shake.points.size())) shake.currentPoint = -1;
    }

    // The kicks are never taken back: while flying the follow absorbs them, after a crash they stay.
    Vec3 n{c.x + shake.position.x, c.y + shake.position.y, shake.position.z + kDepth};
    if (following) {
        n.x += speed.x;
        n.y += speed.y;
    }
    object().setPosition(n);

    UpdateStorm();
    ++frameCount;
    PublishPosition();
}

void CameraController::Update() { PublishPosition(); }

// A call during a running shake is ignored rather than restarting it; the first kick lands in the
// next FixedUpdate.
void CameraController::Shake() {
    if (shake.currentPoint < 0) shake.currentPoint = 0;
}

void CameraController::SetBackground(int bg) {
    if (bg < 0 || bg > 3 || !object().scene()) return;
    object().scene()->camera().backgroundColor = shade::kAll[bg];
}

// Centres on the player at once, without lead or smoothing. A running shake and the storm's timing
// carry on.
void CameraController::Reset() {
    if (!player) return;
    Vec3 p = player->object().position();
    object().setPosition({p.x, p.y, kDepth});
    PublishPosition();
}

// With a start at 5 and a duration of 0.5, nothing happens before 5, shades flicker up to 5.5, and
// the first step after that restores shade 2 and schedules the next burst.
void CameraController::UpdateStorm() {
    if (!StormPack()) return;
    Scene* scene = object().scene();
    float t = Time::time();
    auto paint = [&](int index) {
        SetBackground(index);
        for (Object* cloud : scene->FindObjectsWithTag(Tags::ForegroundCloud))
            if (auto* changer = cloud->GetBehaviour<CloudColorChanger>()) changer->SetColor(index);
    };
    if (t < lighteningTime) return;
    if (t <= lighteningTime + lighteningDuration) {
        // Counts fixed steps, so the shade is redrawn on every second one.
        if (frameCount % 2 == 0) {
            int index = Random::Range(0, 4);
            paint(index);
            if (index == 0) PlaySfx(audio);
        }
        return;
    }
    paint(2);
    lighteningTime = t + static_cast<float>(Random::Range(3, 6));
    lighteningDuration = 0.12f + Random::Value() * (0.9f - 0.12f);
}

void CameraController::PublishPosition() {
    if (Scene* s = object().scene()) s->camera().position = object().position();
}

}  // namespace soar
