#pragma once
// The level's pause cog and menu. The cog sits in the view's top-right corner; a tap on it, the back
// key or the pad's start stops the game's time and lays a strip with exit, restart and play across
// the view. The system's pause notice (and a lost window focus) pauses too.
#include <memory>

#include "platform/Object.h"
#include "platform/Resources.h"
#include "screens/Button.h"

namespace soar {

class LevelController;

class PauseController : public BehaviourOf<PauseController> {
public:
    struct PauseElement {
        Object* object = nullptr;
        SpriteRenderer* renderer = nullptr;
    };

    LevelController* level = nullptr;
    /// [0] normal, [1] pressed; likewise every array of button states.
    SpriteArray cogButtonStates;
    std::shared_ptr<Object> stripePrefab, exitPrefab, restartPrefab, playPrefab;
    SpriteArray exitButtonStates, restartButtonStates, startButtonStates;
    PauseElement stripe, exit, restart, play;
    AudioSource* audio = nullptr;
    /// The main camera's aspect ratio is above 2.15.
    bool isTallScreen = false;

    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

    /// Builds the menu unless it is shown.
    void DisplayPauseMenu();
    void DestroyPauseMenu();
    bool shown() const { return stripe.object != nullptr; }
    /// Whether the primary pointer is held down over the cog (a take-off waits while it is).
    bool isFingerOnCog() const;
    /// The keyboard and gamepad focus over exit, restart and play, while the menu is shown.
    const ButtonFocus& focus() const { return focus_; }
    ButtonFocus& focus() { return focus_; }

    /// The cog with its art, the strip and button templates, for the level scene's builder.
    static PauseController& Create(Scene& scene, LevelController& level);

private:
    bool EndPanelUp() const;
    bool TransitionIdle() const;
    /// Made once: a Button holds its frames, and a copy every frame would allocate in a steady run.
    const Button& cogButton() const {
        if (cog_.object != &object()) cog_ = Button(&object(), cogButtonStates);
        return cog_;
    }
    mutable Button cog_;
    Button exitButton_, restartButton_, playButton_;
    ButtonFocus focus_;
};

}  // namespace soar
