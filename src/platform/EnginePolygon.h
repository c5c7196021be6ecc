#pragma once
// The engine's polygon of a collider's points, built without the engine's own checks, which assert
// on a shape it cannot use and end the game even in a release build.
#include <box2d/b2_polygon_shape.h>

namespace soar {

/// False for fewer than 3 or more than 8 points, a point not finite, or what is left after the
/// engine's welding and hull not a polygon it can use. Otherwise `poly` holds exactly what
/// `b2PolygonShape::Set` makes of the points, vertex for vertex and bit for bit.
bool PolygonIsSound(const b2Vec2* points, int count, b2PolygonShape& poly);

}  // namespace soar
