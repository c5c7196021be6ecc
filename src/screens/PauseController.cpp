/*
 * Runs the pause cog and its menu, with the game's time scale as the shared state: 0 means paused,
 * and the menu is handled only then. Update places the cog, gives way to the end panel if that is
 * up, toggles the pause, and last reads the menu's buttons. The menu's objects are created on each
 * pause and destroyed on leaving it, while their templates stay for the controller's life. New
 * pauses and toggles wait until the screen transition is idle.
 */
#include "screens/PauseController.h"

#include "core/GameController.h"
#include "core/Utils.h"
#include "level/LevelController.h"
#include "platform/Runtime.h"
#include "player/PlayerController.h"
#include "screens/EndingController.h"
#include "screens/HighScoreTable.h"
#include "screens/TransitionController.h"

namespace soar {

namespace {
constexpr float kWideAspect = 2.15f;
constexpr float kStripeY = -0.48f;
constexpr float kButtonSpacing = 0.64f;

void SetTimeScale(float s) { Time::setTimeScale(s); }
}  // namespace

void PauseController::Start() {
    audio = &object().AddAudioSource(Runtime::Get().resources().LoadClip("sfx/select2"));
    // Measured once: a view of 2200 by 1000 has the ratio 2.2 and counts as tall, one of 2100 by
    // 1000 does not.
    isTallScreen = object().scene()->camera().aspect() > kWideAspect;
}

// A missing level or transition counts as idle, so the cog still works without them.
bool PauseController::TransitionIdle() const {
    return !level || !level->transition || level->transition->state == TransitionController::State::None;
}

bool PauseController::EndPanelUp() const {
    const EndingController* e = level ? level->endingController : nullptr;
    return e && e->shown && e->object().activeInHierarchy();
}

bool PauseController::isFingerOnCog() const { return Button::ReadPointer().held && cogButton().IsUnderPointer(); }

void PauseController::Update() {
    Scene& scene = *object().scene();
    const Input& in = Runtime::Get().input();
    const Button::Pointer pointer = Button::ReadPointer();
    Vec3 c = scene.camera().position;
    Vec2 k = Utils::GetCorner(Utils::Corner::TopRight);
    float dx = isTallScreen ? 0.03f : 0, dy = dx;
    // The corner is relative to the camera, so the cog is placed anew each frame to follow it.
    // With the camera at x = 5 and the corner at 2, the cog stands at 6.82, or at 6.79 on a tall
    // screen.
    object().setPosition({c.x + k.x - 0.18f - dx, c.y + k.y - 0.21f - dy, c.z + 1});

    bool back = in.GetKeyDown(Key::Back);
    const Button& cog = cogButton();
    // Back to the normal picture first; the pressed one is set again below only while the pointer
    // is held over the cog.
    cog.Show(0);
    if (EndPanelUp()) {
        // Over a finished run a pause button means nothing: the cog goes, and back does one thing,
        // closing the online table when it is open and leaving for the title otherwise.
        if (object().renderer()) object().renderer()->enabled = false;
        // EndPanelUp has already established that the level and its ending exist, so e is not null
        // here.
        if (back && TransitionIdle() && level) {
            EndingController* e = level->endingController;
            if (e->TableUp()) e->highScore->HideHighScore();
            else level->Exit();
            Button::PlayClick(audio);
        }
        return;
    }
    if (TransitionIdle()) {
        bool over = cog.IsUnderPointer();
        if (pointer.held && over) cog.Show(1);
        // Amounts to back, or a release over the cog: the back key works wherever the pointer is.
        // After resuming, the check on the time scale further down ends the method; after pausing,
        // the menu is handled in this same frame.
        if ((back || pointer.released) && (back || over)) {
            if (Time::timeScale() != 1) {
                SetTimeScale(1);
                DestroyPauseMenu();
            } else {
                DisplayPauseMenu();
                SetTimeScale(0);
            }
            Button::PlayClick(audio);
        }
    }
    if (Time::timeScale() != 0) return;

    // Covers a clock that was stopped by something other than this class: the menu is built so
    // that the player has a way out.
    if (!shown()) DisplayPauseMenu();
    playButton_.Show(0);
    restartButton_.Show(0);
    exitButton_.Show(0);
    if (pointer.held)
        for (Button* b : {&playButton_, &restartButton_, &exitButton_})
            if (b->IsUnderPointer()) b->Show(1);

    Button* hit = nullptr;
    if (pointer.released) {
        for (Button* b : {&playButton_, &restartButton_, &exitButton_})
            if (b->IsUnderPointer()) {
                hit = b;
                break;
            }
    }
    // Enter or the pad's A act on the focused button, as a release over it would.
    int chosen = focus_.Update();
    // A button released under the pointer wins over the focused one. The focus is updated in
    // either case, and a negative result means nothing was chosen.
    if (!hit && chosen >= 0) hit = focus_.buttons[chosen];
    if (!hit) return;
    if (hit == &playButton_) {
        // Resets the buttons but not their addresses, so hit can still be compared. In the other
        // branches too the menu goes before the level is told to restart or exit.
        DestroyPauseMenu();
    } else if (hit == &restartButton_) {
        DestroyPauseMenu();
        if (level) level->Restart();
    } else {
        DestroyPauseMenu();
        if (level) level->Exit();
    }
    SetTimeScale(1);
    Button::PlayClick(audio);
}

// The argument is not used, so either kind of notice pauses. Nothing happens during a transition
// or while the player is still Awaking.
void PauseController::OnApplicationPause(bool /*paused*/) {
    if (!TransitionIdle()) return;
    PlayerController* player = level ? level->player : nullptr;
    if (player && player->state == PlayerController::PlayerState::Awaking) return;
    DisplayPauseMenu();
    SetTimeScale(0);
}

void PauseController::DisplayPauseMenu() {
    // Building twice would overwrite the pointers to the first set of objects and leave those in
    // the scene with nobody to destroy them.
    if (shown()) return;
    Scene& scene = *object().scene();
    Vec3 c = scene.camera().position;
    // Without a template an empty object takes its place, so the button and strip pointers are
    // valid either way.
    auto make = [&](const std::shared_ptr<Object>& prefab, Vec3 at, const char* name) {
        PauseElement e;
        if (prefab) {
            e.object = &scene.Instantiate(*prefab, at);
        } else {
            e.object = &scene.CreateObject(name);
            e.object->setPosition(at);
        }
        e.renderer = e.object->renderer();
        return e;
    };
    // The strip lies 1.6 in front of the camera, the buttons at 1.3 and the focus at 1.2, each
    // nearer than the one before.
    stripe = make(stripePrefab, {c.x, c.y + kStripeY, c.z + 1.6f}, "PauseStripe");
    stripe.object->setLocalScale({20, 1.1f, 1});
    play = make(playPrefab, {c.x + kButtonSpacing, c.y + kStripeY, c.z + 1.3f}, "PausePlay");
    restart = make(restartPrefab, {c.x, c.y + kStripeY, c.z + 1.3f}, "PauseRestart");
    exit = make(exitPrefab, {c.x - kButtonSpacing, c.y + kStripeY, c.z + 1.3f}, "PauseExit");
    playButton_ = Button(play.object, startButtonStates);
    restartButton_ = Button(restart.object, restartButtonStates);
    exitButton_ = Button(exit.object, exitButtonStates);
    // Left to right as they stand; the focus starts on play, the likeliest wish.
    focus_.buttons = {&exitButton_, &restartButton_, &playButton_};
    // An index into the list above, where play is third; it has to change if the order does.
    focus_.focused = 2;
    focus_.z = c.z + 1.2f;
    focus_.Build(scene);
}

void PauseController::DestroyPauseMenu() {
    // Null entries are skipped, so calling this without a menu does no harm. Clearing the stripe's
    // pointer is what makes shown() false again.
    for (PauseElement* e : {&stripe, &exit, &restart, &play}) {
        if (e->object && !e->object->destroyed()) e->object->scene()->Destroy(*e->object);
        *e = PauseElement{};
    }
    playButton_ = restartButton_ = exitButton_ = Button{};
    focus_.Destroy();
    // The list points at this object's own buttons, which are blank by now.
    focus_.buttons.clear();
}

void PauseController::OnDestroy() {
    // A paused level that is left by any way must not leave the next scene frozen.
    if (Time::timeScale() == 0) SetTimeScale(1);
}

PauseController& PauseController::Create(Scene& scene, LevelController& level) {
    Resources& res = Runtime::Get().resources();
    Object& cog = scene.CreateObject("Pause");
    cog.AddSpriteRenderer(res.GetSprite("pause_cog_0"));
    // A trigger, so the bird flies through it should it ever reach the corner.
    cog.AddCircleCollider(0.12f, {}, true);
    auto& pause = cog.AddBehaviour<PauseController>();
    pause.level = &level;
    pause.cogButtonStates = res.GetSprites("pause_cog");

    // The templates belong to no scene: shared pointers keep them, and DisplayPauseMenu
    // instantiates them each time.
    auto stripeTemplate = std::make_shared<Object>("PauseStripe");
    stripeTemplate->AddSpriteRenderer(res.GetSprite("pause_stripe"));
    pause.stripePrefab = stripeTemplate;
    // Fills the caller's state array as well as returning the template, so the template's first
    // picture and the button's frames come from one set.
    auto button = [&](const char* name, const char* sprites, SpriteArray& states) {
        auto t = std::make_shared<Object>(name);
        states = res.GetSprites(sprites);
        t->AddSpriteRenderer(states.empty() ? nullptr : states.front());
        t->AddBoxCollider({0.30f, 0.26f}, {0, -0.01f}, true);
        return t;
    };
    pause.playPrefab = button("PausePlay", "pause_play", pause.startButtonStates);
    pause.restartPrefab = button("PauseRestart", "pause_restart", pause.restartButtonStates);
    pause.exitPrefab = button("PauseExit", "pause_exit", pause.exitButtonStates);
    return pause;
}

}  // namespace soar
