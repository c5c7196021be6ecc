#include "screens/Scenes.h"

#include "core/GameController.h"
#include "core/SimpleAnimation.h"
#include "core/TextLabel.h"
#include "level/LevelScene.h"
#include "platform/Runtime.h"
#include "screens/IntroController.h"
#include "screens/TransitionController.h"
#include "services/AdsManager.h"

namespace soar {

namespace {

// The bird asleep on its chair under a night sky, for a few seconds.
void BuildIntroScene(Scene& scene) {
    Resources& res = Runtime::Get().resources();
    // Twice the level's pixel size: a close look at the sleeper.
    scene.camera().orthographicSize = 0.6f;
    scene.camera().position = {0, 0, -10};
    scene.camera().backgroundColor = Color::FromBytes(139, 149, 109);
    GameController::Create(scene);
    AdsManager::Create(scene);

    auto decoration = [&](const char* sprite, Vec3 at) {
        Object& o = scene.CreateObject(sprite);
        o.setPosition(at);
        o.AddSpriteRenderer(res.GetSprite(sprite));
        return &o;
    };
    decoration("moon", {0.45f, 0.5f, 5});
    decoration("stars_3", {-0.8f, 0.52f, 6});
    decoration("stars_2", {0.7f, 0.2f, 6});
    decoration("background_clouds_5", {-0.75f, 0.12f, 4});
    decoration("background_clouds_2", {0.15f, 0.38f, 4});

    // A ledge of rock for the chair to stand on.
    for (int i = -7; i <= 7; ++i) {
        bool edge = i == -7 || i == 7;
        decoration(edge ? (i < 0 ? "rock_9" : "rock_3") : "rock_1", {i * 0.16f, -0.36f, 1});
        decoration(edge ? (i < 0 ? "rock_8" : "rock_2") : "rock_0", {i * 0.16f, -0.52f, 1});
        decoration(edge ? (i < 0 ? "rock_8" : "rock_2") : "rock_0", {i * 0.16f, -0.68f, 1});
        if (i % 3 == 1) decoration("grass", {i * 0.16f - 0.08f, -0.12f, 0.1f});
    }
    Object& chair = scene.CreateObject("chair");
    chair.setPosition({0, -0.2f, 1});
    chair.AddSpriteRenderer(res.GetSprite("chair_idle_0"));
    auto& anim = chair.AddBehaviour<SimpleAnimation>();
    anim.frames = res.GetSprites("chair_idle");
    anim.framerate = 6;

    Object& z = scene.CreateObject("dream");
    z.setPosition({0.1f, -0.04f, 0});
    z.AddSpriteRenderer(res.GetSprite("sleep_particle_0"));
    auto& zz = z.AddBehaviour<SimpleAnimation>();
    zz.frames = res.GetSprites("sleep_particle");
    zz.framerate = 3;

    auto text = [&](const char* name, const std::string& words, Vec3 at, Color colour) {
        Object& o = scene.CreateObject(name);
        o.setPosition(at);
        auto& label = o.AddBehaviour<TextLabel>();
        label.alignment = TextLabel::Alignment::Center;
        label.color = colour;
        label.text = words;
    };
    text("title", "Soarloop", {0, 0.42f, -1}, Color::FromBytes(31, 31, 31));
    text("hint", "press left or right", {0, -0.44f, -1}, Color::FromBytes(196, 207, 161));

    auto& transition = scene.CreateObject("Transition").AddBehaviour<TransitionController>();
    auto& intro = scene.CreateObject("Intro").AddBehaviour<IntroController>();
    intro.transition = &transition;
}

}  // namespace

void RegisterScenes(Runtime& runtime) {
    runtime.RegisterScene("Intro", BuildIntroScene);
    runtime.RegisterScene("Level", BuildLevelScene);
}

}  // namespace soar
