// The player's sounds: each plays once for its event, and only while effects are switched on.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "PlayerTestStage.h"
#include "platform/Audio.h"

namespace soar {
namespace {

using test::PlayerStage;
using PS = PlayerController::PlayerState;

struct SoundCase {
    const char* name;
    /// The clip the source holds afterwards.
    const char* clip;
    /// Plays with effects on.
    int plays;
    /// Brings the event about and returns the source that should have played.
    std::function<AudioSource*(PlayerStage&)> act;
};

void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

// Past the first 0.6 s of the scene, in flight to the right with no input.
void FlyOff(PlayerStage& stage) {
    stage.TakeOff();
    stage.player().airFlowAngle = 0;
    stage.player().airFlowCount = 100000;
    stage.Step(35);
}

Object& AddBoost(PlayerStage& stage) { return stage.AddTrigger("Boost", {40, 40}); }

const SoundCase kSounds[] = {
    {"take-off and straight flight are silent", "", 0,
     [](PlayerStage& st) {
         FlyOff(st);
         return st.player().audio;
     }},
    {"each change of side plays the turn once", "sfx/twist", 3,
     [](PlayerStage& st) {
         FlyOff(st);
         Input& in = st.input();
         in.SetKey(Key::Left, true);
         st.Step(5);  // held: once
         in.SetKey(Key::Left, false);
         in.SetKey(Key::Right, true);
         st.Step(3);
         in.SetKey(Key::Right, false);
         st.Step(2);  // no input: nothing, but the next press counts again
         st.Tap(Key::Right);
         st.Step(3);
         return st.player().audio;
     }},
    {"a crash plays the hit once", "sfx/hit", 1,
     [](PlayerStage& st) {
         st.AddSolid({1.6f, 0});
         FlyOff(st);
         st.Step(30);
         EXPECT_EQ(st.player().state, PS::Awaking);
         st.Step(40);  // falling and the end screen add nothing
         return st.player().audio;
     }},
    {"a boost with the burst spent plays once", "sfx/boost2", 1,
     [](PlayerStage& st) {
         Object& boost = AddBoost(st);
         FlyOff(st);
         st.player().OnTriggerEnter2D(*boost.collider());
         st.Step();
         st.player().OnTriggerEnter2D(*boost.collider());  // refilled, silently
         st.Step(3);
         return st.player().boostAudio;
     }},
    {"a boost while the burst is above 1 is silent", "sfx/boost2", 0,
     [](PlayerStage& st) {
         Object& boost = AddBoost(st);
         FlyOff(st);
         st.player().boostVelocity = 1.2f;
         st.player().OnTriggerEnter2D(*boost.collider());
         st.Step();
         return st.player().boostAudio;
     }},
    {"a filled switch plays the filling sound", "sfx/filling", 1,
     [](PlayerStage& st) {
         st.Step();
         st.player().PlayFillingTileSound();
         st.Step();
         return st.player().fillingtAudio;
     }},
    {"a full twist plays the twist once", "sfx/twist", 1,
     [](PlayerStage& st) {
         FlyOff(st);
         st.player().StartFullTwist();
         st.Step(2);
         st.player().StartFullTwist();  // still twisting: ignored
         st.Step(2);
         return st.player().audio;
     }},
};

class PlayerSounds : public testing::TestWithParam<std::tuple<SoundCase, bool>> {};

TEST_P(PlayerSounds, PlayOnceForTheirEventAndOnlyWithEffectsOn) {
    const auto& [c, sfx] = GetParam();
    PlayerStage::Options o;
    o.sfx = sfx;
    PlayerStage stage([&](Scene&, PlayerStage&) {}, o);
    ASSERT_EQ(GameController::instance->sfxEnabled, sfx);
    // Sources are looked up after the act: the player makes them when it starts.
    AudioSource* source = c.act(stage);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->playCount(), sfx ? c.plays : 0) << c.name;
    if (*c.clip) {
        ASSERT_NE(source->clip, nullptr);
        EXPECT_EQ(source->clip->path, c.clip);
    }
}

INSTANTIATE_TEST_SUITE_P(Events, PlayerSounds, testing::Combine(testing::ValuesIn(kSounds), testing::Bool()));

TEST(PlayerSoundDetails, TheTurnSetsThePitchEvenWhenSilentAndTheHitKeepsIt) {
    PlayerStage::Options o;
    o.sfx = false;
    PlayerStage stage([](Scene&, PlayerStage& st) { st.AddSolid({1.6f, 0}); }, o);
    FlyOff(stage);
    PlayerController& p = stage.player();
    p.audio->pitch = 5;  // a value no turn sound sets
    stage.Tap(Key::Left);
    const float pitch = p.audio->pitch;
    EXPECT_GE(pitch, 0.9f);
    EXPECT_LE(pitch, 1.1f);
    stage.Step(30);
    ASSERT_EQ(p.state, PS::Awaking);
    EXPECT_EQ(p.audio->clip->path, "sfx/hit");
    EXPECT_EQ(p.audio->pitch, pitch);
    EXPECT_EQ(p.audio->playCount(), 0);
}

TEST(PlayerSoundDetails, TheBoostSourcePlaysAtPitchOneWithoutLooping) {
    Object* boost = nullptr;
    PlayerStage stage([&](Scene&, PlayerStage& st) { boost = &AddBoost(st); });
    FlyOff(stage);
    PlayerController& p = stage.player();
    p.boostAudio->pitch = 3;
    p.boostAudio->loop = true;
    p.OnTriggerEnter2D(*boost->collider());
    EXPECT_EQ(p.boostAudio->pitch, 1.f);
    EXPECT_FALSE(p.boostAudio->loop);
    EXPECT_EQ(p.boostAudio->playCount(), 1);
}

// Changes of side at the pace of the fingers, at 1/60 s frames: each one whooshes while they come
// slowly; quick ones never start the whoosh again closer than the mixer's gap, nor fall silent.
struct WhooshCase {
    int changesPerSecond;
    /// Every change starts a whoosh of its own.
    bool everyChangeHeard;
};

class TwistWhoosh : public testing::TestWithParam<WhooshCase> {};

TEST_P(TwistWhoosh, KeepsTheMixersGapAndGoesOnSounding) {
    const WhooshCase c = GetParam();
    PlayerStage stage;
    FlyOff(stage);
    PlayerController& p = stage.player();
    ASSERT_NE(p.audio, nullptr);
    auto frame = [&] { stage.runtime->Frame(1.0 / 60); };
    std::vector<double> onsets;
    int changes = 0, last = p.audio->startCount();
    const double start = stage.runtime->realTime();
    for (int f = 0; f < 180; ++f) {
        // The side held this frame: it flips `changesPerSecond` times a second.
        const bool left = (f * c.changesPerSecond / 60) % 2 == 0;
        if (f == 0 || left != stage.input().GetKey(Key::Left)) ++changes;
        stage.input().SetKey(Key::Left, left);
        stage.input().SetKey(Key::Right, !left);
        frame();
        if (p.audio->startCount() != last && p.audio->clip && p.audio->clip->path == "sfx/twist")
            onsets.push_back(stage.runtime->realTime() - start);
        last = p.audio->startCount();
    }
    ASSERT_FALSE(onsets.empty());
    for (std::size_t i = 1; i < onsets.size(); ++i) {
        EXPECT_GE(onsets[i] - onsets[i - 1], Audio::kRetriggerGap - 1e-9)
            << "whooshes at " << onsets[i - 1] << " s and " << onsets[i] << " s";
        // Held back only while the last one still sounds: the turns are heard all along.
        EXPECT_LE(onsets[i] - onsets[i - 1], Audio::kRetriggerGap + 2.0 / c.changesPerSecond)
            << "silent from " << onsets[i - 1] << " s to " << onsets[i] << " s";
    }
    if (c.everyChangeHeard) EXPECT_EQ(static_cast<int>(onsets.size()), changes);
    else EXPECT_LT(static_cast<int>(onsets.size()), changes);
}

INSTANTIATE_TEST_SUITE_P(Paces, TwistWhoosh,
                         testing::Values(WhooshCase{2, true}, WhooshCase{4, true}, WhooshCase{8, false},
                                         WhooshCase{12, false}));

}  // namespace
}  // namespace soar
