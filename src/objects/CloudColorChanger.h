#pragma once
// A foreground cloud that takes the colour of the background the storm flashes.
#include "platform/Object.h"
#include "platform/Resources.h"

namespace soar {

class CloudColorChanger : public BehaviourOf<CloudColorChanger> {
public:
    /// One sprite per background index.
    SpriteArray frames;
    void SetColor(int n);
    /// Takes the recoloured frames of the tile's sprite (NAME_bg_0, ...), when the art provides them.
    void SetUpTile();
};

}  // namespace soar
