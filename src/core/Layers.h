#pragma once
// The collision layers and object tags the game's code compares. The tile table names layers by
// these names; chunk tools print the numbers.
#include <optional>
#include <string_view>

namespace soar {

namespace Layers {
/// Markers, triggers and anything else the bird flies through.
inline constexpr int Default = 0;
inline constexpr int Player = 8;
/// Rock: crashes the bird; masses of it lose their inner colliders.
inline constexpr int Solid = 9;
/// The followers. The level makes the player ignore the layer two above its own: this one.
inline constexpr int Follower = Player + 2;
/// The bird after its crash: it lies on the rock and meets nothing else, no trigger either.
inline constexpr int Fallen = 13;
/// How many layers the runtime keeps pairs for.
inline constexpr int kCount = 32;
/// Stars, moon and far clouds (drawn at depth 4).
inline constexpr int FarBackground = 11;
/// Grass, trees and near clouds: in front of the rock, behind the bird (depth 0.1).
inline constexpr int Foreground = 12;
/// Just in front of the background columns (depth 1.95).
inline constexpr int NearBackground = 14;
/// Columns behind the play plane (depth 2).
inline constexpr int Background = 15;

struct Named {
    const char* name;
    int layer;
};
inline constexpr Named kNames[] = {
    {"Default", Default},       {"Player", Player},
    {"Solid", Solid},           {"Follower", Follower},
    {"Fallen", Fallen},         {"FarBackground", FarBackground},
    {"Foreground", Foreground}, {"NearBackground", NearBackground},
    {"Background", Background},
};

/// The layer called `name` (exact spelling); none for a name not listed above.
constexpr std::optional<int> FromName(std::string_view name) {
    for (const Named& n : kNames)
        if (name == n.name) return n.layer;
    return std::nullopt;
}
/// The name of a layer; nullptr for a layer without one.
constexpr const char* NameOf(int layer) {
    for (const Named& n : kNames)
        if (n.layer == layer) return n.name;
    return nullptr;
}
}  // namespace Layers

namespace Tags {
inline constexpr const char* Untagged = "Untagged";
inline constexpr const char* Player = "Player";
/// A dove slot: the tile map records it instead of placing anything.
inline constexpr const char* Bird = "Bird";
inline constexpr const char* Finish = "Finish";
inline constexpr const char* Boost = "Boost";
inline constexpr const char* AirFlowUp = "AirFlowUp";
inline constexpr const char* AirFlowRight = "AirFlowRight";
inline constexpr const char* AirFlowLeft = "AirFlowLeft";
inline constexpr const char* SquashBlock = "SquashBlock";
inline constexpr const char* FilledTile = "FilledTile";
inline constexpr const char* Lock = "Lock";
/// A switch until the bird has flown through it; then FilledTile.
inline constexpr const char* Switch = "Switch";
/// Recoloured by the camera with the background.
inline constexpr const char* ForegroundCloud = "ForegroundCloud";
}  // namespace Tags

}  // namespace soar
