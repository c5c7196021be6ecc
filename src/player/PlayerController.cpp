/*
 * Runs the bird through waiting on the pad, flying and falling after a crash. A physics step first
 * reads the touches, then runs the update of the current state; the flying one picks the input,
 * starts rolls, emits particles, advances the animation and last sets velocity and heading.
 * Collision and trigger callbacks work between those steps: they change the boost and air flow
 * that the next flying step reads, or end the flight through AwakePlayer. Start must come before
 * the first step, since it sets up the animations, sounds and particle pools, and Reset brings the
 * bird back to the pad.
 */
#include "player/PlayerController.h"

#include <algorithm>
#include <cmath>

#include "core/Layers.h"
#include "level/LevelController.h"
#include "platform/Physics.h"
#include "platform/Random.h"
#include "platform/Runtime.h"
#include "player/CameraController.h"
#include "player/FlightRules.h"
#include "player/Sfx.h"
#include "player/ShadowController.h"
#include "player/SmackController.h"
#include "screens/EndingController.h"
#include "screens/PauseController.h"
#include "screens/TransitionController.h"

namespace soar {

namespace {
// How often each effect is made (physics steps) and how long a copy lives (seconds).
constexpr int kWaitingSleepEvery = 35, kFlightSleepEvery = 5, kTrailEvery = 3;
constexpr float kSleepLife = 0.8f, kTrailLife = 1.2f, kSparkLife = 0.2f;

// Copies of an effect alive at once at most, with room for a frame's two steps before its removals.
constexpr std::size_t MostAlive(float lifetime, int everySteps) {
    // Emissions within one lifetime, rounded down, plus two. At a step of 0.02 s, a copy living
    // 0.8 s and made every 35 steps gives 0.8 / 0.7, so 1, and 3 with the margin.
    return static_cast<std::size_t>(lifetime / (everySteps * Time::fixedDeltaTime)) + 2;
}
}  // namespace

void PlayerController::setStartPosition(Vec2 p) {
    startPosition = p;
    object().setPosition({p.x, p.y, 0});
}

void PlayerController::SetStartAngle(int angle) {
    startAngle = static_cast<float>(angle);
    // The angle is added to the present rotation, so calls add up until the next waiting step sets
    // the heading outright.
    object().setRotation(object().rotation() + static_cast<float>(angle));
}

float PlayerController::heading() const { return object().rotation(); }

void PlayerController::setHeading(float degrees) { object().setRotation(degrees); }

bool PlayerController::TransitionIdle() const {
    // Without a level or a transition there is no cover to wait for, so this counts as idle.
    return !level || !level->transition || level->transition->state == TransitionController::State::None;
}

void PlayerController::Start() {
    if (auto* body = object().body()) {
        body->setVelocity({0, 0});
        body->setGravityScale(FlightRules::kWaitingGravityScale);
    }
    sleeping.Init(sleepingAnimSprites, 12, true);
    takingOff.Init(takingOffAnimSprites, 16, false);
    flying.Init(flyingAnimSprites, 12, false);
    gliding.Init(glidingAnimSprites, 12, false);
    twisting.Init(twistingAnimSprites, 24, false);
    twistingLeft.Init(twistingLeftAnimSprites, 32, false);
    dead.Init(deadAnimSprites, 12, true);
    sidewayTransition.Init(sidewayTransitionAnimSprites, 12, false);

    spriteRenderer = object().renderer();
    if (!spriteRenderer) spriteRenderer = &object().AddSpriteRenderer();
    // The pad draws the sleeper from the first frame on, before any physics step has run.
    if (state == PlayerState::WaitingForStart) spriteRenderer->enabled = false;
    auto& res = Runtime::Get().resources();
    audio = &object().AddAudioSource();
    hitAudioClip = res.LoadClip("sfx/hit");
    twistAudioClip = res.LoadClip("sfx/twist");
    boostAudioClip = res.LoadClip("sfx/boost2");
    boostLoopAudioClip = res.LoadClip("sfx/boost_loop");

    // The player must already belong to a scene here, because the sounds' objects and the pools
    // are made in it.
    Scene& scene = *object().scene();
    // The player's own source switches its clip between twist and hit; boost and filling get
    // sources of their own, so a twist does not take their clip away.
    boostAudioObject = &scene.CreateObject("BoostAudio");
    boostAudio = &boostAudioObject->AddAudioSource(res.LoadClip("sfx/boost2"));
    fillingAudioObject = &scene.CreateObject("FillingAudio");
    fillingtAudio = &fillingAudioObject->AddAudioSource(res.LoadClip("sfx/filling"));
    fillingtAudio->volume = 0.45f;

    // The effects' copies are made here, so that no frame of the flight allocates one. A spark needs a
    // boost picked up below a burst of 1, and the burst stays above 1 longer than a spark lives.
    for (auto [tmpl, count] : {std::pair{movingSleepParticle, MostAlive(kSleepLife, kWaitingSleepEvery)},
                               std::pair{sleepParticle, MostAlive(kSleepLife, kFlightSleepEvery)},
                               std::pair{trailParticle, MostAlive(kTrailLife, kTrailEvery)},
                               std::pair{sparkParticle, std::size_t{2}}})
        if (tmpl) scene.WarmPool(*tmpl, count);

    // Negative means the flight clock is not running; take-off sets it, and UpdatePhysics does so
    // if it is still negative.
    levelStartedTime = -1;
    flyingVelocity = FlightRules::kFlyingVelocity * velocityFactor;
    rotationgVelocity = FlightRules::kRotationVelocity * velocityFactor;
}

void PlayerController::FixedUpdate() {
    UpdateControls();
    // The state is read once, so the step that takes off does no flying; UpdateFlying first runs
    // on the next step.
    switch (state) {
        case PlayerState::WaitingForStart: UpdateWaitingForStart(); break;
        case PlayerState::Flying: UpdateFlying(); break;
        case PlayerState::Awaking: UpdateAwaking(); break;
    }
}

// Rebuilds the touch flags from nothing on each step. A finger that has lifted or been cancelled
// sets no flag, so its side is released unless another finger holds it, and both sides can be held
// at once.
void PlayerController::UpdateControls() {
    leftPressed = leftDown = rightPressed = rightDown = false;
    int half = Screen::width() / 2;
    for (const Touch& t : Runtime::Get().input().touches()) {
        // The middle belongs to the right half: on a screen 1080 wide, x 539 steers left and x 540
        // steers right.
        bool left = t.position.x < static_cast<float>(half);
        bool& pressed = left ? leftPressed : rightPressed;
        bool& down = left ? leftDown : rightDown;
        switch (t.phase) {
            case TouchPhase::Began: pressed = down = true; break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary: pressed = true; break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled: break;
        }
    }
}

void PlayerController::UpdateWaitingForStart() {
    if (currentAnimation == PlayerAnimation::Sleeping) {
        if (spriteRenderer) {
            sleeping.UpdateAnimation(*spriteRenderer);
            // The pad draws the sleeper; our own sprite waits for the take-off.
            spriteRenderer->enabled = false;
        }
        const Input& in = Runtime::Get().input();
        bool wantsOff = in.GetKey(Key::Left) || in.GetKey(Key::Right) || leftPressed || rightPressed;
        // Touches that hit the pause cog, or come while the level's cover is still moving, must
        // not start the flight.
        bool allowed = TransitionIdle() && !(pause && pause->isFingerOnCog());
        // A replay takes off at the step its run did: the cover and the cog already held that run back.
        if (replayInput) {
            wantsOff = *replayInput != InputState::None;
            allowed = true;
        }
        // A level that could not be built shows why; there is nothing to fly into.
        bool levelBuilt = !level || level->loadError.empty();
        if (wantsOff && allowed && levelBuilt) {
            currentAnimation = PlayerAnimation::TakingOff;
            takingOff.Reset();
            levelStartedTime = Time::time();
            state = PlayerState::Flying;
            // The angle comes from an int, so comparing the float for equality is exact.
            if (startAngle == 90 || startAngle == -90) {
                currentAnimation = PlayerAnimation::SidewayTransition;
                sidewayTransition.Reset();
                // The animation is advanced here as well, so that the renderer has left the
                // sleeping frames by the time it is enabled below.
                UpdateAnimations();
                object().Translate({startAngle == 90 ? 0.12f : -0.12f, 0, 0});
            } else {
                takingOff.Reset();
                UpdateAnimations();
            }
            // On the pad the gravity scale is 0, so the bird could hang there without falling;
            // from here on gravity pulls at it.
            if (auto* body = object().body()) body->setGravityScale(FlightRules::kFlightGravityScale);
            if (spriteRenderer) spriteRenderer->enabled = true;
        }
    }
    // A start angle of 90 gives heading 0, 0 gives 90 and -90 gives 180. This also runs on the
    // take-off step, so the first flying step starts from this heading.
    setHeading(90 - startAngle);
    // The counter starts at 0, so the first waiting step emits at once. The random part spreads
    // the copies by up to 0.04 to either side.
    if (frameCount % kWaitingSleepEvery == 0) {
        float r = Random::Value();
        Vec3 at;
        if (startAngle == 90) at = {0.15f + (0.5f - r) * 0.08f, 0.05f, 0};
        else if (startAngle == -90) at = {(0.5f - r) * 0.08f - 0.35f, 0.05f, 0};
        else at = {(0.5f - r) * 0.08f, 0.09f, 0};
        Emit(movingSleepParticle, at, kSleepLife);
    }
    ++frameCount;
}

void PlayerController::UpdateFlying() {
    const Input& in = Runtime::Get().input();
    currentInputState = InputState::None;
    // The later tests win: right beats left when both are held, and a replayed input beats both.
    if (in.GetKey(Key::Left) || leftPressed) currentInputState = InputState::Left;
    if (in.GetKey(Key::Right) || rightPressed) currentInputState = InputState::Right;
    if (replayInput) currentInputState = *replayInput;

    // This memory also follows None, so pressing the same side again after a release sounds again.
    // The roll below remembers the last side steered and does not count that as a change.
    if (currentInputState != oldInputStateForSound && currentInputState != InputState::None && audio) {
        audio->clip = twistAudioClip;
        // Varies the pitch between 0.9 and 1.1, so that repeated twists do not sound alike.
        audio->pitch = 1 + (0.5f - Random::Value()) * 0.2f;
        PlaySfx(audio);
    }
    oldInputStateForSound = currentInputState;

    if (currentInputState != InputState::None) {
        if (currentInputState != oldInputState) {
            StartTwist(currentInputState == InputState::Left);
            oldInputState = currentInputState;
        }
        float vx = object().body() ? object().body()->velocity().x : 0;
        // The change of side above is noted even when StartTwist refuses the roll. This test
        // repeats on each steered step, so a bird that faces against its flight still rolls once a
        // twist is allowed.
        if (FlightRules::FacesWrongWay(vx, upsideDown)) StartTwist(currentInputState == InputState::Left);
    }

    float phi = object().rotation();
    float sy = object().localScale().y < 0 ? -1.f : 1.f;
    // A boost of 1.5 damped by 0.98 a step is above 1 for 21 steps, which makes seven trail
    // copies.
    if (boostVelocity > 1 && frameCount % kTrailEvery == 0) {
        float r1 = Random::Value(), r2 = Random::Value();
        // Half a turn from the heading, so the trail starts behind the bird: at heading 0 it lies
        // 0.12 to the left.
        float beta = (phi + 180 * sy) * kDegToRad;
        Emit(trailParticle,
             {(0.5f - r1) * 0.1f + 0.12f * std::cos(beta), (0.5f - r2) * 0.1f + 0.12f * std::sin(beta), 1}, kTrailLife);
    }
    if (frameCount % kFlightSleepEvery == 0) {
        float r1 = Random::Value(), r2 = Random::Value();
        // The 30 degrees change sign with the flipped sprite, so the spot stays on the same side
        // of the drawn bird. Upright at heading 0 it is 0.085 above the centre; flipped at heading
        // 180 it is again 0.085 above.
        float alpha = (phi + 30 * sy) * kDegToRad;
        Emit(sleepParticle,
             {(0.5f - r1) * 0.1f + 0.17f * std::cos(alpha), (0.5f - r2) * 0.1f + 0.17f * std::sin(alpha), 0}, kSleepLife);
    }
    UpdateAnimations();
    UpdatePhysics();
    ++frameCount;
}

void PlayerController::MoveLeft() { setHeading(heading() + rotationgVelocity); }

void PlayerController::MoveRight() { setHeading(heading() - rotationgVelocity); }

// Moves the bird by its heading: ramp, turn, velocity, then the sink for the next step.
// FlightModel::Step repeats this arithmetic for the look-ahead, so both must change together.
void PlayerController::UpdatePhysics() {
    float t = Time::time();
    if (levelStartedTime < 0) levelStartedTime = t;
    if (t - levelStartedTime < FlightRules::kRampSeconds)
        velocityFactor = FlightRules::RampFactor(t - levelStartedTime);
    flyingVelocity = FlightRules::kFlyingVelocity * velocityFactor;
    rotationgVelocity = FlightRules::kRotationVelocity * velocityFactor;

    if (currentInputState == InputState::Left) MoveLeft();
    else if (currentInputState == InputState::Right) MoveRight();

    // Turning may leave the range, as from 1 to -2; the sink compares against fixed angles and
    // needs 358 there.
    float h = FlightRules::Wrap(heading());
    setHeading(h);
    float s = flyingVelocity + boostVelocity;
    // The velocity is written afresh from the heading, so gravity's pull from earlier steps does
    // not build up during flight.
    if (auto* body = object().body()) body->setVelocity(FromAngle(h, s));
    boostVelocity *= boostDamping;

    // While the player steers, the air flow's count stands still, so its pull is kept for the
    // steps after release.
    if (currentInputState != InputState::None) return;

    // Sink toward straight down, or toward the air flow just crossed.
    setHeading(FlightRules::Sink(h, airFlowAngle, rotationgVelocity));

    // An entry sets the count to 6, so the sixth step without input still follows the flow and the
    // seventh sinks toward 270 again.
    if (airFlowCount > 0 && --airFlowCount == 0) airFlowAngle = FlightRules::kSinkAngle;
}

void PlayerController::UpdateAnimations() {
    // A flip left by a finished twist is applied in the same call that draws the next animation's
    // frame, so the two change together.
    if (shouldFlip) {
        Vec3 s = object().localScale();
        object().setLocalScale({1, -s.y, 1});
        shouldFlip = false;
    }
    if (!spriteRenderer) return;
    switch (currentAnimation) {
        case PlayerAnimation::TakingOff:
        case PlayerAnimation::SidewayTransition:
        case PlayerAnimation::Flying:
        case PlayerAnimation::Gliding:
        case PlayerAnimation::TwistingLeft: {
            FrameAnimation& a = *AnimationOf(currentAnimation);
            a.UpdateAnimation(*spriteRenderer);
            // A full twist ends here as well: it comes back to the side it started from, so
            // nothing is flipped.
            if (a.IsFinished()) InitNextAnimation();
            break;
        }
        case PlayerAnimation::Twisting:
            twisting.UpdateAnimation(*spriteRenderer);
            if (twisting.IsFinished()) {
                InitNextAnimation();
                // The shadow turns over now; our own sprite follows at the next update.
                if (shadow) {
                    Object& so = shadow->object();
                    so.setLocalScale({1, -so.localScale().y, 1});
                }
                shouldFlip = true;
                upsideDown = !upsideDown;
            }
            break;
        case PlayerAnimation::Sleeping:
        // These two are advanced by the waiting and the falling updates instead.
        case PlayerAnimation::Dead: break;
    }
}

void PlayerController::InitNextAnimation() {
    // Both are rewound before the choice, so whichever is drawn starts from its beginning.
    flying.Reset();
    gliding.Reset();
    currentAnimation = Random::Value() > 0.5f ? PlayerAnimation::Gliding : PlayerAnimation::Flying;
}

void PlayerController::StartTwist(bool /*left*/) {
    if (currentAnimation == PlayerAnimation::Twisting || currentAnimation == PlayerAnimation::TwistingLeft) return;
    // StartFullTwist is what sets the time compared here, so the delay holds back a roll that
    // follows a full twist, not one that follows another roll.
    if (Time::time() - lastTwistTime > twistDelay) {
        twisting.Reset();
        twistingLeft.Reset();
        currentAnimation = PlayerAnimation::Twisting;
    }
}

// Unlike StartTwist this has no delay to wait for and plays its own sound, but it also leaves a
// running twist alone.
void PlayerController::StartFullTwist() {
    if (currentAnimation == PlayerAnimation::Twisting || currentAnimation == PlayerAnimation::TwistingLeft) return;
    twisting.Reset();
    twistingLeft.Reset();
    currentAnimation = PlayerAnimation::TwistingLeft;
    if (audio) {
        audio->clip = twistAudioClip;
        PlaySfx(audio);
    }
    lastTwistTime = Time::time();
}

void PlayerController::UpdateAwaking() {
    if (spriteRenderer) dead.UpdateAnimation(*spriteRenderer);
    // The equality holds for one step as the count passes it, so the ending is shown once while
    // the bird goes on falling.
    if (++awakingTime == kAwakingSteps && level && level->endingController) level->endingController->ShowEnding();
}

void PlayerController::AwakePlayer() {
    // The state changes first: the crash handlers test for Flying, so a second contact cannot end
    // the same flight again.
    state = PlayerState::Awaking;
    currentAnimation = PlayerAnimation::Dead;
    if (level && level->camera) level->camera->Shake();
    // Twice the pull of flight. The velocity is left as it is, so the fall starts from whatever
    // the impact gave the bird.
    if (auto* body = object().body()) body->setGravityScale(FlightRules::kAwakeGravityScale);
    // The bird's own body stays solid against rock alone, so it falls to the floor and rests
    // there instead of dropping through it; the other colliders go, and no trigger is entered again.
    Object& self = object();
    Runtime& rt = Runtime::Get();
    for (int l = 0; l < Layers::kCount; ++l) rt.IgnoreLayerCollision(Layers::Fallen, l, l != Layers::Solid);
    for (Object* o : colliders) {
        if (!o) continue;
        if (o == &self && self.body()) {
            self.layer = Layers::Fallen;
            if (Scene* scene = self.scene()) scene->physics().Refilter(Layers::Fallen, Layers::Fallen);
            for (auto& c : o->colliders())
                if (c->isTrigger) c->setEnabled(false);
            // Skips the disabling below; the bird's solid colliders are what lets it rest on the
            // rock.
            continue;
        }
        for (auto& c : o->colliders()) c->setEnabled(false);
    }
    if (audio) {
        audio->clip = hitAudioClip;
        PlaySfx(audio);
    }
}

void PlayerController::OnCollisionEnter2D(const Collision2D& collision) {
    // Contacts count as a crash only in flight and with the cover gone, so touching the pad or the
    // ground after the fall starts nothing.
    if (state != PlayerState::Flying || !TransitionIdle()) return;
    if (smack) {
        // A collision reported without contact points puts the effect at the bird's centre.
        Vec2 p = collision.contacts.empty() ? object().position().xy() : collision.contacts.front().point;
        smack->PlayEffect({p.x, p.y, 0});
    }
    AwakePlayer();
}

void PlayerController::OnTriggerEnter2D(Collider2D& other) {
    const std::string& tag = other.object().tag;
    if (tag == Tags::Finish) {
        if (level) level->Finish();
    } else if (const FlightRules::AirFlow* flow = FlightRules::AirFlowOf(tag)) {
        airFlowAngle = flow->angle;
        // Entering another flow replaces the angle and starts the six steps over.
        airFlowCount = FlightRules::kAirFlowSteps;
    } else if (tag == Tags::Boost) {
        // A pick-up during a strong boost renews it silently. From 1.5 it takes 21 damped steps to
        // fall to about 0.98, after which the spark and sound return.
        if (boostVelocity < FlightRules::kBoostSparkBelow) {
            float phi = object().rotation();
            Emit(sparkParticle, {0.05f * std::cos(phi * kDegToRad), 0.05f * std::sin(phi * kDegToRad), -1}, kSparkLife, phi);
            if (boostAudio) {
                boostAudio->clip = boostAudioClip;
                boostAudio->pitch = 1;
                boostAudio->loop = false;
                PlaySfx(boostAudio);
            }
        }
        // Set and not added, so boosts taken in a row never go beyond 1.5.
        boostVelocity = FlightRules::kBoostStart;
    } else if (FlightRules::IsCrashTrigger(tag)) {
        if (state != PlayerState::Flying || !TransitionIdle()) return;
        if (smack) smack->PlayEffect(object().position());
        if (auto* body = object().body()) {
            // A trigger gives no bounce of its own, so one is made: the speed is kept and pointed
            // away from the block's centre. With the block straight to the right, a speed of 1.5
            // becomes (-1.5, 0).
            Vec2 d = (other.object().position().xy() - object().position().xy()).Normalized();
            body->setVelocity(-d * body->velocity().Length());
        }
        AwakePlayer();
    }
}

void PlayerController::Emit(Object* particleTemplate, Vec3 offset, float lifetime, float rotation) {
    Scene* scene = object().scene();
    if (!particleTemplate || !scene) return;
    // The offset is in world axes and does not turn with the bird, which is why the callers work
    // out the angle themselves. Recycle hands the copy back after its lifetime.
    Object& copy = scene->InstantiatePooled(*particleTemplate, object().position() + offset, rotation);
    scene->Recycle(copy, lifetime);
}

void PlayerController::PlayFillingTileSound() { PlaySfx(fillingtAudio); }

FrameAnimation* PlayerController::AnimationOf(PlayerAnimation a) {
    // The lookup is written once, in the const overload. Casting const away is valid because this
    // object is not const here.
    return const_cast<FrameAnimation*>(static_cast<const PlayerController*>(this)->AnimationOf(a));
}

const FrameAnimation* PlayerController::AnimationOf(PlayerAnimation a) const {
    switch (a) {
        case PlayerAnimation::Sleeping: return &sleeping;
        case PlayerAnimation::TakingOff: return &takingOff;
        case PlayerAnimation::SidewayTransition: return &sidewayTransition;
        case PlayerAnimation::Flying: return &flying;
        case PlayerAnimation::Gliding: return &gliding;
        case PlayerAnimation::Twisting: return &twisting;
        case PlayerAnimation::TwistingLeft: return &twistingLeft;
        case PlayerAnimation::Dead: return &dead;
    }
    return nullptr;
}

int PlayerController::getCurrentAnimationFrameIndex() const {
    const FrameAnimation* a = AnimationOf(currentAnimation);
    // Gives -1 for a value that names no animation.
    return a ? a->index : -1;
}

void PlayerController::Reset() {
    if (auto* body = object().body()) {
        body->setVelocity({0, 0});
        body->setGravityScale(FlightRules::kWaitingGravityScale);
    }
    // Upright for now; the next waiting step turns the bird to its start angle.
    setHeading(90);
    object().setPosition({startPosition.x, startPosition.y, 0});
    object().setLocalScale({1, 1, 1});
    // A twist flips the shadow separately from the bird, so it has to be set upright separately
    // too.
    if (shadow) shadow->object().setLocalScale({1, 1, 1});
    currentAnimation = PlayerAnimation::Sleeping;
    state = PlayerState::WaitingForStart;
    currentInputState = InputState::None;
    // A first press to the left then counts as no change of side and starts no roll by itself,
    // while one to the right does.
    oldInputState = InputState::Left;
    awakingTime = frameCount = airFlowCount = 0;
    boostVelocity = 0;
    airFlowAngle = FlightRules::kSinkAngle;
    velocityFactor = 1;
    levelStartedTime = -1;
    leftPressed = leftDown = rightPressed = rightDown = false;
    shouldFlip = false;
    // Undoes the switching off in AwakePlayer; without it the next flight would pass through rock
    // and triggers.
    for (Object* o : colliders)
        if (o)
            for (auto& c : o->colliders()) c->setEnabled(true);
    trackedTouch.clear();
    currentTouchId = -1;
}

}  // namespace soar
