#pragma once
// Sound effects play only while the player has them switched on.
#include "core/GameController.h"
#include "platform/Object.h"

namespace soar {

inline bool SfxEnabled() { return GameController::instance && GameController::instance->sfxEnabled; }

/// Plays the source when effects are on; a missing source or clip stays silent.
inline void PlaySfx(AudioSource* source) {
    if (source && source->clip && SfxEnabled()) source->Play();
}

}  // namespace soar
