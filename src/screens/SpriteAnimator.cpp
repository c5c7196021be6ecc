#include "screens/SpriteAnimator.h"

namespace soar {

const SpriteAnimator::State* SpriteAnimator::Find(const std::string& name) const {
    for (const State& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

void SpriteAnimator::Start() {
    if (started_) return;
    started_ = true;
    // Plays the initial state unless something already chose one.
    if (current_.empty()) {
        ResetToInitial();
        if (!current_.empty()) Play(current_);
    }
}

void SpriteAnimator::Play(const std::string& name) {
    const State* s = Find(name);
    if (!s) return;
    current_ = name;
    anim_.Init(s->frames, s->framesPerSecond, s->loop);
    playing_ = true;
    if (SpriteRenderer* r = object().renderer(); r && !s->frames.empty()) r->sprite = s->frames.front();
}

void SpriteAnimator::Stop() {
    // Stopped before its first frame: it must not start playing by itself later.
    if (current_.empty()) ResetToInitial();
    playing_ = false;
}

void SpriteAnimator::ResetToInitial() {
    const State* s = initialState.empty() ? (states.empty() ? nullptr : &states.front()) : Find(initialState);
    playing_ = false;
    if (!s) return;
    current_ = s->name;
    anim_.Init(s->frames, s->framesPerSecond, s->loop);
    if (SpriteRenderer* r = object().renderer(); r && !s->frames.empty()) r->sprite = s->frames.front();
}

void SpriteAnimator::Update() {
    if (!playing_) return;
    // A one-shot state holds its last frame.
    if (SpriteRenderer* r = object().renderer()) anim_.UpdateAnimation(*r);
}

}  // namespace soar
