#pragma once
// Far scenery of a chunk lags behind the camera, so the sky reads as deep behind the rock.
#include "platform/Object.h"

namespace soar {

class TileMap;

namespace Parallax {

/// Share of a camera move that a far sprite follows, per axis; columns keep to the ground line.
inline constexpr Vec2 kFar{0.5f, 0.7f};
inline constexpr Vec2 kBackground{0.75f, 1.f};
/// How far past the stretch its chunk is shown in (3 units round the player) the view's edge may
/// reach before a lagging sprite would show there: 3, less the camera's lead and half a view.
inline constexpr float kEdgeMargin = 0.2f;

/// Gives the far scenery among the chunk's placed tiles its lag, bounded by the chunk's own length
/// (read from its first map, the gameplay one). Tiles on the play plane are left alone.
void Apply(Object& chunk, const TileMap& active);

}  // namespace Parallax
}  // namespace soar
