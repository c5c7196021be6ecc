#include "objects/SquashBlockController.h"

#include <algorithm>
#include <cmath>

#include "core/GameController.h"
#include "level/LevelController.h"
#include "level/Tile.h"
#include "objects/TileLookup.h"
#include "platform/Runtime.h"
#include "platform/Scene.h"
#include "player/CameraController.h"

namespace soar {

namespace {
bool SfxOn() { return GameController::instance && GameController::instance->sfxEnabled; }
void Play(AudioSource* audio, const AudioClip* clip) {
    if (!audio) return;
    audio->clip = clip;
    if (clip && SfxOn()) audio->Play();
}
}  // namespace

float DistanceFromSegment(Vec2 p, const Path::Segment& s) {
    const Vec2 ab = s.b - s.a;
    const float len2 = ab.SqrLength();
    const float u = len2 > 0 ? std::clamp(((p - s.a).x * ab.x + (p - s.a).y * ab.y) / len2, 0.f, 1.f) : 0.f;
    return (s.a + ab * u - p).Length();
}

namespace {
// The slide once ran a fixed distance per 1/60 s frame; it now runs per step at the same speed per
// second, and the slam still snaps from within one and a half of those old frame moves.
constexpr float kSnapDistance = 0.045f;
// The tremble once added 0.02 × sin per 1/60 s frame: the same sway per second.
constexpr float kTrembleRate = 0.02f * 60;
}  // namespace

void SquashBlockController::SetUpTile() {
    Object& s = object().CreateChild("squash_shadow");
    s.AddSpriteRenderer(Runtime::Get().resources().GetSprite("squash_block_shadow"));
    s.SetActive(false);
    shadowPrefab = &s;
}

void SquashBlockController::Awake() {
    Resources& res = Runtime::Get().resources();
    squash = res.LoadClip("sfx/squash");
    presquash = res.LoadClip("sfx/presquash");
    audio = &object().AddAudioSource(presquash);
    // The shadow's copy waits, hidden as its template is, until the block starts where its chunk lies.
    shadow = nullptr;
    if (Object* prefab = shadowPrefab.get(); prefab && object().scene())
        shadow = &object().scene()->Instantiate(*prefab, object().position() + Vec3{0.08f, -0.08f, 2.25f});
}

void SquashBlockController::Start() {
    player = LevelController::getPlayer();
    parent = TileUnder(object());
    if (Tile* t = parent.get(); t && t->path) t->path->speed = 0;
    if (Object* s = shadow.get()) {
        s->setPosition(object().position() + Vec3{0.08f, -0.08f, 2.25f});
        s->SetActive(true);
        if (auto* r = s->renderer()) r->color = GameController::GetShadowColor();
        Runtime::Get().DrawBetweenSteps(*s);
    }
}

void SquashBlockController::FixedUpdate() {
    Tile* t = parent.get();
    Object* block = t ? t->tileObject.get() : nullptr;
    if (t && t->path && block) {
        const float now = Time::time();
        // The track is in the chunk's cells; the block sits at a track point plus its template's offset.
        const Vec2 shift = t->offset.xy();
        Path::Segment seg = t->path->getSegment(0);
        seg.a = seg.a + shift;
        seg.b = seg.b + shift;
        PlayerController* p = player.get();
        if (p && !triggered &&
            DistanceFromSegment(ToParentFrame(*block, p->object().position().xy()), seg) < triggerDistance) {
            triggered = true;
            fallTime = now;
            Play(audio, presquash);
        }
        const Vec2 to = reversed ? seg.a : seg.b;
        if (triggered && now - fallTime < fallDelay) {
            block->setLocalPosition(block->localPosition() +
                                  Vec3{std::sin((now - fallTime) * 83) * kTrembleRate * Time::fixedDeltaTime, 0, 0});
        } else if (triggered) {
            const Vec2 v = to - block->localPosition().xy();
            const float dist = v.Length();
            if (dist < kSnapDistance) {
                MoveTo(*block, to);
                if (!goingBack) {
                    if (CameraController* c = LevelController::getCamera()) c->Shake();
                    triggered = false;
                    reversed = !reversed;
                    Play(audio, squash);
                }
            } else {
                const Vec2 dir = dist > 0.00001f ? v / dist : Vec2{};
                MoveTo(*block, block->localPosition().xy() + dir * (speed * Time::fixedDeltaTime));
            }
        }
    }
    // Placed where the block moves, in the step, so it is drawn blended with it.
    if (Object* s = shadow.get()) s->setPosition(object().position() + Vec3{0.08f, -0.08f, 2.25f});
}

}  // namespace soar
