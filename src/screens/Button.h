#pragma once
// What every screen's buttons share: the rest and pressed frames, the primary pointer through the
// main camera, keyboard and gamepad focus with a visible mark, and the click.
#include <vector>

#include "platform/Input.h"
#include "platform/Object.h"
#include "platform/Resources.h"

namespace soar {

class Button {
public:
    /// An object with a sprite renderer and a 2D collider; nullptr: no button.
    Object* object = nullptr;
    /// [0] at rest, [1] pressed.
    SpriteArray frames;

    Button() = default;
    Button(Object* o, SpriteArray f) : object(o), frames(std::move(f)) {}

    /// The primary pointer this frame: the left mouse button or, without it, the first touch.
    struct Pointer {
        bool held = false;
        bool pressed = false;
        bool released = false;
        /// Game-screen pixels from the bottom-left of the drawn view.
        Vec2 screen;
    };
    static Pointer ReadPointer();
    /// The primary pointer's position in world units, through the main camera.
    static Vec2 PointerWorld();
    /// Whether the pointer lies inside the button's collider (an inactive button is never hit).
    bool IsUnderPointer() const;
    /// The middle of what the button draws, in world units (its position when it draws nothing).
    Vec2 DrawnCentre() const;
    /// Shows `frames[i]` when the button has that frame.
    void Show(int i) const;
    /// One frame of pointer handling: the pressed frame while the pointer is held or released over the
    /// button, the rest frame otherwise. True when the pointer was released over it in this frame.
    bool UpdatePointer() const;
    /// "sfx/select2" on `audio` when sound effects are on.
    static void PlayClick(AudioSource* audio);
};

/// Keyboard and gamepad focus over a screen's buttons: the arrows or the d-pad move it to the button
/// drawn in that direction, Enter or the pad's A acts on the focused one. The mark is four corner
/// brackets around it.
class ButtonFocus {
public:
    std::vector<Button*> buttons;
    int focused = 0;
    /// Depth of the mark; in front of the buttons.
    float z = 0;

    /// Makes the mark's four corners as objects of `scene`.
    void Build(Scene& scene);
    /// Arrow keys move the focus (Move); returns the index acted on with Enter or Space, else -1.
    int Update();
    /// To the nearest shown button drawn that way from the focused one: first among those more that
    /// way than across it, then among those at least half as far that way as across; with none, round
    /// to the far side; with none there either, the focus stays.
    void Move(Vec2 direction);
    /// Takes a new set of buttons (those shown now): the focused one keeps the focus; when it is gone,
    /// the one drawn nearest to it takes it; with no focused one before, the first.
    void SetButtons(std::vector<Button*> shown);
    /// Puts the mark around the focused button (hidden when there is none).
    void Place();
    /// Removes the mark.
    void Destroy();
    bool built() const { return !corners_.empty(); }
    const std::vector<Object*>& corners() const { return corners_; }

private:
    std::vector<Object*> corners_;
};

}  // namespace soar
