/*
 * Shows the frame at a given index; an index outside the list changes nothing.
 */
#include "player/CloudColorChanger.h"

namespace soar {

void CloudColorChanger::SetColor(int n) {
    if (frames.empty() || n < 0 || n >= static_cast<int>(frames.size())) return;
    if (auto* r = object().renderer()) r->sprite = frames[static_cast<std::size_t>(n)];
}

}  // namespace soar
