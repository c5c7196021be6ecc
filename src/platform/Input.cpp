/*
 * Gathers key, touch and pointer events into a snapshot that holds for one frame. BeginFrame
 * clears the one-frame flags and applies delayed releases, so a frame's events must be fed after
 * it. Frames and physics steps do not run in lockstep: presses are marked unseen until StepSeen,
 * and BeginFrame holds back their release until that mark is gone.
 */
#include "platform/Input.h"

#include <algorithm>

namespace soar {

bool Input::anyKeyDown() const { return std::find(down_.begin(), down_.end(), true) != down_.end(); }

void Input::BeginFrame() {
    std::erase_if(touches_,
                  [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    auto unseen = [&](int id) {
        return std::find(unseenTouches_.begin(), unseenTouches_.end(), id) != unseenTouches_.end();
    };
    // Runs before the delayed lifts below, which would otherwise be overwritten with Stationary.
    // Touches that ended last frame are already dropped, so an end set below lasts this whole
    // frame.
    for (auto& t : touches_)
        if (t.phase != TouchPhase::Began || !unseen(t.fingerId)) t.phase = TouchPhase::Stationary;
    std::erase_if(endLater_, [&](const auto& e) {
        if (unseen(e.first)) return false;
        for (auto& t : touches_)
            if (t.fingerId == e.first) t.phase = e.second ? TouchPhase::Canceled : TouchPhase::Ended;
        return true;
    });
    down_.fill(false);
    up_.fill(false);
    // Three taps in one slow frame leave two presses waiting and a release pending. Once a step
    // has seen the first, the next two eligible frames each report a new down, and the one after
    // that reports the single up.
    for (int k = 0; k < kKeys; ++k) {
        if (unseen_[k]) continue;
        if (pressesWaiting_[k]) {
            // The next of the taps made between two frames, once a step has seen the one before.
            --pressesWaiting_[k];
            held_[k] = down_[k] = unseen_[k] = true;
            continue;
        }
        if (!releasePending_[k]) continue;
        releasePending_[k] = false;
        held_[k] = false;
        up_[k] = true;
    }
    pointerPressed_ = pointerReleased_ = false;
    text_.clear();
}

void Input::StepSeen() {
    unseen_.fill(false);
    unseenTouches_.clear();
}

void Input::SetKey(Key k, bool held, InputSource source) {
    int i = static_cast<int>(k);
    std::uint8_t before = holders_[i];
    // One bit per source: Device 2 and Script 4 give 6, and when Device lets go the remaining 4
    // keeps the key held. Only a change from or to zero goes further.
    holders_[i] = held ? before | Bit(source) : before & ~Bit(source);
    if (holders_[i] && !before) {
        const bool tappedAgain = held_[i] && releasePending_[i];
        releasePending_[i] = false;
        if (held_[i]) {
            // Let go and pressed again before its release was due (a slow frame): the press waits for
            // a frame of its own, so three quick taps of Down still move three rows.
            if (tappedAgain && pressesWaiting_[i] < kMostWaiting) ++pressesWaiting_[i];
            return;
        }
        held_[i] = down_[i] = unseen_[i] = true;
    } else if (!holders_[i] && before) {
        // unseen_ covers a press no step has seen, down_ one made in this very frame; BeginFrame
        // does the release.
        if (unseen_[i] || down_[i]) {
            releasePending_[i] = true;
            return;
        }
        held_[i] = false;
        up_[i] = true;
    }
}

void Input::TouchDown(int id, Vec2 p) {
    // The finger is down again, so a lift still waiting from its last touch must not end this one.
    std::erase_if(endLater_, [id](const auto& e) { return e.first == id; });
    if (std::find(unseenTouches_.begin(), unseenTouches_.end(), id) == unseenTouches_.end())
        unseenTouches_.push_back(id);
    for (auto& t : touches_)
        if (t.fingerId == id) {
            t.phase = TouchPhase::Began;
            t.position = p;
            return;
        }
    touches_.push_back({id, TouchPhase::Began, p});
}

void Input::TouchMove(int id, Vec2 p) {
    for (auto& t : touches_)
        if (t.fingerId == id) {
            // A lifted finger stays lifted.
            if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
            if (t.phase != TouchPhase::Began && (t.position.x != p.x || t.position.y != p.y))
                t.phase = TouchPhase::Moved;
            t.position = p;
        }
}

void Input::TouchUp(int id, bool canceled) {
    for (auto& t : touches_)
        if (t.fingerId == id) t.phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
}

void Input::ReleaseTouch(int id, bool canceled) {
    for (auto& t : touches_) {
        if (t.fingerId != id) continue;
        // Ending it now would hide the Began, so BeginFrame does it after a step.
        if (t.phase == TouchPhase::Began) endLater_.emplace_back(id, canceled);
        else t.phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
    }
}

void Input::PointerDown(Vec2 p, InputSource source) {
    // A second source joining a held pointer makes no new press, but it does move the position.
    if (pointerHolders_ == 0) pointerPressed_ = true;
    pointerHolders_ |= Bit(source);
    pointerPosition_ = p;
}

void Input::PointerMove(Vec2 p, InputSource source) {
    if (pointerHolders_ == 0 || (pointerHolders_ & Bit(source))) pointerPosition_ = p;
}

void Input::PointerUp(InputSource source) {
    // A source that holds nothing cannot cause a release; the last holder to let go does.
    if (!(pointerHolders_ & Bit(source))) return;
    pointerHolders_ &= ~Bit(source);
    if (pointerHolders_ == 0) pointerReleased_ = true;
}

void Input::ReleaseAll() {
    // Emptied first, or BeginFrame would press the keys again. Keys no step has seen yet still go
    // up in a later frame.
    pressesWaiting_.fill(0);
    for (int k = 0; k < kKeys; ++k)
        for (InputSource s : {InputSource::Code, InputSource::Device, InputSource::Script})
            SetKey(static_cast<Key>(k), false, s);
    for (auto& t : touches_) t.phase = TouchPhase::Canceled;
    for (InputSource s : {InputSource::Code, InputSource::Device, InputSource::Script}) PointerUp(s);
}

}  // namespace soar
