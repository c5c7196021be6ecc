/*
 * Plays a timed sequence and then hands over to the title scene. Start hides the badge and the
 * dust, loads the clips and stores the start time, so it must run before Update, which needs that
 * time and the audio source. Update compares the elapsed seconds with the thresholds, while flags,
 * a chirp counter and the renderers' enabled state remember which steps are done. A press or the
 * time limit starts a fade, and the scene changes once no fade is running.
 */
#include "screens/SplashController.h"

#include "core/GameController.h"
#include "core/Utils.h"
#include "platform/Runtime.h"
#include "screens/Button.h"
#include "screens/SceneNames.h"
#include "screens/SpriteAnimator.h"
#include "screens/TransitionController.h"

namespace soar {

namespace {
constexpr float kWideAspect = 2.15f;

SpriteAnimator* AnimatorOf(Object* o) { return o ? o->GetBehaviour<SpriteAnimator>() : nullptr; }
bool RendererOn(Object* o) { return o && o->renderer() && o->renderer()->enabled; }
}  // namespace

void SplashController::Start() {
    if (transition) transition->Fade(TransitionController::State::FadeOut);
    Scene& scene = *object().scene();
    if (copyright) {
        float y = Utils::GetCorner(Utils::Corner::BottomLeft).y + 0.09f;
        if (scene.camera().aspect() > kWideAspect) y += 0.06f;
        copyright->setPosition({0, y, 0});
    }
    startTime = Time::time();
    // A disabled renderer doubles as the "not shown yet" mark that Update tests before it starts
    // either animation.
    for (Object* o : {dustPuff, quenlix}) {
        if (!o) continue;
        if (o->renderer()) o->renderer()->enabled = false;
        if (SpriteAnimator* a = AnimatorOf(o)) a->Stop();
    }
    Resources& res = Runtime::Get().resources();
    audio = &object().AddAudioSource();
    quenlixSoundClip = res.LoadClip("sfx/quenlix_sound");
    chirpClip = res.LoadClip("sfx/bird");
    puffClip = res.LoadClip("sfx/quenlixthud1");
}

// Callers mark a sound as played whether or not it was heard, so one skipped while effects are off
// is not made up later.
void SplashController::PlayClip(const AudioClip* clip, float volume) {
    audio->clip = clip;
    audio->volume = volume;
    // A missing clip stays silent.
    if (clip && GameController::instance && GameController::instance->sfxEnabled) audio->Play();
}

void SplashController::Update() {
    float t = Time::time() - startTime;
    if (t >= idleTime && quenlix && !RendererOn(quenlix)) {
        if (quenlix->renderer()) quenlix->renderer()->enabled = true;
        if (SpriteAnimator* a = AnimatorOf(quenlix)) {
            a->ResetToInitial();
            a->Play("quenlix_anim");
        }
    }
    if (t >= puffSoundTime && !puffSoundPlayed) {
        PlayClip(puffClip, 0.5f);
        puffSoundPlayed = true;
    }
    if (t >= quenlixSoundTime && !quenlixSoundPlayed) {
        PlayClip(quenlixSoundClip, 1);
        quenlixSoundPlayed = true;
    }
    // The second chirp is tested first, so the two never play in the same frame.
    if (t > chirpSoundTime2 && chirpSoundPlayed == 1) {
        chirpSoundPlayed = 2;
        PlayClip(chirpClip, 1);
    }
    // After a long first frame that ends at t = 1.2, the first chirp plays here and the second
    // follows in the next frame.
    if (t > chirpSoundTime1 && chirpSoundPlayed == 0) {
        chirpSoundPlayed = 1;
        PlayClip(chirpClip, 1);
    }
    // With the default times the dust appears at 0.9 + 0.8 = 1.7 s.
    if (t >= idleTime + timeForDust && dustPuff && !RendererOn(dustPuff)) {
        if (dustPuff->renderer()) dustPuff->renderer()->enabled = true;
        if (SpriteAnimator* a = AnimatorOf(dustPuff)) {
            a->ResetToInitial();
            a->Play("dust_anim");
        }
    }
    if (t - idleTime > 0.433f) {
        if (!startFlying) {
            // The ground shadows take the flying shape too, when they have one.
            for (Object* d : {doves[0], doves[1], shadows[0], shadows[1]})
                if (SpriteAnimator* a = AnimatorOf(d)) a->Play("dove_flying_anim");
            startFlying = true;
        }
        // A fixed share of the way every frame, whatever the frame time.
        const Vec3 targets[2] = {kDoveTarget0, kDoveTarget1};
        // Each frame leaves 99% of the gap, so about 55% of it remains after 60 frames.
        for (int i = 0; i < 2; ++i)
            if (doves[i]) doves[i]->setPosition(doves[i]->position() + (targets[i] - doves[i]->position()) * 0.01f);
    }
    for (int i = 0; i < 2; ++i)
        if (doves[i] && shadows[i]) shadows[i]->setPosition({doves[i]->position().x, shadows[i]->position().y, 6});

    if (t > splashTime || Button::ReadPointer().pressed) {
        if (!starting) {
            if (transition) transition->Fade(TransitionController::State::FadeIn);
            starting = true;
        }
    } else if (!starting) {
        // Without this return, the state test below would load the title as soon as no fade was
        // running, even before the splash was over.
        return;
    }
    if (!transition || transition->state == TransitionController::State::None)
        Runtime::Get().LoadScene(SceneNames::TitleScreen);
}

}  // namespace soar
