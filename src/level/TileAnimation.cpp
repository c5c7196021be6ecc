#include "level/TileAnimation.h"

#include "platform/Runtime.h"

namespace soar {

void TileAnimation::Start() {
    // Without frames the renderer keeps whatever it shows.
    if (SpriteRenderer* r = object().renderer(); r && !sprites.empty())
        r->loop = {&sprites, framesPerSecond, Time::time()};
}

}  // namespace soar
