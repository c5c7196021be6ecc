#pragma once
// Plays an array of sprites at a fixed rate, the frame chosen from a clock rather than a counter,
// so any number of copies can share one clock and a paused animation resumes on the right frame.
#include "platform/Object.h"
#include "platform/Resources.h"

namespace soar {

class FrameAnimation {
public:
    SpriteArray sprites;
    float framesPerSecond = 0;
    /// Clock reading at the last Init or Reset.
    float startTime = 0;
    bool loop = false;
    /// The frame last computed; past the end of a one-shot animation it keeps the raw count.
    int index = 0;
    /// Seconds added to the elapsed time; shifts which frame shows, never when a one-shot ends.
    float offset = 0;
    /// false: scene time; true: real time (the transitions, which play while the game is paused).
    bool useRealTime = false;

    void Init(const SpriteArray& frames, float fps, bool looping);
    void Init(const SpriteArray& frames, float fps, bool looping, bool realTime);
    void Reset();
    void UpdateAnimation(SpriteRenderer& renderer);
    void UpdateAnimation();
    void Animate(SpriteRenderer& renderer, int i);
    /// Whole frames of the clock since the start, before wrapping: what UpdateAnimation would show.
    int ElapsedFrames() const;
    bool IsFinished() const;
    bool IsFinishing() const;
    int getIndex() const { return index; }
    void setFrameOffset(float seconds) { offset = seconds; }

private:
    float Now() const;
};

}  // namespace soar
