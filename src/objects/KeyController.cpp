/*
 * Takes a key through its stages in physics steps: lying still, trailing the bird, flying to the
 * lock, vanishing, and opening the connected tiles on a staggered schedule. SetUpTile prepares the
 * template, Awake makes what a copy needs, and Start finds the player and the tile. FixedUpdate
 * moves between stages with collected and unlocked, which are set here and not cleared, and with
 * the renderer's enabled flag. Pending openings are held as step numbers in openings_ and compared
 * with stepsRun_.
 */
#include "objects/KeyController.h"

#include <algorithm>
#include <cmath>

#include "core/GameController.h"
#include "core/Layers.h"
#include "level/LevelController.h"
#include "level/Tile.h"
#include "objects/GateTileController.h"
#include "objects/TileLookup.h"
#include "platform/Runtime.h"
#include "platform/Scene.h"

namespace soar {

namespace {
bool SfxOn() { return GameController::instance && GameController::instance->sfxEnabled; }
float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
}  // namespace

void KeyController::SetUpTile() {
    Resources& res = Runtime::Get().resources();
    blinkFrames = res.GetSprites("key_blink");
    keyDisapearFrames = res.GetSprites("key_vanish");
    gateShadow = res.GetSprite("gate_shadow");
    semiGateShadow = res.GetSprite("gate_shadow_semi");
    if (!object().renderer()) object().AddSpriteRenderer(blinkFrames.empty() ? nullptr : blinkFrames.front());
    Object& s = object().CreateChild("key_shadow");
    s.AddSpriteRenderer(res.GetSprite("key_shadow"));
    s.SetActive(false);
    keyShadowPrefab = &s;
}

void KeyController::Awake() {
    Resources& res = Runtime::Get().resources();
    keyClip = res.LoadClip("sfx/key");
    gateClip = res.LoadClip("sfx/gate");
    audio = &object().AddAudioSource(keyClip);
    // The shadow's copy waits, hidden as its template is, until the key starts where its chunk lies.
    shadow = nullptr;
    if (Object* prefab = keyShadowPrefab.get(); prefab && object().scene())
        shadow = &object().scene()->Instantiate(*prefab, object().position() + Vec3{0.08f, -0.08f, 0.25f});
    blink.sprites.reserve(blinkFrames.size());
    disapear.sprites.reserve(keyDisapearFrames.size());
    // A tile and, when it has one, its shadow: the most the opening ever waits on.
    if (Tile* t = TileUnder(object())) openings_.list.reserve(2 * t->connection.size());
}

void KeyController::Start() {
    player = LevelController::getPlayer();
    parent = TileUnder(object());
    if (Object* s = shadow.get()) {
        s->setPosition(object().position() + Vec3{0.08f, -0.08f, 0.25f});
        s->SetActive(true);
        if (auto* r = s->renderer()) r->color = GameController::GetShadowColor();
        Runtime::Get().DrawBetweenSteps(*s);
    }
    // Carried and sent to its lock in the step: drawn between steps, as the bird it trails is.
    Runtime::Get().DrawBetweenSteps(object());
    blink.Init(blinkFrames, 12, true);
    disapear.Init(keyDisapearFrames, 12, false);
}

// A disabled renderer marks the key as spent: OpenGates turns it off, FixedUpdate then no longer
// enters the unlocking branch, and the gates open once. A key without a renderer does not open
// them.
bool KeyController::Shown() const { return object().renderer() && object().renderer()->enabled; }

// Speed grows with the distance beyond the rest distance. At 0.48 units the factor is (0.48 -
// 0.16) / 0.16 = 2, so the key moves at 2.6 units per second toward the target; at 0.16 it stops,
// and at 0.08 it backs away at 0.65. A distance near zero has no usable direction and gives no
// velocity.
void KeyController::Follow(Vec2 d, float dist) {
    const Vec2 dir = dist > 0.00001f ? d / dist : Vec2{};
    velocity = (dir * followingVelocity) * ((dist - distanceToPlayerWhileFlying) / distanceToPlayerWhileFlying);
}

void KeyController::Update() {
    SpriteRenderer* r = object().renderer();
    if (r && r->enabled && !unlocked) blink.UpdateAnimation(*r);
}

void KeyController::FixedUpdate() {
    // Counted, and the due openings run, before any early return, so an opening under way finishes
    // even when the player is gone or not flying. OpenGates adds to the list later in the step,
    // after the erasing pass is over.
    ++stepsRun_;
    std::erase_if(openings_.list, [this](const Opening& o) {
        if (stepsRun_ < o.due) return false;
        OpenTile(o.tile);
        HideShadow(o.shadow);
        return true;
    });

    using State = PlayerController::PlayerState;
    SpriteRenderer* r = object().renderer();
    PlayerController* p = player.get();
    if (!p) return;
    // The velocity carries on from the last step, whatever this one decides.
    const Vec2 step = velocity * Time::fixedDeltaTime;
    // A key not yet collected stays put. In the two states that return early below, Follow is not
    // reached, so a collected key coasts on at its last velocity.
    if (collected && (step.x != 0 || step.y != 0)) object().Translate({step.x, step.y, 0});

    const State state = p->getState();
    if (state == State::WaitingForStart) return;
    if (state == State::Awaking) {
        if (!collected) return;
        // Holds only on the first Awaking step after flight, so the vanishing frames restart once
        // and then run to their end.
        if (oldState == State::Flying) {
            disapear.Reset();
            oldState = state;
            if (Object* s = shadow.get(); s && s->renderer()) s->renderer()->enabled = false;
        }
        if (r) {
            if (disapear.IsFinished()) r->enabled = false;
            else disapear.UpdateAnimation(*r);
        }
        return;
    }
    oldState = State::Flying;

    const Vec2 at = object().position().xy();
    const Vec2 bird = p->object().position().xy();
    Tile* lock = lockTile.get();
    Object* lockObject = lock ? lock->tileObject.get() : nullptr;
    if (Shown() && unlocked) {
        const Vec2 d = lockObject ? lockObject->position().xy() - at : Vec2{};
        const float dist = d.Length();
        // Follow slows to nothing at 0.16 units, so the key nears that distance without getting
        // under it; the extra 0.04 lets arrival count from 0.2. If the lock's object is gone, d is
        // zero and the key vanishes where it is.
        if (dist < distanceToPlayerWhileFlying + 0.04f) {
            if (disapear.IsFinished()) OpenGates();
            else if (r) disapear.UpdateAnimation(*r);
        } else {
            // Rewound on each step of the approach, so vanishing begins with its first frame on
            // arrival.
            disapear.Reset();
        }
        Follow(d, dist);
    } else if (collected) {
        if (lockObject && Distance(lockObject->position().xy(), bird) < unlockDistance) unlocked = true;
        const Vec2 d = bird - at;
        Follow(d, d.Length());
    }

    if (!collected && Distance(at, bird) < distanceToPlayerThreshold) {
        collected = true;
        if (audio && keyClip && SfxOn()) {
            audio->clip = keyClip;
            audio->Play();
        }
        // With several connected Lock tiles the last in the list wins; with none, lockTile stays
        // empty and the key is not unlocked.
        if (Tile* t = parent.get())
            for (const Handle<Tile>& c : t->connection)
                if (Tile* tile = c.get(); tile && tile->tileObject && tile->tileObject->tag == Tags::Lock) lockTile = c;
    }
    if (Object* s = shadow.get()) s->setPosition(object().position() + Vec3{0.08f, -0.08f, 1.25f});
}

// Colliders of the tiles still present go off at once, while the visible opening spreads outward
// from the lock, or from the key if the lock is gone.
void KeyController::OpenGates() {
    if (SpriteRenderer* r = object().renderer()) r->enabled = false;
    if (Object* s = shadow.get(); s && s->renderer()) s->renderer()->enabled = false;
    Tile* t = parent.get();
    if (!t) return;
    const Tile* lock = lockTile.get();
    const Object* lockObject = lock ? lock->tileObject.get() : nullptr;
    const Vec2 from = lockObject ? lockObject->position().xy() : object().position().xy();
    auto far = [&](const Handle<Tile>& h) {
        const Tile* tile = h.get();
        const Object* o = tile ? tile->tileObject.get() : nullptr;
        // A tile that is gone sorts last; it still takes its place in the delays.
        return o ? Distance(o->position().xy(), from) : 1e30f;
    };
    // Stable and in place: a sort's buffer would be taken from the heap in flight, and the list is a
    // handful of tiles.
    std::vector<Handle<Tile>>& list = t->connection;
    for (std::size_t i = 1; i < list.size(); ++i)
        for (std::size_t j = i; j > 0 && far(list[j]) < far(list[j - 1]); --j) std::swap(list[j], list[j - 1]);
    // As a routine would, a wait already over runs at once.
    auto wait = [this](Opening o) {
        if (stepsRun_ < o.due) {
            openings_.list.push_back(std::move(o));
            return;
        }
        OpenTile(o.tile);
        HideShadow(o.shadow);
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Handle<Tile>& h = list[i];
        // Rank in the sorted list sets the delay: the nearest tile waits 0.1 s, or 5 steps of 0.02
        // s; the next 0.125 s, or 6.25 steps rounded up to 7; the third 0.15 s, or 8.
        wait({DueStep(0.1f + unlockVelocity * static_cast<float>(i)), h, {}});
        Tile* tile = h.get();
        Object* o = tile ? tile->tileObject.get() : nullptr;
        if (!o) continue;
        SetColliders(*o, false);
        if (Object* s = tile->shadow.get()) {
            if (s->renderer() && semiGateShadow) s->renderer()->sprite = semiGateShadow;
            // Shadows share the same 0.1 s wait whatever their tile's rank.
            wait({DueStep(0.1f), {}, tile->shadow});
        }
    }
    if (audio && gateClip && SfxOn()) {
        audio->clip = gateClip;
        audio->Play();
    }
}

long KeyController::DueStep(float seconds) const {
    // Float noise over a whole count is not one step more: 0.1 s is five steps of 0.02 s, not six.
    const double steps = std::ceil(static_cast<double>(seconds) / Time::fixedDeltaTime - 1e-3);
    return stepsRun_ + std::max(0L, static_cast<long>(steps));
}

// A gate plays its frames and then hides itself, so it must stay active; a tile without that
// behaviour is deactivated on the spot.
void KeyController::OpenTile(const Handle<Tile>& tile) {
    Tile* t = tile.get();
    Object* o = t ? t->tileObject.get() : nullptr;
    if (!o) return;
    SetColliders(*o, false);
    if (auto* gate = o->GetBehaviour<GateTileController>()) gate->Trigger();
    else o->SetActive(false);
}

void KeyController::HideShadow(const Handle<Object>& obj) {
    if (Object* o = obj.get(); o && o->renderer()) o->renderer()->enabled = false;
}

// The handle is taken by value so that it lives in the coroutine's frame across the wait. The due
// step is fixed before suspending.
Routine KeyController::Unlock(float waitTime, Handle<Tile> tile) {
    const long due = DueStep(waitTime);
    auto over = [this, due] { return stepsRun_ >= due; };
    co_await WaitUntil(over);
    OpenTile(tile);
}

Routine KeyController::HideGateShadow(float waitTime, Handle<Object> obj) {
    const long due = DueStep(waitTime);
    auto over = [this, due] { return stepsRun_ >= due; };
    co_await WaitUntil(over);
    HideShadow(obj);
}

}  // namespace soar
