#pragma once
// A level scene cut down to the player's world: a level controller that runs no hooks of its own
// (it is held outside the scene), the player rig the level builds, and whatever a test adds.
// Every Step is one frame of 0.02 s, so exactly one physics step.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "core/GameController.h"
#include "level/LevelController.h"
#include "platform/Physics.h"
#include "platform/Preferences.h"
#include "platform/Runtime.h"
#include "player/CameraController.h"
#include "player/PlayerController.h"
#include "player/PlayerFactory.h"
#include "screens/EndingController.h"
#include "screens/TransitionController.h"
#include "services/GameServices.h"

namespace soar::test {

/// Frame counts of the made-up player animations the stage adds; real art may differ.
struct StageArt {
    int twisting = 6;
    int twistingLeft = 6;
    int flying = 4;
    int takingOff = 4;
};

struct StageOptions {
    /// A GameController in the scene (effects on, the selected bird from the store).
    bool gameController = true;
    /// Stored before the scene starts; empty leaves the store's default.
    std::string selectedBird;
    /// The effects switch as the store holds it when the scene starts.
    bool sfx = true;
    /// Window size in pixels; 0 keeps the runtime's default. At a height of 240 one view pixel is one screen pixel.
    int screenWidth = 0, screenHeight = 0;
    /// Pad orientation given before the first step, as the level's start marker does.
    int startAngle = 90;
    Vec2 startPosition{0, 0};
    StageArt art;
};

class PlayerStage {
public:
    using Options = StageOptions;

    using Extra = std::function<void(Scene&, PlayerStage&)>;

    explicit PlayerStage(Options options) : PlayerStage({}, std::move(options)) {}
    explicit PlayerStage(Extra extra = {}, Options options = {}) : options_(std::move(options)) {
        Log::SetQuiet(true);
        ResetSingletons();
        RuntimeOptions ro = HeadlessOptions(dir.path());
        if (options_.screenWidth > 0) ro.width = options_.screenWidth;
        if (options_.screenHeight > 0) ro.height = options_.screenHeight;
        runtime = std::make_unique<Runtime>(ro);
        // As the level does: the bird passes through the doves' layer.
        runtime->IgnoreLayerCollision(8, 10);
        if (!options_.selectedBird.empty()) runtime->preferences().SetString("birdType", options_.selectedBird);
        if (!options_.sfx) runtime->preferences().SetString("sfxEnabled", "false");
        MakeFrames("player_twisting", options_.art.twisting);
        MakeFrames("player_twistingleft", options_.art.twistingLeft);
        MakeFrames("player_flying", options_.art.flying);
        MakeFrames("player_gliding", options_.art.flying);
        MakeFrames("player_takingoff", options_.art.takingOff);
        MakeFrames("player_sidewaytransition", options_.art.takingOff);
        MakeFrames("player_sleeping", 2);
        MakeFrames("player_dead", 2);
        MakeFrames("smack", 6);

        levelHolder_ = std::make_unique<Object>("Level");
        level = &levelHolder_->AddBehaviour<LevelController>();
        transition = &levelHolder_->AddBehaviour<TransitionController>();
        ending = &levelHolder_->AddBehaviour<EndingController>();
        level->transition = transition;
        level->endingController = ending;
        LevelController::instance = level;

        runtime->RegisterScene("Stage", [this, extra](Scene& s) {
            building_ = &s;
            if (options_.gameController) GameController::Create(s);
            rig = BuildPlayerRig(s, *level);
            rig.player->setStartPosition(options_.startPosition);
            rig.player->SetStartAngle(options_.startAngle);
            if (extra) extra(s, *this);
            building_ = nullptr;
        });
        runtime->LoadScene("Stage");
        runtime->ApplySceneChange();
    }

    ~PlayerStage() {
        runtime.reset();
        ResetSingletons();
    }

    /// The stage's scene, also while it is being built.
    Scene& scene() { return building_ ? *building_ : runtime->scene(); }
    Input& input() { return runtime->input(); }
    PlayerController& player() { return *rig.player; }
    Object& playerObject() { return *rig.playerObject; }
    CameraController& camera() { return *rig.camera; }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) runtime->Frame(0.02);
    }

    /// Holds a key for one step, then lets it go.
    void Tap(Key key) {
        input().SetKey(key, true);
        Step();
        input().SetKey(key, false);
    }

    /// One step to start everything, then the take-off on a tap of the right arrow.
    void TakeOff() {
        Step();
        Tap(Key::Right);
    }

    /// A solid rock cell (layer 9) centred at `at`.
    Object& AddSolid(Vec2 at, Vec2 size = {0.16f, 0.16f}) {
        Object& o = scene().CreateObject("rock");
        o.layer = 9;
        o.setPosition({at.x, at.y, 1});
        o.AddBoxCollider(size);
        return o;
    }

    /// A trigger cell with the given tag centred at `at`.
    Object& AddTrigger(const std::string& tag, Vec2 at, float radius = 0.06f) {
        Object& o = scene().CreateObject(tag);
        o.tag = tag;
        o.setPosition({at.x, at.y, 1});
        o.AddCircleCollider(radius, {}, true);
        return o;
    }

    /// Live (not yet removed) root objects with this name: the copies of an effect.
    int CountCopies(const std::string& name) {
        int n = 0;
        for (auto& r : scene().roots())
            if (r->name == name && !r->destroyed()) ++n;
        return n;
    }

    /// Puts the bird in flight at a chosen heading, with the ramp starting at this step.
    void FlyAt(float heading) {
        PlayerController& p = player();
        p.state = PlayerController::PlayerState::Flying;
        p.currentAnimation = PlayerController::PlayerAnimation::Flying;
        p.levelStartedTime = -1;
        playerObject().setRotation(heading);
    }

    TempDir dir;
    std::unique_ptr<Runtime> runtime;
    LevelController* level = nullptr;
    TransitionController* transition = nullptr;
    EndingController* ending = nullptr;
    PlayerRig rig;

private:
    Options options_;
    std::unique_ptr<Object> levelHolder_;
    Scene* building_ = nullptr;
};

/// Headings compared on the circle, so 0 and 360 agree.
inline float AngleGap(float a, float b) {
    float d = std::fmod(std::abs(a - b), 360.f);
    return d > 180 ? 360 - d : d;
}

}  // namespace soar::test
