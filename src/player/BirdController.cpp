#include "player/BirdController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/Birds.h"
#include "core/GameController.h"
#include "level/LevelController.h"
#include "platform/Random.h"
#include "platform/Runtime.h"
#include "platform/Scene.h"
#include "player/PlayerController.h"
#include "player/Sfx.h"
#include "services/GameServices.h"

namespace soar {

namespace {
constexpr float kRoostDepth = 1.8f;
constexpr Vec3 kShadowOffset{0.08f, -0.08f, 0.25f};
constexpr float kLeftBehind = 3;
// Made once: a dove wakes in flight, where the text of a report should not be built anew.
const std::string kInARow10 = "achievement_getting_your_doves_in_a_row_10";
const std::string kInARow50 = "achievement_getting_your_doves_in_a_row_50";

std::string SelectedBird() {
    return GameController::instance ? GameController::instance->GetSelectedBird() : Birds::kDefault.name;
}

LevelController* LevelOf(const PlayerController* player) {
    return player && player->level ? player->level : LevelController::instance;
}
}  // namespace

std::string BirdController::ChirpClipPath(const std::string& bird) {
    // The pool falls back to the plain dove for a name outside the roster, so the call follows it.
    return Birds::FindOrDefault(bird).chirp;
}

void BirdController::Awake() {
    if (!shadowPrefab)
        if (Object* s = object().FindChild("shadow")) shadowPrefab = s;
    // A follower starts when it is first shown, in flight: the room its frames need is taken here, at
    // the level's start.
    for (auto [animation, frames] : {std::pair{&idle, &idleAnimSprites}, std::pair{&flying, &flyingAnimSprites},
                                     std::pair{&idleShadow, &idleShadowAnimSprites},
                                     std::pair{&flyingShadow, &flyingShadowAnimSprites}})
        animation->sprites.reserve(frames->size());
    // Its shadow's copy too; taken from the pool at Start, it joins the scene then, as a new one would.
    if (shadowPrefab && object().scene()) object().scene()->WarmPool(*shadowPrefab, 1);
    // And its sound source, with the call loaded; Start takes the call of the bird chosen by then.
    audio = &object().AddAudioSource(Runtime::Get().resources().LoadClip(ChirpClipPath(SelectedBird())));
}

void BirdController::Start() {
    player = LevelController::getPlayer();
    {
        // Seeded by where the dove roosts, so the same roost looks the same in a replay.
        // The floats' bits by memcpy: the browser build's library has no std::bit_cast.
        const Vec3 at = object().position();
        std::uint32_t x = 0, y = 0;
        std::memcpy(&x, &at.x, sizeof x);
        std::memcpy(&y, &at.y, sizeof y);
        looks.Seed((std::uint64_t{x} << 32) ^ y);
    }
    idle.Init(idleAnimSprites, 12, true);
    idle.offset = looks.Value() * 10;
    flying.Init(flyingAnimSprites, 12, true);
    flying.offset = looks.Value() * 10;
    idleShadow.Init(idleShadowAnimSprites, 12, true);
    flyingShadow.Init(flyingShadowAnimSprites, 12, true);

    spriteRenderer = object().renderer();
    Vec3 p = object().position();
    startPosition = {p.x + offset.x, p.y + offset.y, kRoostDepth};
    object().setPosition(startPosition);
    if (looks.Value() > 0.5f && forcedFlip == 0) {
        Vec3 s = object().localScale();
        object().setLocalScale({-1, s.y, s.z});
    }
    if (auto* c = object().collider()) c->setEnabled(false);

    if (shadowPrefab) {
        shadow = object().scene()->InstantiatePooled(*shadowPrefab, startPosition + Vec3{0.4f, 0.4f, 0});
        shadow->SetActive(true);
        shadowSpriteRenderer = shadow->renderer();
        if (shadowSpriteRenderer) shadowSpriteRenderer->color = GameController::GetShadowColor();
    }
    audio->clip = Runtime::Get().resources().LoadClip(ChirpClipPath(SelectedBird()));
}

void BirdController::OnDestroy() {
    if (shadow && shadow->scene()) shadow->scene()->Destroy(*shadow);
}

void BirdController::Update() {
    if (Time::timeScale() == 0 || !player) return;
    if (currentState == State::Idle) {
        if (spriteRenderer) idle.UpdateAnimation(*spriteRenderer);
        if (shadowSpriteRenderer) idleShadow.Animate(*shadowSpriteRenderer, idle.index);
    } else {
        if (spriteRenderer) flying.UpdateAnimation(*spriteRenderer);
        if (shadowSpriteRenderer) flyingShadow.Animate(*shadowSpriteRenderer, flying.index);
    }
    if (shadow) {
        shadow->setPosition(object().position() + kShadowOffset);
        shadow->setLocalScale(object().localScale());
    }
}

void BirdController::FixedUpdate() {
    if (!player) return;
    Vec3 P = player->object().position();
    Vec3 D = object().position();

    if (D.x < P.x - kLeftBehind) {
        if (audio) audio->volume = 0;
        object().SetActive(false);
        if (shadow) shadow->SetActive(false);
        if (currentState == State::Idle)
            if (LevelController* level = LevelOf(player)) level->dovesCountInARow = 0;
        return;
    }

    Vec2 toPlayer = P.xy() - D.xy();
    float distance = toPlayer.Length();
    if (currentState == State::Idle) {
        if (distance < distanceToPlayerThreshold) Wake();
    } else if (distance >= 0.5f * distanceToPlayerThreshold) {
        // Close in, the dove coasts on what it has.
        Chase(toPlayer);
    }
}

void BirdController::Wake() {
    currentState = State::Flying;
    if (auto* c = object().collider()) c->setEnabled(true);
    Chirp();
    // Woken by a bird that has already crashed, it flees and earns nothing.
    if (player->getState() == PlayerController::PlayerState::Awaking) return;
    LevelController::DoveCollected();
    if (LevelController* level = LevelOf(player)) {
        int run = ++level->dovesCountInARow;
        if (run == 10) GameServices::ReportAchievement(kInARow10);
        if (run == 50) GameServices::ReportAchievement(kInARow50);
    }
}

void BirdController::Chase(Vec2 toPlayer) {
    Rigidbody2D* body = object().body();
    if (!body) return;
    float t = Time::time();
    Vec2 v = body->velocity();
    if ((std::abs(toPlayer.x) > 0.3f || std::abs(v.x) > 0.2f) && t - lastFlip > birdFlipTimeDealy) {
        // The sprite faces left at x scale 1.
        object().setLocalScale({v.x > 0 ? -1.f : 1.f, 1, 1});
        lastFlip = t;
    }
    Vec2 d = toPlayer.Normalized();
    float r1 = Random::Value(), r2 = Random::Value();
    // The chase was tuned at one pull and one drag per 1/60 s frame: per step the drag compounds over
    // 1.2 of those frames and the pull grows to keep the speed it settles at.
    constexpr float kFramesPerStep = Time::fixedDeltaTime * 60;
    const float stepDrag = std::pow(drag, kFramesPerStep);
    const float pull = drag < 1 ? followAcceleration * (1 - stepDrag) / (1 - drag) : followAcceleration;
    v = v * stepDrag;
    drag = std::max(0.f, drag - 0.004f * Time::fixedDeltaTime);
    Vec2 a{(d.x + (0.5f - r1) * birdRandomnessFactor) * pull, (d.y + (0.5f - r2) * birdRandomnessFactor) * pull};
    v = player->getState() == PlayerController::PlayerState::Awaking ? v - a : v + a;
    body->setVelocity(v);
}

void BirdController::Chirp() {
    if (!audio) return;
    // Only a bird of the roster chirps at its own volume; a stand-in dove calls at full volume.
    const BirdInfo* bird = Birds::Find(SelectedBird());
    audio->volume = bird ? bird->chirpVolume : 1.f;
    audio->pitch = 1 + (0.5f - Random::Value()) * 0.5f;
    PlaySfx(audio);
}

void BirdController::Reset() {
    if (auto* c = object().collider()) c->setEnabled(false);
    currentState = State::Idle;
    object().setPosition(startPosition);
    if (auto* body = object().body()) body->setVelocity({0, 0});
    drag = 0.9f;
    if (shadow) shadow->SetActive(true);
    float sx = forcedFlip != 0 ? static_cast<float>(forcedFlip) : (looks.Value() > 0.5f ? -1.f : 1.f);
    object().setLocalScale({sx, 1, 1});
}

}  // namespace soar
