// The player's companions: its shadow, the impact burst, the particles and the touch tutorial.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "PlayerTestStage.h"
#include "platform/Settings.h"
#include "player/ShadowController.h"
#include "player/SleepParticleController.h"
#include "player/SmackController.h"
#include "player/TouchTutorialController.h"

namespace soar {
namespace {

using test::PlayerStage;
using PA = PlayerController::PlayerAnimation;

using test::MakeFrames;

TEST(PlayerShadow, FollowsTheBirdAndShowsOnlyWhenItDoes) {
    PlayerStage stage(PlayerStage::Options{.startPosition = {1, 1}});
    stage.Step(2);
    Object& shadow = stage.rig.shadow->object();
    EXPECT_FALSE(shadow.renderer()->enabled) << "the sleeper is drawn by the pad";
    stage.Tap(Key::Right);
    EXPECT_TRUE(shadow.renderer()->enabled);
    stage.Step(5);
    const Vec3 d = shadow.position() - stage.playerObject().position();
    // The shadow runs every frame after the step that moved the bird.
    EXPECT_NEAR(d.x, 0.08f, 1e-5f);
    EXPECT_NEAR(d.y, -0.08f, 1e-5f);
    EXPECT_NEAR(d.z, 2, 1e-5f);
    EXPECT_NEAR(shadow.rotation(), stage.playerObject().rotation(), 1e-4f);
    EXPECT_EQ(shadow.renderer()->color, GameController::GetShadowColor());
}

TEST(PlayerShadow, ShowsTheFrameTheBirdShowsAndKeepsItForAnUnknownAnimation) {
    SpriteArray frames;
    PlayerStage stage([&](Scene&, PlayerStage& st) {
        frames = MakeFrames("test_shadow_flying", 4);
        st.rig.shadow->flyingAnimSprites = frames;
    });
    stage.Step();
    PlayerController& p = stage.player();
    stage.FlyAt(0);
    for (int i = 0; i < 6; ++i) {
        p.currentAnimation = PA::Flying;
        stage.Step();
        const int index = p.getCurrentAnimationFrameIndex();
        if (p.currentAnimation != PA::Flying) continue;  // the cycle ended this step
        EXPECT_EQ(stage.rig.shadow->object().renderer()->sprite, frames[static_cast<std::size_t>(index) % 4]);
    }
    const Sprite* shown = stage.rig.shadow->object().renderer()->sprite;
    p.currentAnimation = static_cast<PA>(42);
    EXPECT_EQ(p.getCurrentAnimationFrameIndex(), -1);
    stage.runtime->Frame(0.005);  // a frame without a physics step
    EXPECT_EQ(stage.rig.shadow->object().renderer()->sprite, shown);
}

TEST(PlayerSmack, PlaysSixFramesInAQuarterSecondThenHides) {
    PlayerStage stage([](Scene&, PlayerStage& st) { st.rig.smack->smackAnimSprites = MakeFrames("test_smack", 6); });
    stage.Step(20);
    SmackController& smack = *stage.rig.smack;
    EXPECT_FALSE(smack.spriteRenderer->enabled);
    smack.PlayEffect({1, 2, 0});
    EXPECT_EQ(smack.object().position(), (Vec3{1, 2, 0}));
    stage.Step(12);  // 0.24 s
    EXPECT_TRUE(smack.spriteRenderer->enabled);
    EXPECT_EQ(smack.spriteRenderer->sprite, smack.smackAnimSprites[5]);
    stage.Step(2);  // 0.28 s
    EXPECT_FALSE(smack.spriteRenderer->enabled);
}

TEST(SleepParticle, DriftsPerFrameAndStopsWhilePaused) {
    SleepParticleController* particle = nullptr;
    SpriteArray frames;
    PlayerStage stage([&](Scene& s, PlayerStage&) {
        frames = MakeFrames("test_z", 3);
        Object& o = s.CreateObject("z");
        o.AddSpriteRenderer(frames[0]);
        particle = &o.AddBehaviour<SleepParticleController>();
        particle->sprites = frames;
        particle->framesPerSecond = 10;
        particle->speed = {0, 0.002f, 0};
        particle->isColored = true;
    });
    stage.Step();
    Object& o = particle->object();
    EXPECT_EQ(o.renderer()->color, GameController::GetShadowColor());
    const float y0 = o.position().y;
    stage.Step(6);
    EXPECT_NEAR(o.position().y - y0, 0.012f, 1e-5f);
    // 0.12 s since it started, at 10 frames a second.
    EXPECT_EQ(o.renderer()->sprite, frames[1]);

    Time::setTimeScale(0);
    const float y1 = o.position().y;
    stage.Step(5);
    EXPECT_EQ(o.position().y, y1);
    Time::setTimeScale(1);
    stage.Step(10);  // 0.32 s of scene time since the start: frame 3 wraps to 0
    EXPECT_EQ(o.renderer()->sprite, frames[0]);
}

// The player's effects are taken again from their pools once a copy's time is up. Beside every copy
// the player makes, a new one is made from the same template in the same step (by a behaviour that
// runs just after the player) and removed after the same time: frame by frame at 60 frames a second,
// the two are drawn alike over their whole lives.
struct EffectCase {
    const char* copy;
    bool flying;
    bool boosted;
    float lifetime;
};

class PlayerEffectReuse : public testing::TestWithParam<EffectCase> {};

struct EffectTwins : BehaviourOf<EffectTwins> {
    const Object* tmpl = nullptr;
    const char* name = "";
    float lifetime = 0;
    PlayerController* player = nullptr;
    bool boosted = false;
    std::uint64_t lastId = 0;
    std::vector<std::pair<ObjectRef, ObjectRef>> pairs;
    std::vector<const Object*> seen;
    bool reusedOne = false;
    void FixedUpdate() override {
        if (boosted) player->boostVelocity = 1.5f;
        Scene& s = *object().scene();
        Object* newest = nullptr;
        for (auto& r : s.roots())
            if (r->name == name && !r->destroyed()) newest = r.get();
        if (!newest || newest->id() == lastId) return;
        lastId = newest->id();
        reusedOne = reusedOne || std::find(seen.begin(), seen.end(), newest) != seen.end();
        seen.push_back(newest);
        Object& twin = s.Instantiate(*tmpl, newest->position(), newest->rotation());
        twin.name = "twin";
        s.Destroy(twin, lifetime);
        pairs.emplace_back(newest, &twin);
    }
};

TEST_P(PlayerEffectReuse, ACopyTakenAgainIsDrawnAsANewOne) {
    const EffectCase c = GetParam();
    EffectTwins* twins = nullptr;
    PlayerStage stage([&](Scene& s, PlayerStage& st) {
        PlayerController& p = *st.rig.player;
        for (Object* t : {p.sleepParticle, p.movingSleepParticle, p.trailParticle})
            t->GetBehaviour<SleepParticleController>()->sprites = MakeFrames(std::string("test_fx_") + t->name, 4);
        Object* tmpl = std::string(c.copy) == "sleep_particle" ? p.sleepParticle
                       : std::string(c.copy) == "trail_particle" ? p.trailParticle
                                                                 : p.movingSleepParticle;
        twins = &s.CreateObject("twins").AddBehaviour<EffectTwins>();
        twins->tmpl = tmpl;
        twins->name = c.copy;
        twins->lifetime = c.lifetime;
        twins->player = &p;
        twins->boosted = c.boosted;
    });
    stage.Step();
    if (c.flying) stage.FlyAt(0);
    const std::size_t warmed = stage.scene().PoolOf(*twins->tmpl).made;
    ASSERT_GT(warmed, 0u);
    int compared = 0;
    for (int frame = 0; frame < 600; ++frame) {
        stage.runtime->Frame(1.0 / 60);
        for (auto& [copy, twin] : twins->pairs) {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            ASSERT_EQ(copy.get() == nullptr, twin.get() == nullptr) << "both go in the same frame";
            if (!copy) continue;
            EXPECT_EQ(copy->position(), twin->position());
            EXPECT_EQ(copy->rotation(), twin->rotation());
            EXPECT_EQ(copy->localScale(), twin->localScale());
            EXPECT_EQ(copy->renderer()->sprite, twin->renderer()->sprite);
            EXPECT_EQ(copy->renderer()->color, twin->renderer()->color);
            EXPECT_EQ(copy->renderer()->enabled, twin->renderer()->enabled);
            ++compared;
        }
    }
    EXPECT_TRUE(twins->reusedOne) << "some copy was taken again";
    EXPECT_EQ(stage.scene().PoolOf(*twins->tmpl).made, warmed) << "every copy came from the pool";
    EXPECT_GT(compared, 300);
}

INSTANTIATE_TEST_SUITE_P(Effects, PlayerEffectReuse,
                         testing::Values(EffectCase{"sleep_particle", true, false, 0.8f},
                                         EffectCase{"trail_particle", true, true, 1.2f},
                                         EffectCase{"moving_sleep_particle", false, false, 0.8f}),
                         [](const auto& info) { return std::string(info.param.copy); });

// Five minutes of flight with a boost picked up every two seconds: the effects' pools make all
// their copies at the level's start and none after.
TEST(PlayerEffectReuse, PoolsDoNotGrowOverALongFlight) {
    Object* boost = nullptr;
    PlayerStage stage([&](Scene&, PlayerStage& st) { boost = &st.AddTrigger("Boost", {40, 40}); });
    stage.Step();
    PlayerController& p = stage.player();
    const Object* templates[] = {p.movingSleepParticle, p.sleepParticle, p.trailParticle, p.sparkParticle};
    std::vector<std::size_t> warmed;
    for (const Object* t : templates) warmed.push_back(stage.scene().PoolOf(*t).made);
    for (int i = 0; i < 60; ++i) stage.runtime->Frame(1.0 / 60);  // a second asleep on the pad
    stage.FlyAt(0);
    int sparks = 0;
    for (int frame = 0; frame < 5 * 60 * 60; ++frame) {
        if (frame % 120 == 0) p.OnTriggerEnter2D(*boost->collider());
        sparks += frame % 120 == 0 && stage.CountCopies("spark") == 1;
        stage.runtime->Frame(1.0 / 60);
    }
    EXPECT_GT(sparks, 100) << "boosts were picked up";
    EXPECT_EQ(p.state, PlayerController::PlayerState::Flying);
    for (std::size_t i = 0; i < std::size(templates); ++i)
        EXPECT_EQ(stage.scene().PoolOf(*templates[i]).made, warmed[i]) << templates[i]->name;
}

TEST(TouchTutorial, ShowsTwoFingersInTheBottomCornersFromTheBed) {
    PlayerStage stage([](Scene&, PlayerStage& st) {
        st.rig.tutorial->animFrames = MakeFrames("test_finger", 8);
        st.camera().object().setPosition({3, 1, -10});
    });
    stage.Step();
    TouchTutorialController& t = *stage.rig.tutorial;
    const float halfWidth = 1.2f * static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
    EXPECT_NEAR(t.left->localPosition().x, -halfWidth + 0.65f, 1e-5f);
    EXPECT_NEAR(t.right->localPosition().x, halfWidth - 0.65f, 1e-5f);
    EXPECT_NEAR(t.left->localPosition().y, -0.32f, 1e-6f);
    EXPECT_EQ(t.left->localPosition().z, 2);

    // It rides with the view.
    const Vec3 cam = stage.scene().camera().position;
    EXPECT_NEAR(t.object().position().x, cam.x, 1e-6f);
    EXPECT_NEAR(t.left->position().y, cam.y - 0.32f, 1e-6f);
    EXPECT_TRUE(t.left->renderer()->enabled);
    EXPECT_TRUE(t.right->renderer()->enabled);
    // The right finger runs 48 frames ahead: 6 s at 8 per second, modulo 8 frames.
    EXPECT_EQ(t.fingerRight.offset, 6.f);

    // The take-off is not the lesson's end: the fingers go on showing the rhythm of taps.
    stage.Tap(Key::Left);
    EXPECT_TRUE(t.left->renderer()->enabled);
    EXPECT_TRUE(t.right->renderer()->enabled);
}

// The hints stay while the bird dives, however long, and go for good once it has flown on for three
// seconds in a row without diving.
TEST(TouchTutorial, StaysUntilTheCourseIsHeldThenGoes) {
    PlayerStage stage([](Scene&, PlayerStage& st) { st.rig.tutorial->animFrames = MakeFrames("test_finger", 8); });
    TouchTutorialController& t = *stage.rig.tutorial;
    stage.TakeOff();
    auto frame = [&](bool left) {
        stage.input().SetKey(Key::Left, left);
        stage.runtime->Frame(1.0 / 60);
    };
    auto shown = [&] { return t.left->renderer()->enabled && t.right->renderer()->enabled; };
    // No taps: the bird sinks into a dive and stays there.
    for (int f = 0; f < 240; ++f) {
        frame(false);
        ASSERT_TRUE(shown()) << "hidden while diving, frame " << f;
    }
    EXPECT_NEAR(stage.playerObject().rotation(), 270, 1e-3f);
    // Taps that keep the bird level: the left key whenever it points below the horizon.
    auto level = [&] {
        const float h = std::fmod(std::fmod(stage.playerObject().rotation(), 360.f) + 360.f, 360.f);
        frame(h >= 180);
    };
    int counted = 0;
    while (t.courseTime == 0 && counted < 120) level(), ++counted;  // climbing out of the dive
    ASSERT_GT(t.courseTime, 0) << "the climb out of the dive never counted";
    for (int f = 0; f < 170; ++f) {
        level();
        ASSERT_TRUE(shown()) << "hidden after " << t.courseTime << " s of course";
    }
    for (int f = 0; f < 20; ++f) level();
    EXPECT_FALSE(shown()) << "still shown after " << t.courseTime << " s of course";
    EXPECT_TRUE(t.courseHeld);
    // Diving again does not bring them back.
    for (int f = 0; f < 120; ++f) frame(false);
    EXPECT_FALSE(shown());
}

struct TutorialPlatformCase {
    const char* platform;
    bool web;
    float rightOffset;
};

class TouchTutorialPlatform : public testing::TestWithParam<TutorialPlatformCase> {};

TEST_P(TouchTutorialPlatform, TheWebPageShowsAPointerAndRunsTheRightOneFurtherAhead) {
    const TutorialPlatformCase c = GetParam();
    SpriteArray fingers, pointers;
    PlayerStage stage([&](Scene&, PlayerStage& st) {
        Runtime::Get().settings().Set("platform", c.platform);
        fingers = MakeFrames("test_finger", 5);
        pointers = MakeFrames("test_pointer", 5);
        st.rig.tutorial->animFrames = fingers;
        st.rig.tutorial->webAnimFrames = pointers;
    });
    stage.Step();
    TouchTutorialController& t = *stage.rig.tutorial;
    const SpriteArray& expected = c.web ? pointers : fingers;
    EXPECT_EQ(t.fingerLeft.sprites, expected);
    EXPECT_EQ(t.fingerRight.sprites, expected);
    EXPECT_EQ(t.fingerLeft.offset, 0.f);
    EXPECT_EQ(t.fingerRight.offset, c.rightOffset);
    EXPECT_FLOAT_EQ(t.fingerLeft.framesPerSecond, 8);
    EXPECT_TRUE(t.fingerRight.loop);
    // Shown from the chosen frames, the right finger ahead by its offset.
    const std::size_t ahead = static_cast<std::size_t>(c.rightOffset * 8) % expected.size();
    EXPECT_EQ(t.left->renderer()->sprite, expected[0]);
    EXPECT_EQ(t.right->renderer()->sprite, expected[ahead]);
}

INSTANTIATE_TEST_SUITE_P(Platforms, TouchTutorialPlatform,
                         testing::Values(TutorialPlatformCase{"android", false, 6},
                                         TutorialPlatformCase{"ios", false, 6}, TutorialPlatformCase{"web", true, 8}));

}  // namespace
}  // namespace soar
