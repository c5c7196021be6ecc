/*
 * Builds and runs the title screen. BuildScene creates the objects and wires them into the
 * controller, and Start places them, fills the drop-down menu and wraps the objects in Button
 * values. Each frame Update sends pointer and focus presses to the same Press handlers. Those that
 * leave the screen only start a fade and set a flag, and Update acts on the flag once the
 * transition is idle. When the level load has begun, asyncOp stops everything in Update except the
 * building of chunks.
 */
#include "screens/TitleScreenController.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/DailyFlight.h"
#include "core/GameController.h"
#include "core/Palette.h"
#include "core/SimpleAnimation.h"
#include "core/TextLabel.h"
#include "core/Utils.h"
#include "level/ChunksManager.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "screens/MenuArt.h"
#include "screens/SceneNames.h"
#include "screens/TransitionController.h"
#include "services/AdsManager.h"
#include "services/GameServices.h"
#include "services/Services.h"
#include "services/ServicesOverlay.h"

namespace soar {

namespace {

// Where the bubble sits from the controller: on the store button's upper-right corner.
constexpr Vec3 kBubbleOffset{-0.4793975f, -0.209211f, -1};
constexpr float kItemSpacing = 0.32f;

std::string Setting(const std::string& key) { return Runtime::Get().settings().GetString(key); }

// While a service's panel is up, and in the frame it closes, the press belongs to the panel.
bool PanelUp() {
    return ServicesOverlay::instance && ServicesOverlay::instance->panel() != ServicesOverlay::Panel::None;
}

}  // namespace

// True when at least one locked bird is within reach of the doves collected so far. The threshold
// itself counts: a total of 50 is enough for a threshold of 50. The loop starts at 1, so the first
// bird has no say, and birdThresholds must be at least as long as birdNames because both are read
// with the same index.
bool TitleScreenController::ShouldShowUnlockBubble() {
    const GameController* gc = GameController::instance;
    if (!gc) return false;
    int total = gc->GetTotalDovesCollected();
    for (std::size_t i = 1; i < gc->birdNames.size(); ++i)
        if (!gc->IsBirdUnlocked(gc->birdNames[i]) && total >= gc->birdThresholds[i]) return true;
    return false;
}

void TitleScreenController::Start() {
    if (transition) transition->Fade(TransitionController::State::FadeOut);
    IronSourceImplementation::Init(Setting("ads.appKey"));

    if (notificationBubble) notificationBubble->SetActive(ShouldShowUnlockBubble());
    Layout();

    // Without a GameController the screen behaves as on Android, and PressLink uses the same
    // fallback.
    std::string platform = GameController::instance ? GameController::instance->getPlatform() : "android";
    Vec3 home{Utils::GetCorner(Utils::Corner::BottomLeft).x, quenlixCopyright ? quenlixCopyright->position().y : 0, 0};
    dropDownItems.clear();
    // The order of these entries is the order of the rows in the open menu, the first one nearest
    // to the drop-down button.
    if (platform == "ios" || platform == "android") {
        dropDownItems.push_back({gamecenter, home, gamecenterStates, DropDownItemType::GameCenter});
        dropDownItems.push_back({achievements, home, achievementsStates, DropDownItemType::Achievements});
        dropDownItems.push_back({moreQuenlix, home, moreQuenlixStates, DropDownItemType::MoreQuenlix});
        dropDownItems.push_back({daily, home, dailyStates, DropDownItemType::Daily});
    } else if (platform == "web" && dropdown) {
        dropdown->SetActive(false);
    }
    // Items of a menu this platform does not offer stay out of sight.
    for (Object* o : {gamecenter, achievements, moreQuenlix, daily})
        if (o) o->SetActive(false);
    // Presses pair items_[i] with dropDownItems[i] by index, so both lists must keep the same
    // order. UpdateFocus stores the addresses of these buttons, which is why the list is filled
    // before its first call and not changed afterwards.
    items_.clear();
    for (DropDownItem& item : dropDownItems) {
        if (!item.gameObject) continue;
        item.gameObject->SetActive(true);
        menu::Show(item.gameObject, false);
        item.gameObject->setPosition(home);
        items_.emplace_back(item.gameObject, item.states);
    }

    // A store the game does not have yet is no button at all.
    if (leaderboardButton && !Runtime::Get().HasScene(SceneNames::BirdStore)) {
        // The bubble marks a corner of this button, so it goes too. UpdateButtons and UpdateFocus
        // both skip inactive objects, which leaves no way to press the store.
        leaderboardButton->SetActive(false);
        if (notificationBubble) notificationBubble->SetActive(false);
    }

    if (GameController::instance)
        GameController::instance->PlayBackgroundMusic(GameController::BackgroundMusic::BackgroundMusic1);
    audio = &object().AddAudioSource(Runtime::Get().resources().LoadClip("sfx/select2"));

    play_ = Button(playButton, playFrames);
    store_ = Button(leaderboardButton, leaderboardFrames);
    link_ = Button(gameboyButton, gameboyFrames);
    cog_ = Button(cog, cogStates);
    dropdown_ = Button(dropdown, dropdownStates);
    // Nearer to the camera at z = -10 than the drop-down button at -7.25.
    focus_.z = -8;
    UpdateFocus();
    // The focus starts on the play button. With the menu folded and the buttons active, the order
    // is drop-down, link, play, store, cog, which gives index 2; with the drop-down button hidden
    // it is 1.
    focus_.focused = static_cast<int>(std::find(focusOrder_.begin(), focusOrder_.end(), &play_) - focusOrder_.begin());
    focus_.Build(*object().scene());
}

void TitleScreenController::Layout() {
    bool wide = object().scene()->camera().aspect() > kWideAspect;
    float d = wide ? 0.03f : 0;
    Vec2 tr = Utils::GetCorner(Utils::Corner::TopRight);
    Vec2 tl = Utils::GetCorner(Utils::Corner::TopLeft);
    Vec2 bl = Utils::GetCorner(Utils::Corner::BottomLeft);
    if (cog) cog->setPosition({tr.x - 0.18f - d, tr.y + 0.02f - d, -2.75f});
    if (dropdown) dropdown->setPosition({tl.x + 0.18f + d, tl.y + 0.02f - d, -7.25f});
    if (quenlixCopyright) quenlixCopyright->setPosition({0, bl.y + 0.3f + (wide ? 0.06f : 0), -7.25f});
}

// Rebuilds the focus list from what can be pressed now. It runs again every frame until the level
// load starts, because the menu may open or fold and objects may be switched off.
void TitleScreenController::UpdateFocus() {
    focusOrder_.clear();
    if (dropdown && dropdown->activeInHierarchy()) focusOrder_.push_back(&dropdown_);
    if (dropdownEnabled)
        for (Button& b : items_) focusOrder_.push_back(&b);
    for (Button* b : {&link_, &play_, &store_, &cog_})
        if (b->object && b->object->activeInHierarchy()) focusOrder_.push_back(b);
    // A folded menu's item hands the focus to the button drawn nearest to it.
    focus_.SetButtons(focusOrder_);
}

void TitleScreenController::Update() {
    // The first run needs the whole library: what the title has not built by then, the level builds.
    if (ChunksManager::instance) ChunksManager::instance->LoadSlice();
    // The level is loading: input, menu movement and scene changes are over, and focus_ has been
    // destroyed, so nothing below may run.
    if (asyncOp) return;
    bool panel = PanelUp();
    bool input = !panel && !panelWasUp_;
    panelWasUp_ = panel;

    if (input) {
        UpdateButtons();
        UpdateCogButton();
        UpdateDropdownButton();
        int chosen = focus_.Update();
        if (chosen >= 0) {
            // The list holds pointers to this controller's own buttons, so comparing addresses
            // tells which one was chosen. The cog's conditions are repeated from UpdateCogButton
            // because PressCog does not test them itself.
            Button* b = focus_.buttons[chosen];
            if (b == &play_) PressPlay();
            else if (b == &store_) PressStore();
            else if (b == &link_) PressLink();
            else if (b == &cog_ && !starting && !goingToCredits) PressCog();
            else if (b == &dropdown_) ChangeDropDownState();
            for (std::size_t i = 0; i < items_.size(); ++i)
                if (b == &items_[i]) PressItem(dropDownItems[i].type);
            // Items make no sound of their own; every other button clicks.
            if (std::none_of(items_.begin(), items_.end(), [&](const Button& it) { return &it == b; }))
                Button::PlayClick(audio);
        }
    } else {
        // The items must keep gliding while a panel blocks input. In the other branch
        // UpdateDropdownButton makes this call, so the items move once per frame either way.
        UpdateDropDownButtons();
    }
    // Runs after the presses, so a menu opened or folded in this frame is already in the list when
    // the focus is placed.
    UpdateFocus();
    focus_.Place();

    // The opening fade ends here as well, but then no flag is set and nothing happens. If several
    // flags are set, the level comes before the credits and the credits before the store.
    if (!transition || transition->state == TransitionController::State::None) {
        if (starting) {
            // LoadLevel sets asyncOp, and from then on the early return in Update keeps this
            // branch from starting another load.
            object().scene()->StartRoutine(&object(), LoadLevel());
            if (loadingIndicator) loadingIndicator->SetActive(true);
            focus_.Destroy();
            return;
        }
        if (goingToCredits) {
            Runtime::Get().LoadScene(SceneNames::Credits);
        } else if (goingToStore) {
            Runtime::Get().LoadScene(SceneNames::BirdStore);
        }
    }
    if (input && Runtime::Get().input().GetKeyDown(Key::Back)) GameServices::ShowExitConfirm();
}

// The wait condition captures its own copy of the operation, so polling it does not go through
// this controller.
Routine TitleScreenController::LoadLevel() {
    asyncOp = Runtime::Get().LoadSceneAsync(SceneNames::Level);
    auto op = asyncOp;
    auto loaded = [op] { return op->isDone; };
    co_await WaitUntil(loaded);
    LogLoaded();
}

// Both LoadLevel and OnDestroy can get here for the same load; the flag keeps the message to one.
void TitleScreenController::LogLoaded() {
    if (loadLogged_) return;
    loadLogged_ = true;
    Log::Write("Loading complete");
}

void TitleScreenController::OnDestroy() {
    // The level takes over in the frame its load ends, before a poll of this screen could see it done.
    if (asyncOp) LogLoaded();
}

void TitleScreenController::PressPlay() { StartRun(""); }

// Shared by the play button, which passes an empty date, and the daily item, which passes today's.
// The date is written for every accepted run, so an ordinary run clears one left from before. A
// second press during the fade returns early and cannot change the date of the run already chosen.
void TitleScreenController::StartRun(const std::string& dailyDate) {
    if (starting) return;
    if (GameController::instance) GameController::instance->dailyFlightDate = dailyDate;
    if (transition) transition->Fade(TransitionController::State::FadeIn);
    starting = true;
}

void TitleScreenController::PressStore() {
    if (transition) transition->Fade(TransitionController::State::FadeIn);
    goingToStore = true;
}

void TitleScreenController::PressLink() {
    std::string platform = GameController::instance ? GameController::instance->getPlatform() : "android";
    // On iOS the key is "links.otherGame.ios"; a platform other than the two mobile ones shares
    // the web key. An empty setting is logged and nothing is opened.
    std::string key =
        platform == "ios" || platform == "android" ? "links.otherGame." + platform : "links.otherGame.web";
    std::string url = Setting(key);
    if (url.empty()) {
        Log::Write("title: no address for the other game (setting " + key + ")");
        return;
    }
    Services::urls().Open(url);
}

void TitleScreenController::PressCog() {
    if (transition) transition->Fade(TransitionController::State::FadeIn);
    goingToCredits = true;
}

void TitleScreenController::PressItem(DropDownItemType type) {
    switch (type) {
        case DropDownItemType::GameCenter: GameServices::ShowLeaderboard(""); break;
        case DropDownItemType::Achievements: GameServices::ShowAchievements(); break;
        case DropDownItemType::MoreQuenlix: GameServices::OpenMoreQuenlix(); break;
        case DropDownItemType::Daily: StartRun(DailyFlight::Today()); break;
        default: break;
    }
}

void TitleScreenController::UpdateButtons() {
    // The bubble makes three hops that get lower, then starts over. The phase r runs from 0 to 3
    // pi in about 1.05 s while f falls from 1 to 0. The hops peak near r = pi/2, 3 pi/2 and 5
    // pi/2, where f is 5/6, 1/2 and 1/6, giving heights of about 0.037, 0.028 and 0.016. The
    // position is computed afresh from the controller each frame, so the offsets do not add up.
    if (notificationBubble && notificationBubble->activeSelf()) {
        constexpr float pi = std::numbers::pi_v<float>;
        float t = Time::time();
        float r = std::fmod(9 * t, 3 * pi);
        // fmod keeps the sign of its first argument, so a negative time has to be shifted back
        // into the range.
        if (r < 0) r += 3 * pi;
        float f = std::clamp((3 * pi - r) / (3 * pi), 0.f, 1.f);
        Vec3 p = object().position() + kBubbleOffset;
        p.y += 0.04f * std::fabs(std::sin(9 * t)) * std::sqrt(f);
        notificationBubble->setPosition(p);
    }
    struct Entry {
        Button* button;
        void (TitleScreenController::*press)();
    };
    for (Entry e :
         {Entry{&play_, &TitleScreenController::PressPlay}, Entry{&store_, &TitleScreenController::PressStore},
          Entry{&link_, &TitleScreenController::PressLink}}) {
        if (!e.button->object || !e.button->object->activeInHierarchy()) continue;
        if (e.button->UpdatePointer()) {
            (this->*e.press)();
            Button::PlayClick(audio);
        }
    }
}

void TitleScreenController::UpdateCogButton() {
    if (starting || goingToCredits || !cog) return;
    if (cog_.UpdatePointer()) {
        PressCog();
        Button::PlayClick(audio);
    }
}

void TitleScreenController::UpdateDropdownButton() {
    if (dropdown && dropdown->activeInHierarchy() && dropdown_.UpdatePointer()) {
        ChangeDropDownState();
        Button::PlayClick(audio);
    }
    UpdateDropDownButtons();
}

// Sets only the goals; UpdateDropDownButtons does the moving. With the button at y = 1 the four
// items head for 0.68, 0.36, 0.04 and -0.28. Opening shows the items at once, while folding leaves
// them visible until they have nearly reached the button.
void TitleScreenController::ChangeDropDownState() {
    dropdownEnabled = !dropdownEnabled;
    Vec3 base = dropdown ? dropdown->position() : Vec3{};
    for (std::size_t i = 0; i < dropDownItems.size(); ++i) {
        DropDownItem& item = dropDownItems[i];
        if (dropdownEnabled) {
            menu::Show(item.gameObject, true);
            item.target = base + Vec3{0, -kItemSpacing * static_cast<float>(i + 1), -6.25f};
        } else {
            item.target = base + Vec3{0, 0, -6.25f};
        }
    }
}

void TitleScreenController::UpdateDropDownButtons() {
    bool input = !PanelUp() && !panelWasUp_;
    Vec3 own = object().position();
    float dropdownY = dropdown ? dropdown->position().y : 0;
    for (std::size_t i = 0; i < dropDownItems.size(); ++i) {
        DropDownItem& item = dropDownItems[i];
        Object* o = item.gameObject;
        if (!o) continue;
        if (dropdownEnabled && i < items_.size()) {
            // Only an open menu's items take a press, wherever their colliders are.
            if (input && items_[i].UpdatePointer()) PressItem(item.type);
        }
        Vec3 p = o->position();
        // Covers a fixed share of the remaining gap per call, so the items slow down as they
        // arrive. With a share of 0.2, a gap of 0.32 becomes 0.256.
        p = p + (item.target + own - p) * dropdownVelocity;
        // Overrides the depth just blended, so the z of the target has no effect on where the item
        // is drawn.
        p.z = -4.25f;
        o->setPosition(p);
        float d = std::fabs(p.y - dropdownY);
        if (d < 0.05f && !dropdownEnabled) menu::Show(o, false);
        // The size grows with the height difference from the button: 0.1 away gives a scale of
        // 0.4, and 0.25 or more gives full size. The first row rests 0.32 away, so open items end
        // at full size.
        float s = std::min(d, 0.25f) * 4;
        o->setLocalScale({s, s, s});
    }
}

void TitleScreenController::Quit() { Runtime::Get().Quit(0); }

// The screen's art ----------------------------------------------------------------------------------

namespace {

using shade::kLight;
using shade::kMid;

Object& Decoration(Scene& scene, const char* sprite, Vec3 at) {
    return menu::SpriteObject(scene, sprite, Runtime::Get().resources().GetSprite(sprite), at);
}

// With no frames found the object is still created, with a null sprite and an empty animation.
Object& Looping(Scene& scene, const char* name, const char* frames, float fps, Vec3 at) {
    SpriteArray sprites = Runtime::Get().resources().GetSprites(frames);
    Object& o = menu::SpriteObject(scene, name, sprites.empty() ? nullptr : sprites.front(), at);
    auto& anim = o.AddBehaviour<SimpleAnimation>();
    anim.frames = sprites;
    anim.framerate = fps;
    return o;
}

}  // namespace

// Creates the scene's objects in code and fills in the references that Start reads, so Start must
// not run before this function is done.
void TitleScreenController::BuildScene(Scene& scene) {
    Resources& res = Runtime::Get().resources();
    scene.camera().orthographicSize = 1.2f;
    scene.camera().position = {0, 0, -10};
    scene.camera().backgroundColor = kMid;
    GameController::Create(scene);
    AdsManager::Create(scene);
    // The chunk library is built here, a slice a frame, while the player looks at the title.
    scene.CreateObject("ChunksManager").AddBehaviour<ChunksManager>();

    // A night sky over a ledge where the bird sleeps on its chair, doves roosting round it.
    Decoration(scene, "moon", {1.35f, 0.62f, 5});
    Decoration(scene, "stars_3", {-1.9f, 0.95f, 6});
    Decoration(scene, "stars_2", {1.9f, 0.2f, 6});
    Decoration(scene, "stars_3", {0.9f, 1.1f, 6});
    Decoration(scene, "stars_2", {-1.3f, 0.3f, 6});
    Decoration(scene, "background_clouds_5", {-2.3f, 0.15f, 4});
    Decoration(scene, "background_clouds_2", {0.95f, -0.1f, 4});
    Decoration(scene, "background_clouds_5", {1.6f, -0.75f, 4});
    Decoration(scene, "background_clouds_2", {-2.0f, -0.7f, 4});
    // Seven columns 0.16 apart span x from -0.48 to 0.48, with separate sprites for the two ends.
    // Grass grows only on columns -2 and 2, which leaves the middle free for the chair.
    for (int i = -3; i <= 3; ++i) {
        bool edge = i == -3 || i == 3;
        Decoration(scene, edge ? (i < 0 ? "rock_9" : "rock_3") : "rock_1", {i * 0.16f, 0.0f, 1});
        Decoration(scene, edge ? (i < 0 ? "rock_8" : "rock_2") : "rock_0", {i * 0.16f, -0.16f, 1});
        if (i % 2 == 0 && i != 0) Decoration(scene, "grass", {i * 0.16f, 0.16f, 0.5f});
    }
    Looping(scene, "chair", "chair_idle", 6, {0, 0.16f, 1});
    Looping(scene, "dream", "sleep_particle", 3, {0.1f, 0.32f, 0});
    for (float x : {-0.38f, 0.4f}) {
        Object& dove = Looping(scene, "dove", "dove_idle", 6, {x, 0.14f, 0.8f});
        // A negative x scale mirrors the right-hand dove, so the two face opposite ways.
        if (x > 0) dove.setLocalScale({-1, 1, 1});
    }
    Decoration(scene, "title_logo", {0, 0.72f, -1});

    auto& title = scene.CreateObject("TitleScreen").AddBehaviour<TitleScreenController>();
    title.transition = &TransitionController::Create(scene);

    // Stores the frames in the controller's field through the reference and shows the first one.
    // Start later hands the same frames to the Button.
    auto control = [&](const char* name, const char* frames, Vec3 at, SpriteArray& states) -> Object* {
        states = res.GetSprites(frames);
        return &menu::Control(scene, name, states.empty() ? nullptr : states.front(), at);
    };
    title.playButton = control("Play", "title_play", {0, -0.42f, -1}, title.playFrames);
    title.leaderboardButton = control("Store", "title_store", {-0.62f, -0.42f, -1}, title.leaderboardFrames);
    title.gameboyButton = control("OtherGame", "title_link", {0.62f, -0.42f, -1}, title.gameboyFrames);
    // The empty positions from here on are placeholders: Layout places the cog and the drop-down
    // button, and Start moves the menu items to their home.
    title.cog = control("Cog", "title_cog", {}, title.cogStates);
    title.dropdown = control("Dropdown", "title_menu", {}, title.dropdownStates);
    title.gamecenter = control("Leaderboard", "title_item_leaderboard", {}, title.gamecenterStates);
    title.achievements = control("Achievements", "title_item_achievements", {}, title.achievementsStates);
    title.moreQuenlix = control("MoreGames", "title_item_more", {}, title.moreQuenlixStates);
    title.daily = control("Daily", "title_item_daily", {}, title.dailyStates);
    title.notificationBubble = &Decoration(scene, "title_bubble", kBubbleOffset);

    Object& copyright = scene.CreateObject("Copyright");
    auto& label = copyright.AddBehaviour<TextLabel>();
    label.alignment = TextLabel::Alignment::Center;
    label.color = kLight;
    label.text = "(c) the Soarloop makers";
    title.quenlixCopyright = &copyright;

    // In front of the cover: the load runs behind a closed screen.
    title.loadingIndicator = &Looping(scene, "Loading", "title_loading", 12, {0, 0, -9.8f});
    // Stays hidden until Update starts the level load.
    title.loadingIndicator->SetActive(false);
}

}  // namespace soar
