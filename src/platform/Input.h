#pragma once
// One frame's input snapshot: touches, the primary pointer, keys and typed text.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/Math.h"

namespace soar {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// Positions are game-screen pixels from the bottom-left corner of the drawn view.
struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position;
};

enum class Key { Left, Right, Up, Down, Space, Back, Backspace, Enter, Count };

class Input {
public:
    const std::vector<Touch>& touches() const { return touches_; }
    bool GetKey(Key k) const { return held_[static_cast<int>(k)]; }
    bool GetKeyDown(Key k) const { return down_[static_cast<int>(k)]; }
    bool GetKeyUp(Key k) const { return up_[static_cast<int>(k)]; }
    /// The primary pointer (mouse button or first touch).
    bool pointerHeld() const { return pointerHeld_; }
    bool pointerPressed() const { return pointerPressed_; }
    bool pointerReleased() const { return pointerReleased_; }
    Vec2 pointerPosition() const { return pointerPosition_; }
    const std::string& textTyped() const { return text_; }

    // Fed by the backend -------------------------------------------------------
    /// Starts a frame: phases advance (Began→Stationary, Ended dropped), "down" flags clear.
    void BeginFrame();
    /// A key that goes down and up within one frame counts as held for that frame and is released
    /// at the start of the next, so readers in the physics step still see it.
    void SetKey(Key k, bool held);
    void TouchDown(int id, Vec2 position);
    void TouchMove(int id, Vec2 position);
    void TouchUp(int id, bool canceled = false);
    /// What the backends call to lift a finger: as TouchUp, but a touch that began this frame stays
    /// Began and ends at the start of the next, so a tap shorter than a frame still counts.
    void ReleaseTouch(int id, bool canceled = false);
    void PointerDown(Vec2 position);
    void PointerMove(Vec2 position);
    void PointerUp();
    void AddText(const std::string& text) { text_ += text; }
    void ReleaseAll();

private:
    std::vector<Touch> touches_;
    std::array<bool, static_cast<int>(Key::Count)> held_{}, down_{}, up_{}, releaseNextFrame_{};
    // Touches that began and ended within the last frame: finger id and whether it was cancelled.
    std::vector<std::pair<int, bool>> endNextFrame_;
    bool pointerHeld_ = false, pointerPressed_ = false, pointerReleased_ = false;
    Vec2 pointerPosition_;
    std::string text_;
};

}  // namespace soar
