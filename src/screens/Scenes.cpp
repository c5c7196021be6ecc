/*
 * Builds the intro, splash, pack-complete and pack-list scenes, and registers them with the other
 * screens' builders under their scene names. A builder here sets up the camera, creates the shared
 * services, places the art if there is any, and adds a controller that is given the scene's
 * transition and the objects it drives. Timing and scene changes are then left to those
 * controllers. Smaller z values lie nearer the camera, which the first three place at z = -10.
 */
#include "screens/Scenes.h"

#include "core/GameController.h"
#include "core/Palette.h"
#include "core/SimpleAnimation.h"
#include "core/TextLabel.h"
#include "platform/Runtime.h"
#include "screens/BirdStore.h"
#include "screens/CreditsController.h"
#include "screens/HighScoreTable.h"
#include "screens/IntroController.h"
#include "screens/LevelScene.h"
#include "screens/LinkScreenController.h"
#include "screens/SceneNames.h"
#include "screens/SplashController.h"
#include "screens/SpriteAnimator.h"
#include "screens/TitleScreenController.h"
#include "screens/TransitionController.h"
#include "services/AdsManager.h"

namespace soar {

namespace {

using shade::kLight;
using shade::kMid;
using shade::kDark;
using shade::kBlack;

// The sprite's name doubles as the object's name, so several objects can share one, as the two
// stars_3 in the intro do.
Object& Decoration(Scene& scene, const char* sprite, Vec3 at) {
    Object& o = scene.CreateObject(sprite);
    o.setPosition(at);
    o.AddSpriteRenderer(Runtime::Get().resources().GetSprite(sprite));
    return o;
}

// The renderer starts on the first frame, so there is a picture before the animation first runs;
// an empty set gives an empty renderer.
Object& Looping(Scene& scene, const char* name, const char* frames, float fps, Vec3 at) {
    Resources& res = Runtime::Get().resources();
    Object& o = scene.CreateObject(name);
    o.setPosition(at);
    SpriteArray sprites = res.GetSprites(frames);
    o.AddSpriteRenderer(sprites.empty() ? nullptr : sprites.front());
    auto& anim = o.AddBehaviour<SimpleAnimation>();
    anim.frames = sprites;
    anim.framerate = fps;
    return o;
}

// The text is centred on the position, and the scale applies to width and height only.
Object& Text(Scene& scene, const char* name, const std::string& words, Vec3 at, Color colour, float scale = 1) {
    Object& o = scene.CreateObject(name);
    o.setPosition(at);
    o.setLocalScale({scale, scale, 1});
    auto& label = o.AddBehaviour<TextLabel>();
    label.alignment = TextLabel::Alignment::Center;
    label.color = colour;
    label.text = words;
    return o;
}

// The bird asleep on its chair under a night sky; the view drifts down from the moon to the sleeper.
void BuildIntroScene(Scene& scene) {
    // Twice the level's pixel size: a close look at the sleeper.
    scene.camera().orthographicSize = 0.6f;
    // The same point as the first state of the camera path below, so the view does not jump when
    // the animation starts.
    scene.camera().position = {0, 0.5f, -10};
    scene.camera().backgroundColor = kMid;
    GameController::Create(scene);
    AdsManager::Create(scene);

    Object& moon = Decoration(scene, "moon", {0.45f, 0.8f, 5});
    Decoration(scene, "stars_3", {-0.8f, 0.9f, 6});
    Decoration(scene, "stars_2", {0.7f, 0.45f, 6});
    Decoration(scene, "stars_3", {-0.2f, 1.05f, 6});
    Decoration(scene, "background_clouds_5", {-0.75f, 0.12f, 4});
    Decoration(scene, "background_clouds_2", {0.15f, 0.38f, 4});

    // A ledge of rock for the chair to stand on.
    for (int i = -7; i <= 7; ++i) {
        // Fifteen columns 0.16 apart, from x = -1.12 to 1.12. The two outermost use edge tiles, 9
        // and 8 on the left, 3 and 2 on the right, and the lowest row repeats the middle one.
        bool edge = i == -7 || i == 7;
        Decoration(scene, edge ? (i < 0 ? "rock_9" : "rock_3") : "rock_1", {i * 0.16f, -0.36f, 1});
        Decoration(scene, edge ? (i < 0 ? "rock_8" : "rock_2") : "rock_0", {i * 0.16f, -0.52f, 1});
        Decoration(scene, edge ? (i < 0 ? "rock_8" : "rock_2") : "rock_0", {i * 0.16f, -0.68f, 1});
        // In C++ a negative i leaves a remainder of 0, -1 or -2, so grass grows only at i = 1, 4
        // and 7, which is x = 0.08, 0.56 and 1.04.
        if (i % 3 == 1) Decoration(scene, "grass", {i * 0.16f - 0.08f, -0.12f, 0.1f});
    }
    Looping(scene, "chair", "chair_idle", 6, {0, -0.2f, 1});
    Looping(scene, "dream", "sleep_particle", 3, {0.1f, -0.04f, 0});

    Text(scene, "title", "Soarloop", {0, 0.42f, -1}, kBlack);
    Text(scene, "hint", "press left or right", {0, -0.44f, -1}, kLight);

    auto& transition = TransitionController::Create(scene);
    auto& intro = scene.CreateObject("Intro").AddBehaviour<IntroController>();
    intro.transition = &transition;
    auto& animation = scene.CreateObject("IntroAnimation").AddBehaviour<IntroAnimation>();
    animation.intro = &intro;
    // Hold on the moon, drift down to the sleeper, and let it sleep a moment longer.
    animation.cameraPath.states = {
        {0.6f, {{0, 0.5f, -10}}}, {1.6f, {{0, 0.5f, -10}}}, {0.8f, {{0, 0, -10}}}, {0, {{0, 0, -10}}}};
    // The moon goes from y = 0.8 to 0.68 over the length of the path, standing at 0.74 halfway.
    animation.sinking = {&moon};
    animation.sinkDistance = 0.12f;
}

// The maker's badge drops onto the ground, the dust flies, two doves take to the air.
void BuildSplashScene(Scene& scene) {
    Resources& res = Runtime::Get().resources();
    scene.camera().orthographicSize = 0.6f;
    scene.camera().position = {0, 0, -10};
    scene.camera().backgroundColor = kLight;
    GameController::Create(scene);
    AdsManager::Create(scene);

    const float ground = -0.26f;
    // Sixteen tiles, their positions running from x = -2.56 to 2.24 in steps of 0.32.
    for (int i = -8; i < 8; ++i) Decoration(scene, "splash_ground", {i * 0.32f, ground, 8});

    // The return type is written out because a deduced one would drop the reference, and the
    // callers keep the object's address. The states must hold at least one entry, since the first
    // supplies the opening picture.
    auto animated = [&](const char* name, Vec3 at, std::vector<SpriteAnimator::State> states) -> Object& {
        Object& o = scene.CreateObject(name);
        o.setPosition(at);
        o.AddSpriteRenderer(states.front().frames.empty() ? nullptr : states.front().frames.front());
        // The move comes last: the line above still reads the states.
        o.AddBehaviour<SpriteAnimator>().states = std::move(states);
        return o;
    };
    Object& badge = animated("Quenlix", {0, ground, 3}, {{"quenlix_anim", res.GetSprites("maker_badge"), 20, false}});
    Object& dust =
        animated("DustPuff", {0, ground + 0.01f, 2}, {{"dust_anim", res.GetSprites("splash_dust"), 14, false}});

    auto& splash = scene.CreateObject("Splash").AddBehaviour<SplashController>();
    splash.quenlix = &badge;
    splash.dustPuff = &dust;
    const float doveX[2] = {-0.42f, 0.44f};
    for (int i = 0; i < 2; ++i) {
        Object& dove = animated("Dove", {doveX[i], ground + 0.07f, 4},
                                {{"dove_idle_anim", res.GetSprites("dove_idle"), 6, true},
                                 {"dove_flying_anim", res.GetSprites("dove_flying"), 12, true}});
        // Doves face left at scale 1; the second flies off to the right.
        if (i == 1) dove.setLocalScale({-1, 1, 1});
        // The shadow carries the same state names and rates as its dove, so one name fits both.
        Object& shadow = animated("DoveShadow", {doveX[i], ground - 0.01f, 6},
                                  {{"dove_idle_anim", res.GetSprites("dove_idle_shadow"), 6, true},
                                   {"dove_flying_anim", res.GetSprites("dove_flying_shadow"), 12, true}});
        // Copied after the flip above, so that the second shadow is mirrored along with its dove.
        shadow.setLocalScale(dove.localScale());
        shadow.renderer()->color = GameController::GetShadowColor();
        // Dove and shadow share an index, which is how the controller can pair them.
        splash.doves[i] = &dove;
        splash.shadows[i] = &shadow;
    }
    splash.copyright = &Text(scene, "Copyright", "(c) the Soarloop makers", {0, -0.5f, 0}, kDark);
    splash.transition = &TransitionController::Create(scene);
}

// The tenth finish of a pack: a word of praise, then back to the title.
void BuildEndScreen(Scene& scene) {
    scene.camera().orthographicSize = 1.2f;
    scene.camera().position = {0, 0, -10};
    scene.camera().backgroundColor = kLight;
    GameController::Create(scene);
    AdsManager::Create(scene);

    Text(scene, "title", "PACK COMPLETE", {0, 0.5f, -1}, kBlack, 2);
    Text(scene, "line", "every loop flown, every dove home", {0, 0.16f, -1}, kDark);
    for (int i = -3; i <= 3; ++i) {
        // An odd i gives 1 or -1, both true, so the doves at -3, -1, 1 and 3 fly and those at -2,
        // 0 and 2 sit. Those right of the middle are mirrored.
        Object& dove = Looping(scene, "dove", i % 2 ? "dove_flying" : "dove_idle", 8, {i * 0.3f, -0.25f, 2});
        if (i > 0) dove.setLocalScale({-1, 1, 1});
    }
    Text(scene, "hint", "press any key", {0, -0.7f, -1}, kDark);

    auto& link = scene.CreateObject("EndScreen").AddBehaviour<LinkScreenController>();
    link.nextScene = SceneNames::TitleScreen;
    link.transition = &TransitionController::Create(scene);
}

// No pack list is built yet: the screen goes straight on to the title.
void BuildPackSelection(Scene& scene) {
    scene.camera().backgroundColor = kBlack;
    GameController::Create(scene);
    auto& link = scene.CreateObject("PackSelection").AddBehaviour<LinkScreenController>();
    // With no input to wait for, the controller leaves once its opening fade is over. The next
    // scene is not set here because the title is its default.
    link.waitForInput = false;
    link.transition = &TransitionController::Create(scene);
}

}  // namespace

// Scenes are loaded by these names, as the intro does with Splash, so a new screen needs an entry
// here as well as a name in SceneNames.
void RegisterScenes(Runtime& runtime) {
    runtime.RegisterScene(SceneNames::Intro, BuildIntroScene);
    runtime.RegisterScene(SceneNames::Splash, BuildSplashScene);
    runtime.RegisterScene(SceneNames::TitleScreen, TitleScreenController::BuildScene);
    runtime.RegisterScene(SceneNames::Credits, CreditsController::BuildScene);
    runtime.RegisterScene(SceneNames::Level, BuildLevelScene);
    runtime.RegisterScene(SceneNames::EndScreen, BuildEndScreen);
    runtime.RegisterScene(SceneNames::BirdStore, BuildBirdStoreScene);
    runtime.RegisterScene(SceneNames::HighScoreTable, BuildHighScoreTableScene);
    runtime.RegisterScene(SceneNames::PackSelection, BuildPackSelection);
}

}  // namespace soar
