#pragma once
// Authored sprite animations played by state name, on scene time (the splash's logo, dust and doves).
#include <string>
#include <vector>

#include "core/FrameAnimation.h"
#include "platform/Object.h"

namespace soar {

class SpriteAnimator : public BehaviourOf<SpriteAnimator> {
public:
    struct State {
        std::string name;
        SpriteArray frames;
        float framesPerSecond = 12;
        bool loop = false;
    };
    std::vector<State> states;
    /// The state a reset returns to; empty: the first of `states`.
    std::string initialState;

    void Start() override;
    void Update() override;

    /// Starts the named state from its first frame; an unknown name changes nothing.
    void Play(const std::string& state);
    /// Holds the frame now shown until the next Play.
    void Stop();
    /// Back to the initial state's first frame, stopped.
    void ResetToInitial();
    const std::string& current() const { return current_; }
    bool playing() const { return playing_; }

private:
    const State* Find(const std::string& name) const;
    FrameAnimation anim_;
    std::string current_;
    bool playing_ = false;
    bool started_ = false;
};

}  // namespace soar
