/*
 * Converts a ghost's poses to a byte string and back, assembling each number by shifts so the
 * format does not depend on the machine's byte order. Encode writes whatever it holds; Decode
 * checks the header, then the length, then each pose, and yields either the whole path or nothing.
 */
#include "core/GhostPath.h"

#include <cmath>
#include <cstring>

namespace soar {

namespace {

constexpr std::string_view kMagic{"soarloop-ghost1\n", 16};
// 15 bytes as stored, without the padding the struct may have in memory. Encode's writes and
// Decode's offsets must change together with it.
constexpr std::size_t kPoseBytes = 3 * 4 + 3;

void PutFloat(std::string& out, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xff);
}

float GetFloat(const unsigned char* p) {
    std::uint32_t bits = 0;
    // Each byte is widened to unsigned 32 bits first, so shifting by 24 cannot overflow a signed
    // int.
    for (int i = 0; i < 4; ++i) bits |= std::uint32_t(p[i]) << (8 * i);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

}  // namespace

// The magic, the pose count (4 bytes, little-endian), then per pose x, y and heading as little-endian
// floats and three bytes: animation, frame, mirrored.
std::string GhostPath::Encode() const {
    std::string out(kMagic);
    const auto n = static_cast<std::uint32_t>(poses.size());
    for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xff);
    for (const GhostPose& p : poses) {
        PutFloat(out, p.x);
        PutFloat(out, p.y);
        PutFloat(out, p.heading);
        out += static_cast<char>(p.animation);
        out += static_cast<char>(p.frame);
        out += static_cast<char>(p.upsideDown ? 1 : 0);
    }
    return out;
}

std::optional<GhostPath> GhostPath::Decode(std::string_view bytes, std::string& error) {
    // substr shortens itself on short input, so the comparison is valid at any size; the size test
    // then guarantees the four count bytes read below.
    if (bytes.substr(0, kMagic.size()) != kMagic || bytes.size() < kMagic.size() + 4) {
        error = "not a ghost path";
        return std::nullopt;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + kMagic.size();
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= std::uint32_t(p[i]) << (8 * i);
    p += 4;
    // The cap comes before the reserve, so a damaged count cannot request a huge allocation. The
    // length must match exactly: two poses take 16 + 4 + 30 = 50 bytes.
    if (n > kMaxPoses || bytes.size() != kMagic.size() + 4 + std::size_t(n) * kPoseBytes) {
        error = "the path's length does not match its poses";
        return std::nullopt;
    }
    GhostPath path;
    path.poses.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i, p += kPoseBytes) {
        GhostPose pose{GetFloat(p), GetFloat(p + 4), GetFloat(p + 8), p[12], p[13], p[14] != 0};
        // NaN and infinity are refused, as is a mirrored byte other than 0 or 1. Animation and
        // frame numbers pass through without a range check.
        if (!std::isfinite(pose.x) || !std::isfinite(pose.y) || !std::isfinite(pose.heading) || p[14] > 1) {
            error = "pose " + std::to_string(i) + " is damaged";
            return std::nullopt;
        }
        path.poses.push_back(pose);
    }
    return path;
}

}  // namespace soar
