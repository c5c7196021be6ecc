#pragma once
// The game's four shades, lightest first: the art is drawn in them, and so is everything the code colours.
#include "platform/Math.h"

namespace soar::shade {

inline constexpr Color kLight = Color::FromBytes(196, 207, 161);
inline constexpr Color kMid = Color::FromBytes(139, 149, 109);
inline constexpr Color kDark = Color::FromBytes(77, 83, 59);
inline constexpr Color kBlack = Color::FromBytes(31, 31, 31);
inline constexpr Color kAll[] = {kLight, kMid, kDark, kBlack};

}  // namespace soar::shade
