#pragma once
// Where moving things are drawn between two physics steps. Physics runs at 50 steps a second and
// frames at 60, so drawing the last step's poses repeats every sixth frame; drawing a blend of the
// last two steps' poses, weighted by how far the clock is into the next step, scrolls evenly.
// Only drawing reads these poses: the game's state and its traces never see them.
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Handle.h"
#include "platform/Math.h"

namespace soar {

class Object;
class Scene;

class DrawPoses {
public:
    DrawPoses();
    /// The roots whose bodies the world steps (dynamic and kinematic), with everything they carry; in
    /// a buffer kept between calls, so that a steady frame allocates nothing.
    const std::vector<Object*>& Movers(const Scene& scene);

    void StepStarted(Scene& scene);
    /// After the step's hooks, before the world steps: a body that code moved here jumped.
    void HooksDone(const Scene& scene);
    void StepEnded(Scene& scene);
    /// A new scene: nothing of the old one is blended into it.
    void Clear();

    /// The drawn pose of a root, or of an object moved in the step in its parent's frame; false when
    /// it is drawn where it is.
    bool Drawn(const Object& root, float alpha, Vec2& position, float& rotation) const;

    /// `moved` has no body of its own and is moved by code in the physics step (a tile on its path,
    /// a carried key, their shadows): it is blended between its last two steps' poses, read in its
    /// parent's frame, as a body is. What it carries moves with it.
    void Stepped(Object& moved);
    /// The objects given to Stepped; some may be gone (their handles read none).
    const std::vector<Handle<Object>>& stepped() const { return stepped_; }
    /// The drawn position of the scene's view.
    Vec3 DrawnCamera(Scene& scene, float alpha) const;

    /// `follower` is placed by code every frame from `leader`'s pose (or from the view's, for none):
    /// it is drawn moved by as much as its leader's drawn pose is moved.
    void Follow(const Object& follower, const Object* leader);
    bool Leader(const Object& follower, const Object*& leader) const;

    /// A step-to-step move longer than this (world units) is a jump, never blended.
    static constexpr float kJump = 0.5f;

private:
    struct Pose {
        Vec2 position;
        float rotation = 0;
        bool operator==(const Pose&) const = default;
    };
    struct Track {
        Pose started, hooked, ended, previous;
        long startedAt = -1, endedAt = -1;
        bool blend = false;
    };
    using Tracks = std::unordered_map<const Object*, Track>;
    /// The track of `o`, made from a node given back earlier where there is one: a thing that starts
    /// moving in flight allocates nothing.
    Track& TrackOf(const Object* o);
    static Pose PoseOf(const Object& o);
    static bool Moves(const Object& o);
    static bool Blend(Track& t, Pose ended, bool codeMoveIsJump);

    Tracks tracks_;
    std::vector<Tracks::node_type> spare_;
    std::vector<Object*> movers_;
    // The movers of the step under way and their tracks.
    std::vector<std::pair<Object*, Track*>> stepping_;
    std::vector<Handle<Object>> stepped_;
    Track camera_;
    long step_ = 0;
    std::unordered_map<const Object*, const Object*> leaders_;
};

}  // namespace soar
