#pragma once
// One frame's input snapshot: touches, the primary pointer, keys and typed text.
#include <array>
#include <cstdint>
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

/// Who presses a key or the pointer. Each keeps its own state and they add up, so a script played in
/// a window is not undone by the real keyboard, nor the bot by either.
enum class InputSource { Code, Device, Script };

class Input {
public:
    const std::vector<Touch>& touches() const { return touches_; }
    bool GetKey(Key k) const { return held_[static_cast<int>(k)]; }
    bool GetKeyDown(Key k) const { return down_[static_cast<int>(k)]; }
    bool GetKeyUp(Key k) const { return up_[static_cast<int>(k)]; }
    /// Some key went down this frame.
    bool anyKeyDown() const;
    /// The primary pointer (mouse button or first touch).
    bool pointerHeld() const { return pointerHolders_ != 0; }
    bool pointerPressed() const { return pointerPressed_; }
    bool pointerReleased() const { return pointerReleased_; }
    Vec2 pointerPosition() const { return pointerPosition_; }
    const std::string& textTyped() const { return text_; }

    // Fed by the backend -------------------------------------------------------
    /// Starts a frame: phases advance (Began→Stationary, Ended dropped), "down" flags clear.
    void BeginFrame();
    /// Called as a physics step starts: what is pressed now has been seen by one.
    void StepSeen();
    /// A key let go before a physics step has seen it stays held until one has (one frame in six runs
    /// no step at 60 frames a second), and one pressed and let go within a frame is held for that frame.
    /// Pressed again before then, it goes down again in a later frame, once per press.
    void SetKey(Key k, bool held, InputSource source = InputSource::Code);
    /// A touch stays Began until a physics step has seen it.
    void TouchDown(int id, Vec2 position);
    void TouchMove(int id, Vec2 position);
    void TouchUp(int id, bool canceled = false);
    /// What the backends call to lift a finger: as TouchUp, but a touch still Began stays so and ends
    /// at the start of a later frame, so a tap shorter than a frame, or than the gap between two
    /// physics steps, still counts.
    void ReleaseTouch(int id, bool canceled = false);
    void PointerDown(Vec2 position, InputSource source = InputSource::Code);
    /// A pointer held by one source follows that source alone.
    void PointerMove(Vec2 position, InputSource source = InputSource::Code);
    void PointerUp(InputSource source = InputSource::Code);
    void AddText(const std::string& text) { text_ += text; }
    void ReleaseAll();

private:
    static constexpr int kKeys = static_cast<int>(Key::Count);
    static std::uint8_t Bit(InputSource s) { return static_cast<std::uint8_t>(1u << static_cast<int>(s)); }

    std::vector<Touch> touches_;
    std::array<bool, kKeys> held_{}, down_{}, up_{}, unseen_{}, releasePending_{};
    // Presses made before the one before them was seen by a step, each owed a frame of its own.
    static constexpr std::uint8_t kMostWaiting = 8;
    std::array<std::uint8_t, kKeys> pressesWaiting_{};
    // Which sources hold each key.
    std::array<std::uint8_t, kKeys> holders_{};
    // Touches lifted while still Began: finger id and whether it was cancelled.
    std::vector<std::pair<int, bool>> endLater_;
    // Touches whose Began no physics step has seen yet.
    std::vector<int> unseenTouches_;
    std::uint8_t pointerHolders_ = 0;
    bool pointerPressed_ = false, pointerReleased_ = false;
    Vec2 pointerPosition_;
    std::string text_;
};

}  // namespace soar
