/*
 * Assembles the objects of a flight scene from behaviours and from sprite lists looked up by name
 * prefix, then joins them with plain pointers. Creation order matters in BuildPlayerRig: what
 * feeds input is made before the player, and what records a step is made after it. Objects made
 * before the player therefore get their pointer to it near the end. MakeFollowerTemplate works
 * apart from the scene and gives its caller a detached object to own.
 */
#include "player/PlayerFactory.h"

#include "core/Birds.h"
#include "core/Launch.h"
#include "core/Layers.h"
#include "player/AutoPilot.h"
#include "player/FlightRecorder.h"
#include "player/GhostController.h"
#include "player/ReplayPilot.h"
#include "player/RunRecorder.h"

#include <array>

#include "level/LevelController.h"
#include "objects/TileBehaviours.h"
#include "platform/Runtime.h"
#include "player/BirdController.h"
#include "player/CameraController.h"
#include "player/PlayerController.h"
#include "player/ShadowController.h"
#include "player/SleepParticleController.h"
#include "player/SmackController.h"
#include "player/StartController.h"
#include "player/TouchTutorialController.h"

namespace soar {

namespace {

// Shared by the player and the followers, so a change here resizes both: each circle is 0.1 units
// across.
constexpr float kBodyRadius = 0.05f;
// With the camera placed at z -10, this starts the shadow 12 units from it along z.
constexpr float kShadowDepth = 2;

Resources& Res() { return Runtime::Get().resources(); }

// An empty list gives a null sprite, because calling front() on an empty list is undefined.
const Sprite* First(const SpriteArray& frames) { return frames.empty() ? nullptr : frames.front(); }

// The eight animations in the order the player and its shadow declare them.
constexpr std::array<const char*, 8> kAnimations{"sleeping", "takingoff",    "flying", "gliding",
                                                 "twisting", "twistingleft", "dead",   "sidewaytransition"};

// Needs only the eight field names below, so the player and its shadow share it with different
// prefixes.
template <class T>
void FillAnimations(T& target, const std::string& prefix) {
    // Paired with kAnimations by index, so both lists must keep the same order and length. For the
    // player, i = 1 loads "player_takingoff" into takingOffAnimSprites; a ninth name without a
    // ninth pointer would read past the end.
    SpriteArray* arrays[] = {&target.sleepingAnimSprites, &target.takingOffAnimSprites,
                             &target.flyingAnimSprites,   &target.glidingAnimSprites,
                             &target.twistingAnimSprites, &target.twistingLeftAnimSprites,
                             &target.deadAnimSprites,     &target.sidewayTransitionAnimSprites};
    for (std::size_t i = 0; i < kAnimations.size(); ++i) *arrays[i] = Res().GetSprites(prefix + kAnimations[i]);
}

// A particle template: loops its frames, drifts by `speed` units a frame.
Object& MakeParticle(Object& holder, const std::string& name, const SpriteArray& frames, float fps, Vec3 speed,
                     bool colored) {
    Object& o = holder.CreateChild(name);
    o.AddSpriteRenderer(First(frames));
    auto& p = o.AddBehaviour<SleepParticleController>();
    p.sprites = frames;
    p.framesPerSecond = fps;
    p.speed = speed;
    p.isColored = colored;
    return o;
}

// The fallback is looked up only when the first list is empty, and the result is still empty if
// neither has frames.
SpriteArray SpritesOr(const std::string& prefix, const std::string& fallback) {
    SpriteArray s = Res().GetSprites(prefix);
    return s.empty() ? Res().GetSprites(fallback) : s;
}

}  // namespace

// The returned rig holds plain pointers into the scene, so it must not be used after the scene's
// objects are gone.
PlayerRig BuildPlayerRig(Scene& scene, LevelController& level) {
    PlayerRig rig;
    // Made before the player, so that its keys count in the same physics step.
    Replay* replay = Launch::instance.replay;
    // A replay wins over autoplay: with both set, only the ReplayPilot is made, so two pilots
    // never steer the same bird.
    AutoPilot* pilot = Launch::instance.autoplay && !replay ? &scene.CreateObject("AutoPilot").AddBehaviour<AutoPilot>()
                                                            : nullptr;
    ReplayPilot* replayPilot = replay ? &scene.CreateObject("ReplayPilot").AddBehaviour<ReplayPilot>() : nullptr;

    Object& p = scene.CreateObject("Player");
    p.tag = Tags::Player;
    p.layer = Layers::Player;
    auto& body = p.AddBody(BodyType::Dynamic);
    // Contacts cannot turn the body, which leaves the heading to the player's own code; gravity
    // likewise starts at zero so that the flight rules alone set the sinking.
    body.fixedRotation = true;
    body.setGravityScale(0);
    p.AddCircleCollider(kBodyRadius);
    auto& player = p.AddBehaviour<PlayerController>();
    // Must come before the renderer is added, since First reads the list filled here.
    FillAnimations(player, "player_");
    p.AddSpriteRenderer(First(player.sleepingAnimSprites));
    player.level = &level;
    // The circle sits on the player object itself, so that one object is the whole list a crash
    // switches off.
    player.colliders = {&p};
    rig.playerObject = &p;
    rig.player = &player;

    Object& shadowObject = scene.CreateObject("PlayerShadow");
    shadowObject.setPosition({0.08f, -0.08f, kShadowDepth});
    auto& shadow = shadowObject.AddBehaviour<ShadowController>();
    FillAnimations(shadow, "player_shadow_");
    shadowObject.AddSpriteRenderer(First(shadow.sleepingAnimSprites));
    // The link runs both ways: the shadow reads the player, and the player can reach its shadow.
    shadow.player = &player;
    player.shadow = &shadow;
    rig.shadow = &shadow;

    Object& smackObject = scene.CreateObject("Smack");
    auto& smack = smackObject.AddBehaviour<SmackController>();
    smack.smackAnimSprites = Res().GetSprites("smack");
    // The renderer starts disabled, so the first smack frame does not show before a crash.
    smackObject.AddSpriteRenderer(First(smack.smackAnimSprites)).enabled = false;
    player.smack = &smack;
    rig.smack = &smack;

    // Templates are never drawn or run; copies made from them are.
    Object& effects = scene.CreateObject("PlayerEffects");
    effects.SetActive(false);
    rig.effectTemplates = &effects;
    SpriteArray z = Res().GetSprites("sleep_particle");
    player.movingSleepParticle = &MakeParticle(effects, "moving_sleep_particle", z, 8, {0.0006f, 0.002f, 0}, false);
    // Without the small frames both sleep templates share one set and differ only in drift: this
    // one rises straight up, the moving one also slides by 0.0006 sideways.
    player.sleepParticle = &MakeParticle(effects, "sleep_particle", SpritesOr("sleep_particle_small", "sleep_particle"),
                                         8, {0, 0.001f, 0}, false);
    player.trailParticle = &MakeParticle(effects, "trail_particle", Res().GetSprites("trail_particle"), 10, {}, true);
    // Four frames in the 0.2 s a spark lives.
    player.sparkParticle = &MakeParticle(effects, "spark", Res().GetSprites("spark"), 20, {}, false);

    Object& tutorialObject = scene.CreateObject("TouchTutorial");
    auto& tutorial = tutorialObject.AddBehaviour<TouchTutorialController>();
    tutorial.player = &player;
    tutorial.animFrames = Res().GetSprites("finger");
    tutorial.webAnimFrames = Res().GetSprites("finger_web");
    tutorial.left = &tutorialObject.CreateChild("left");
    tutorial.left->AddSpriteRenderer(First(tutorial.animFrames));
    tutorial.right = &tutorialObject.CreateChild("right");
    tutorial.right->AddSpriteRenderer(First(tutorial.animFrames));
    rig.tutorial = &tutorial;

    Object& cam = scene.CreateObject("Camera");
    cam.setPosition({0, 0, -10});
    auto& camera = cam.AddBehaviour<CameraController>();
    camera.player = &player;
    rig.cameraObject = &cam;
    rig.camera = &camera;

    level.player = &player;
    level.camera = &camera;
    // The pilots were made before the player existed, so they are linked only now; ReplayPilot
    // does nothing in a step while its pointers are null.
    if (pilot) pilot->player = &player;
    // A flight is either replayed or recorded: with a replay no recorder is made and
    // level.recorder is left as it was.
    if (replayPilot) {
        replayPilot->player = &player;
        replayPilot->replay = replay;
    } else {
        // After the player, so that it records what the step read and did.
        auto& recorder = scene.CreateObject("RunRecorder").AddBehaviour<RunRecorder>();
        recorder.player = &player;
        level.recorder = &recorder;
    }
    // The day's best flies beside a daily flight; it waits in the scene until the player takes off.
    Object& ghostObject = scene.CreateObject("Ghost");
    auto& ghost = ghostObject.AddBehaviour<GhostController>();
    ghost.player = &player;
    rig.ghost = &ghost;
    // The trace stream is borrowed, so it has to outlive the recorder that writes to it; with none
    // set, no recorder is made.
    if (std::ostream* out = Launch::instance.trace) {
        // Made after the player and the camera, so that it records what their step did.
        auto& trace = scene.CreateObject("FlightTrace").AddBehaviour<FlightRecorder>();
        trace.player = &player;
        trace.camera = &camera;
        trace.out = out;
    }
    return rig;
}

std::unique_ptr<Object> MakeFollowerTemplate(const std::string& bird) {
    const std::string prefix = Birds::FindOrDefault(bird).spritePrefix;

    // The object keeps the name that was asked for, even when the lookup falls back to the default
    // bird's sprites.
    auto o = std::make_unique<Object>(bird);
    o->layer = Layers::Follower;
    auto& body = o->AddBody(BodyType::Dynamic);
    body.fixedRotation = true;
    body.setGravityScale(0);
    // The collider exists from the start but is off, so a copy touches nothing until other code
    // enables it.
    o->AddCircleCollider(kBodyRadius).setEnabled(false);
    auto& b = o->AddBehaviour<BirdController>();
    b.idleAnimSprites = Res().GetSprites(prefix + "_idle");
    b.flyingAnimSprites = Res().GetSprites(prefix + "_flying");
    b.idleShadowAnimSprites = Res().GetSprites(prefix + "_idle_shadow");
    b.flyingShadowAnimSprites = Res().GetSprites(prefix + "_flying_shadow");
    o->AddSpriteRenderer(First(b.idleAnimSprites));

    Object& shadow = o->CreateChild("shadow");
    shadow.AddSpriteRenderer(First(b.idleShadowAnimSprites));
    shadow.SetActive(false);
    // Points at a child owned by this same object, so the pointer is good only while the template
    // lives.
    b.shadowPrefab = &shadow;
    return o;
}

void RegisterPlayerBehaviours(TileBehaviours& r) { r.Add<StartController>("StartController"); }

}  // namespace soar
