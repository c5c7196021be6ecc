/*
 * Derives the frame from elapsed clock time multiplied by the rate, so skipped updates do not slow
 * an animation down. Init or Reset stamps the start, UpdateAnimation then picks the frame, and
 * Animate bypasses the clock with a frame given by the caller.
 */
#include "core/FrameAnimation.h"

#include "platform/Runtime.h"

namespace soar {

float FrameAnimation::Now() const { return useRealTime ? Time::realtimeSinceStartup() : Time::time(); }

void FrameAnimation::Init(const SpriteArray& frames, float fps, bool looping) {
    sprites = frames;
    framesPerSecond = fps;
    loop = looping;
    startTime = Now();
}

// The clock is chosen first, since the other Init stamps startTime from it.
void FrameAnimation::Init(const SpriteArray& frames, float fps, bool looping, bool realTime) {
    useRealTime = realTime;
    Init(frames, fps, looping);
}

void FrameAnimation::Reset() { startTime = Now(); }

int FrameAnimation::ElapsedFrames() const {
    float e = Now() - startTime + offset;
    return static_cast<int>(e * framesPerSecond);
}

void FrameAnimation::UpdateAnimation(SpriteRenderer& renderer) {
    int i = ElapsedFrames();
    // A negative offset can put the elapsed time below zero; the first frame shows until it
    // catches up.
    if (i < 0) i = 0;
    index = i;
    int n = static_cast<int>(sprites.size());
    if (n == 0) return;
    if (loop || i < n) {
        index = i % n;
        renderer.sprite = sprites[index];
    }
}

void FrameAnimation::UpdateAnimation() {
    float e = Now() - startTime + offset;
    int i = static_cast<int>(e * framesPerSecond);
    index = i;
    int n = static_cast<int>(sprites.size());
    if (n > 0 && (loop || i < n)) index = i % n;
}

void FrameAnimation::Animate(SpriteRenderer& renderer, int i) {
    int n = static_cast<int>(sprites.size());
    if (n == 0) return;
    index = (i < 0 ? 0 : i) % n;
    renderer.sprite = sprites[index];
}

bool FrameAnimation::IsFinished() const {
    if (loop) return false;
    return static_cast<int>((Now() - startTime) * framesPerSecond) >= static_cast<int>(sprites.size());
}

bool FrameAnimation::IsFinishing() const {
    if (loop) return false;
    // True only while the last frame is due: four sprites at 10 fps give 0.3 to 0.4 seconds, after
    // which IsFinished takes over.
    return static_cast<int>((Now() - startTime) * framesPerSecond) == static_cast<int>(sprites.size()) - 1;
}

}  // namespace soar
