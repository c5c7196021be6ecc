#include "platform/Input.h"

#include <algorithm>

namespace soar {

void Input::BeginFrame() {
    std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (auto& t : touches_) t.phase = TouchPhase::Stationary;
    for (auto [id, canceled] : endNextFrame_)
        for (auto& t : touches_)
            if (t.fingerId == id) t.phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
    endNextFrame_.clear();
    down_.fill(false);
    up_.fill(false);
    for (std::size_t k = 0; k < held_.size(); ++k) {
        if (!releaseNextFrame_[k]) continue;
        held_[k] = false;
        up_[k] = true;
    }
    releaseNextFrame_.fill(false);
    pointerPressed_ = pointerReleased_ = false;
    text_.clear();
}

void Input::SetKey(Key k, bool held) {
    int i = static_cast<int>(k);
    if (held && !held_[i]) down_[i] = true;
    if (held) releaseNextFrame_[i] = false;
    if (!held && held_[i]) {
        // Pressed this very frame: held for it, released with the next.
        if (down_[i]) {
            releaseNextFrame_[i] = true;
            return;
        }
        up_[i] = true;
    }
    held_[i] = held;
}

void Input::TouchDown(int id, Vec2 p) {
    std::erase_if(endNextFrame_, [id](const auto& e) { return e.first == id; });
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
            if (t.phase != TouchPhase::Began && (t.position.x != p.x || t.position.y != p.y)) t.phase = TouchPhase::Moved;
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
        if (t.phase == TouchPhase::Began) endNextFrame_.emplace_back(id, canceled);
        else t.phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
    }
}

void Input::PointerDown(Vec2 p) {
    pointerPosition_ = p;
    if (!pointerHeld_) pointerPressed_ = true;
    pointerHeld_ = true;
}

void Input::PointerMove(Vec2 p) { pointerPosition_ = p; }

void Input::PointerUp() {
    if (pointerHeld_) pointerReleased_ = true;
    pointerHeld_ = false;
}

void Input::ReleaseAll() {
    for (int k = 0; k < static_cast<int>(Key::Count); ++k) SetKey(static_cast<Key>(k), false);
    for (auto& t : touches_) t.phase = TouchPhase::Canceled;
    PointerUp();
}

}  // namespace soar
