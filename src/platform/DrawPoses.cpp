#include "platform/DrawPoses.h"

#include <cmath>
#include <iterator>

#include "platform/Object.h"
#include "platform/Scene.h"

namespace soar {

namespace {
// More than a level ever has moving at once: the bird, its flock, the tiles on paths in view.
constexpr std::size_t kTrackRoom = 256;
constexpr std::size_t kSpareTracks = 64;
}  // namespace

DrawPoses::DrawPoses() {
    tracks_.reserve(kTrackRoom);
    spare_.reserve(kTrackRoom);
    // A key or a shadow is given to Stepped when it first shows, in flight.
    stepped_.reserve(kTrackRoom);
    // Nodes made up front, under keys that are only ever compared, so that a level's first movers
    // take them too.
    static const char keys[kSpareTracks] = {};
    for (const char& k : keys) tracks_.emplace(reinterpret_cast<const Object*>(&k), Track{});
    while (!tracks_.empty()) spare_.push_back(tracks_.extract(tracks_.begin()));
}

DrawPoses::Track& DrawPoses::TrackOf(const Object* o) {
    auto it = tracks_.find(o);
    if (it != tracks_.end()) return it->second;
    if (spare_.empty()) return tracks_[o];
    Tracks::node_type node = std::move(spare_.back());
    spare_.pop_back();
    node.key() = o;
    node.mapped() = Track{};
    return tracks_.insert(std::move(node)).position->second;
}

const std::vector<Object*>& DrawPoses::Movers(const Scene& scene) {
    // From the scene's few objects with a body, not from every root (a long run has many chunks).
    movers_.clear();
    for (Object* o : scene.bodied())
        if (Moves(*o)) movers_.push_back(o);
    return movers_;
}

DrawPoses::Pose DrawPoses::PoseOf(const Object& o) { return {o.localPosition().xy(), o.localRotation()}; }

bool DrawPoses::Moves(const Object& o) {
    return !o.parent() && !o.destroyed() && o.body() && o.body()->type != BodyType::Static;
}

void DrawPoses::Stepped(Object& moved) {
    for (const Handle<Object>& h : stepped_)
        if (h.get() == &moved) return;
    stepped_.emplace_back(moved);
}

void DrawPoses::StepStarted(Scene& scene) {
    // The step's own hooks and the engine add no mover with a track of this step, so the tracks
    // started here are all the step needs to look at again (the map's entries stay where they are).
    stepping_.clear();
    for (Object* o : Movers(scene)) {
        Track& t = TrackOf(o);
        t.started = t.hooked = PoseOf(*o);
        t.startedAt = step_;
        stepping_.push_back({o, &t});
    }
    std::erase_if(stepped_, [](const Handle<Object>& h) { return !h; });
    for (const Handle<Object>& h : stepped_) {
        Track& t = TrackOf(h.get());
        if (t.startedAt == step_) continue;  // a body of its own already tracks it
        t.started = t.hooked = PoseOf(*h.get());
        t.startedAt = step_;
    }
    Vec3 c = scene.camera().position;
    camera_.started = camera_.hooked = {c.xy(), 0};
    camera_.startedAt = step_;
}

void DrawPoses::HooksDone(const Scene&) {
    for (auto [o, t] : stepping_)
        if (Moves(*o)) t->hooked = PoseOf(*o);
}

bool DrawPoses::Blend(Track& t, Pose ended, bool codeMoveIsJump) {
    // Blended only when nothing moved it between the two steps (an object made since at the same
    // address fails this too), no code set its place in this step, and the move is a flight's.
    bool continuous = t.endedAt == t.startedAt - 1 && t.started == t.ended;
    bool stepped = !codeMoveIsJump || t.hooked.position == t.started.position;
    bool near = (ended.position - t.ended.position).Length() < kJump;
    t.blend = continuous && stepped && near;
    t.previous = t.ended;
    t.ended = ended;
    t.endedAt = t.startedAt;
    return t.blend;
}

void DrawPoses::StepEnded(Scene& scene) {
    for (auto [o, t] : stepping_)
        if (Moves(*o)) Blend(*t, PoseOf(*o), true);
    stepping_.clear();
    // Code moves them in the step: that is their flight, not a jump.
    for (const Handle<Object>& h : stepped_) {
        const Object* o = h.get();
        auto it = o ? tracks_.find(o) : tracks_.end();
        if (it != tracks_.end() && it->second.startedAt == step_ && it->second.endedAt != step_)
            Blend(it->second, PoseOf(*o), false);
    }
    // The view follows by code inside the step, which is how it moves, not a jump.
    if (camera_.startedAt == step_) Blend(camera_, {scene.camera().position.xy(), 0}, false);
    for (auto it = tracks_.begin(); it != tracks_.end();) {
        auto next = std::next(it);
        if (it->second.endedAt != step_) spare_.push_back(tracks_.extract(it));
        it = next;
    }
    ++step_;
}

void DrawPoses::Clear() {
    stepping_.clear();
    while (!tracks_.empty()) spare_.push_back(tracks_.extract(tracks_.begin()));
    stepped_.clear();
    leaders_.clear();
    camera_ = {};
}

namespace {
float LerpAngle(float from, float to, float alpha) {
    float d = std::remainder(to - from, 360.f);
    return to - d * (1 - alpha);
}
}  // namespace

bool DrawPoses::Drawn(const Object& root, float alpha, Vec2& position, float& rotation) const {
    auto it = tracks_.find(&root);
    if (it == tracks_.end()) return false;
    const Track& t = it->second;
    // Moved by code after the last step (a respawn, say): drawn where it now is.
    if (!t.blend || t.endedAt != step_ - 1 || !(PoseOf(root) == t.ended)) return false;
    position = t.previous.position + (t.ended.position - t.previous.position) * alpha;
    rotation = LerpAngle(t.previous.rotation, t.ended.rotation, alpha);
    return true;
}

Vec3 DrawPoses::DrawnCamera(Scene& scene, float alpha) const {
    Vec3 now = scene.camera().position;
    const Track& t = camera_;
    if (!t.blend || t.endedAt != step_ - 1 || !(now.xy() == t.ended.position)) return now;
    Vec2 p = t.previous.position + (t.ended.position - t.previous.position) * alpha;
    return {p.x, p.y, now.z};
}

void DrawPoses::Follow(const Object& follower, const Object* leader) { leaders_[&follower] = leader; }

bool DrawPoses::Leader(const Object& follower, const Object*& leader) const {
    auto it = leaders_.find(&follower);
    if (it == leaders_.end()) return false;
    leader = it->second;
    return true;
}

}  // namespace soar
