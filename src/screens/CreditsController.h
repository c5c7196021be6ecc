#pragma once
// The credits: who made the game, the music and sound switches, a link to the maker's site and the
// way back to the title. Each control is a few sprites whose visibility is switched.
#include "platform/Object.h"
#include "screens/Button.h"
#include "screens/MenuArt.h"

namespace soar {

class TransitionController;

class CreditsController : public BehaviourOf<CreditsController> {
public:
    TransitionController* transition = nullptr;
    Object* exit = nullptr;
    Object* exitOver = nullptr;
    /// Holds the music switch's collider.
    Object* musicOn = nullptr;
    Object* musicOff = nullptr;
    Object* musicOver = nullptr;
    /// Holds the sound switch's collider.
    Object* sfxOn = nullptr;
    Object* sfxOff = nullptr;
    Object* sfxOver = nullptr;
    Object* quenlixOn = nullptr;
    Object* quenlixOver = nullptr;
    bool starting = false;
    AudioSource* audio = nullptr;

    static constexpr float kWideAspect = 2.15f;

    void Start() override;
    void Update() override;
    void UpdateButtons();
    void ExitCredits();

    /// The keyboard and gamepad focus over link, music, sound and exit.
    const ButtonFocus& focus() const { return focus_; }
    ButtonFocus& focus() { return focus_; }

    /// The screen with its art, for the scene table.
    static void BuildScene(Scene& scene);

private:
    void Layout();
    void ShowSwitches();
    void OpenMakerSite();
    void ToggleMusic();
    void ToggleSfx();

    Button link_, music_, sfx_, exit_;
    ButtonFocus focus_;
    bool panelWasUp_ = false;
};

}  // namespace soar
