/*
 * Runs the credits screen and builds its art. Start lays the controls out and sets up the focus;
 * Update then takes pointer input first and keys second, and both lead to the same few actions.
 * The switches keep no state of their own: they read GameController and redraw from it. Leaving is
 * in two steps, since ExitCredits only starts the fade and sets starting, and Update loads the
 * title once the fade has ended.
 */
#include "screens/CreditsController.h"

#include "core/GameController.h"
#include "core/Palette.h"
#include "core/TextLabel.h"
#include "core/Utils.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "screens/MenuArt.h"
#include "screens/SceneNames.h"
#include "screens/TransitionController.h"
#include "services/AdsManager.h"
#include "services/Services.h"
#include "services/ServicesOverlay.h"

namespace soar {

namespace {

// Without a GameController the switch reads as off.
bool MusicOn() { return GameController::instance && GameController::instance->musicEnabled; }
bool SfxOn() { return GameController::instance && GameController::instance->sfxEnabled; }

bool PanelUp() {
    return ServicesOverlay::instance && ServicesOverlay::instance->panel() != ServicesOverlay::Panel::None;
}

}  // namespace

// Layout has to come before the focus is built, because Build places the mark around the focused
// button at once.
void CreditsController::Start() {
    if (transition) transition->Fade(TransitionController::State::FadeOut);
    Layout();
    for (Object* o : {exitOver, musicOver, sfxOver, quenlixOver}) menu::Show(o, false);
    ShowSwitches();
    audio = &object().AddAudioSource(Runtime::Get().resources().LoadClip("sfx/select2"));

    // These have no frames: they give the focus something to stand on, while UpdateButtons swaps
    // the sprites itself.
    link_ = Button(quenlixOn, {});
    music_ = Button(musicOn, {});
    sfx_ = Button(sfxOn, {});
    exit_ = Button(exit, {});
    // The focus stores addresses of members, so this controller must stay where it is in memory
    // while the focus is in use.
    focus_.buttons = {&link_, &music_, &sfx_, &exit_};
    // Index 3 is exit, the last in the list above.
    focus_.focused = 3;
    // Between the camera at -10 and the controls at 0, so that the mark is drawn over them.
    focus_.z = -8;
    focus_.Build(*object().scene());
}

void CreditsController::Layout() {
    // Beyond the wide aspect the controls move 0.07 inwards from both sides; at 16:9, about 1.78,
    // they stay at the edge.
    bool wide = object().scene()->camera().aspect() > kWideAspect;
    float dx = wide ? -0.07f : 0, dxLeft = wide ? 0.07f : 0;
    Vec2 br = Utils::GetCorner(Utils::Corner::BottomRight);
    Vec2 tr = Utils::GetCorner(Utils::Corner::TopRight);
    Vec2 tl = Utils::GetCorner(Utils::Corner::TopLeft);
    // The pressed look shares the position of the resting one, so swapping them does not make the
    // control jump.
    for (Object* o : {exit, exitOver})
        if (o) o->setPosition({br.x - 0.01f + dx, br.y + 0.02f, 0});
    for (Object* o : {musicOn, musicOff, musicOver})
        if (o) o->setPosition({tr.x - 0.01f + dx, tr.y - 0.52f, 0});
    for (Object* o : {sfxOn, sfxOff, sfxOver})
        if (o) o->setPosition({tr.x - 0.01f + dx, tr.y - 1.0f, 0});
    for (Object* o : {quenlixOn, quenlixOver})
        if (o) o->setPosition({tl.x + 0.01f + dxLeft, tl.y - 0.82f, 0});
}

void CreditsController::ShowSwitches() {
    menu::Show(musicOn, MusicOn());
    menu::Show(musicOff, !MusicOn());
    menu::Show(sfxOn, SfxOn());
    menu::Show(sfxOff, !SfxOn());
}

// Input stops from the next Update on, because starting is tested there first.
void CreditsController::ExitCredits() {
    if (transition) transition->Fade(TransitionController::State::FadeIn);
    starting = true;
}

void CreditsController::Update() {
    if (starting) {
        // With no transition there is no fade to wait for, and the title loads on the next Update.
        if (!transition || transition->state == TransitionController::State::None)
            Runtime::Get().LoadScene(SceneNames::TitleScreen);
        return;
    }
    bool panel = PanelUp();
    // Input also waits one frame after the panel closes, so the key or click that closed it does
    // not act here too. If the panel is gone in frame 10, that frame is skipped and frame 11 takes
    // input.
    bool input = !panel && !panelWasUp_;
    panelWasUp_ = panel;
    if (!input) return;
    UpdateButtons();
    // The pointer may just have pressed exit; a key in the same frame must not start something
    // else.
    if (starting) return;
    int chosen = focus_.Update();
    if (chosen >= 0) {
        // Compared by address, so the order of the list can change without touching this chain.
        // The starting focus in Start does depend on the order.
        Button* b = focus_.buttons[chosen];
        if (b == &link_) OpenMakerSite();
        else if (b == &exit_) ExitCredits();
        else if (b == &music_) ToggleMusic();
        else if (b == &sfx_) ToggleSfx();
        // Switching the sound off is not heard; switching it on is.
        Button::PlayClick(audio);
    }
    if (Runtime::Get().input().GetKeyDown(Key::Back)) ExitCredits();
}

void CreditsController::OpenMakerSite() {
    // The address comes from the settings. With none set, the press leaves a log line and opens
    // nothing.
    std::string url = Runtime::Get().settings().GetString("links.makerSite");
    if (url.empty()) {
        Log::Write("credits: no address for the maker's site (setting links.makerSite)");
        return;
    }
    Services::urls().Open(url);
}

void CreditsController::ToggleMusic() {
    if (GameController::instance) GameController::instance->EnableMusic(!MusicOn());
}

void CreditsController::ToggleSfx() {
    if (GameController::instance) GameController::instance->EnableSfx(!SfxOn());
}

void CreditsController::UpdateButtons() {
    // Everything goes back to its resting look first, then the held control is changed. No memory
    // of the last frame is needed to undo a press.
    menu::Show(quenlixOn, true);
    menu::Show(exit, true);
    for (Object* o : {quenlixOver, exitOver, musicOver, sfxOver}) menu::Show(o, false);
    ShowSwitches();

    Button::Pointer p = Button::ReadPointer();
    // Read once, before any sprite is swapped, so the swaps below cannot change what counts as
    // hit. The switches are tested through their "on" objects in both states.
    bool overLink = menu::UnderPointer(quenlixOn), overExit = menu::UnderPointer(exit);
    bool overMusic = menu::UnderPointer(musicOn), overSfx = menu::UnderPointer(sfxOn);
    if (p.held) {
        if (overLink) menu::Show(quenlixOn, false), menu::Show(quenlixOver, true);
        if (overExit) menu::Show(exit, false), menu::Show(exitOver, true);
        if (overMusic) menu::Show(musicOn, false), menu::Show(musicOff, false), menu::Show(musicOver, true);
        if (overSfx) menu::Show(sfxOn, false), menu::Show(sfxOff, false), menu::Show(sfxOver, true);
    }
    if (!p.released) return;
    if (overLink) {
        OpenMakerSite();
        Button::PlayClick(audio);
    }
    if (overExit) {
        ExitCredits();
        Button::PlayClick(audio);
    }
    if (overMusic) {
        ToggleMusic();
        // Redrawn at once, or the old state would stay on view until the next frame.
        ShowSwitches();
        Button::PlayClick(audio);
    }
    if (overSfx) {
        ToggleSfx();
        ShowSwitches();
        Button::PlayClick(audio);
    }
}

// The screen's art ----------------------------------------------------------------------------------

void CreditsController::BuildScene(Scene& scene) {
    Resources& res = Runtime::Get().resources();
    // Half the view's height, so 2.4 units are visible from top to bottom.
    scene.camera().orthographicSize = 1.2f;
    scene.camera().position = {0, 0, -10};
    scene.camera().backgroundColor = shade::kMid;
    GameController::Create(scene);
    AdsManager::Create(scene);

    const Color light = shade::kLight, dark = shade::kDark, black = shade::kBlack;
    // Depth falls towards the camera: the panel at 2, the text at 1, the controls at 0.
    menu::SpriteObject(scene, "Panel", res.GetSprite("credits_panel"), {0, 0.04f, 2});
    auto text = [&](const char* words, float y, Color colour, float scale = 1) {
        Object& o = scene.CreateObject("CreditsLine");
        o.setPosition({0, y, 1});
        o.setLocalScale({scale, scale, 1});
        auto& label = o.AddBehaviour<TextLabel>();
        label.alignment = TextLabel::Alignment::Center;
        label.color = colour;
        label.text = words;
    };
    text("CREDITS", 0.9f, light);
    text("Soarloop", 0.68f, black, 2);
    text("a game by the Soarloop makers", 0.44f, dark);
    text("flight, levels and code", 0.3f, black);
    text("pixel art in four shades", 0.19f, black);
    text("chip sounds and music", 0.08f, black);
    text("all made by hand, in house", -0.06f, dark);
    text("thank you for flying with us", -0.17f, dark);

    // The sprite pointers are filled in below, after the behaviour is added; Start needs them in
    // place.
    auto& credits = scene.CreateObject("Credits").AddBehaviour<CreditsController>();
    credits.transition = &TransitionController::Create(scene);
    auto control = [&](const char* name, const char* sprite) {
        // The position is a placeholder that Layout replaces. UpdateButtons tests the objects made
        // with control for hits, and those made with look are just shown or hidden.
        return &menu::Control(scene, name, res.GetSprite(sprite), {});
    };
    auto look = [&](const char* name, const char* sprite) {
        return &menu::SpriteObject(scene, name, res.GetSprite(sprite), {});
    };
    credits.exit = control("Exit", "credits_exit");
    credits.exitOver = look("ExitOver", "credits_exit_over");
    credits.musicOn = control("MusicOn", "credits_music_on");
    credits.musicOff = look("MusicOff", "credits_music_off");
    credits.musicOver = look("MusicOver", "credits_music_over");
    credits.sfxOn = control("SfxOn", "credits_sfx_on");
    credits.sfxOff = look("SfxOff", "credits_sfx_off");
    credits.sfxOver = look("SfxOver", "credits_sfx_over");
    credits.quenlixOn = control("Maker", "credits_maker");
    credits.quenlixOver = look("MakerOver", "credits_maker_over");
}

}  // namespace soar
