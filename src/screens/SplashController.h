#pragma once
// The maker's splash: the badge drops in, dust puffs up, two doves fly off, then the title screen.
#include <array>

#include "platform/Object.h"

namespace soar {

class TransitionController;
struct AudioClip;

class SplashController : public BehaviourOf<SplashController> {
public:
    TransitionController* transition = nullptr;
    /// The legal notice line at the bottom of the screen.
    Object* copyright = nullptr;
    /// The maker's badge, with a SpriteAnimator holding "quenlix_anim".
    Object* quenlix = nullptr;
    /// With a SpriteAnimator holding "dust_anim".
    Object* dustPuff = nullptr;
    /// With SpriteAnimators holding "dove_flying_anim".
    std::array<Object*, 2> doves{};
    std::array<Object*, 2> shadows{};
    bool starting = false;
    // Seconds of scene time from the splash's start.
    float splashTime = 3.8f;
    float timeForDust = 0.8f;
    float idleTime = 0.9f;
    float startTime = 0;
    bool startFlying = false;
    float quenlixSoundTime = 2.25f;
    bool quenlixSoundPlayed = false;
    float chirpSoundTime1 = 0.15f;
    float chirpSoundTime2 = 0.95f;
    /// Chirps played so far: 0, 1 or 2.
    int chirpSoundPlayed = 0;
    float puffSoundTime = 1.75f;
    bool puffSoundPlayed = false;
    AudioSource* audio = nullptr;
    const AudioClip* quenlixSoundClip = nullptr;
    const AudioClip* chirpClip = nullptr;
    const AudioClip* puffClip = nullptr;

    static constexpr Vec3 kDoveTarget0{-2, 1, 5};
    static constexpr Vec3 kDoveTarget1{2, 1, -1};

    void Start() override;
    void Update() override;

private:
    void PlayClip(const AudioClip* clip, float volume);
};

}  // namespace soar
