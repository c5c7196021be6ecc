#pragma once
// The path a daily best flew, pose by pose from its take-off on, kept beside its recording so that
// its ghost can fly it again without a second world.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace soar {

struct GhostPose {
    float x = 0, y = 0;
    /// Degrees, as the bird's body turns.
    float heading = 0;
    /// The bird's animation (PlayerController::PlayerAnimation) and its frame.
    std::uint8_t animation = 0;
    std::uint8_t frame = 0;
    /// The sprite is mirrored vertically.
    bool upsideDown = false;
    bool operator==(const GhostPose&) const = default;
};

struct GhostPath {
    /// A path is never longer (two hours of flight at 50 steps a second).
    static constexpr std::size_t kMaxPoses = 360'000;
    /// One pose per physics step, the first at the take-off.
    std::vector<GhostPose> poses;

    std::string Encode() const;
    /// Nothing, with `error`, for bytes that are not a whole path.
    static std::optional<GhostPath> Decode(std::string_view bytes, std::string& error);
};

}  // namespace soar
