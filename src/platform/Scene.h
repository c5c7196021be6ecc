#pragma once
// A scene: its objects, its physics world, its camera, its timers and routines.
#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/Object.h"
#include "platform/Routine.h"

namespace soar {

class Physics;
class Runtime;

struct Camera {
    Vec3 position{0, 0, -10};
    /// Half the view's height in world units.
    float orthographicSize = 1.2f;
    Color backgroundColor = Color::FromBytes(139, 149, 109);
    /// An opaque layer over the view (a scene change's cover): at depth `coverDepth` (infinity: none),
    /// opaque from `coverMin` to `coverMax` (world units). While it spans the whole drawn view, what
    /// lies farther is hidden and is not drawn.
    float coverDepth = std::numeric_limits<float>::infinity();
    Vec2 coverMin, coverMax;
    /// Width / height of the drawn view.
    float aspect() const;
    /// Game-screen pixels (from the bottom-left of the drawn view) to world units.
    Vec2 ScreenToWorldPoint(Vec2 screen) const;
    Vec2 WorldToScreenPoint(Vec2 world) const;
};

/// Hook order and what hooks may do are written on Behaviour (Object.h).
class Scene {
public:
    Scene(Runtime& runtime, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    Runtime& runtime() const { return runtime_; }
    Camera& camera() { return camera_; }
    Physics& physics() { return *physics_; }

    /// A new empty root object.
    Object& CreateObject(std::string name);
    /// Takes a detached tree as a root of this scene.
    Object& Adopt(std::unique_ptr<Object> root);
    /// A copy of `original` (children, components, behaviours) as a new root, awoken at once.
    Object& Instantiate(const Object& original, Vec3 position, float rotation = 0);
    Object& Instantiate(const Object& original);
    /// Removes the object (and its children) at the end of the frame, or after `delay` seconds.
    /// Without a delay it reads as removed at once: Find, handles and its own hooks see it gone.
    void Destroy(Object& object, float delay = 0);

    // Pools: an effect made every few frames is taken from the copies of its template that are done
    // with, made fresh again (Object::ResetFrom), instead of allocated anew.
    /// As Instantiate, from `original`'s pool when it keeps a copy; the copy cannot be told from a new one.
    Object& InstantiatePooled(const Object& original, Vec3 position, float rotation = 0);
    /// As Destroy, but a root that InstantiatePooled made goes back to its pool instead of being freed;
    /// its OnDestroy runs all the same. Anything else is simply removed.
    void Recycle(Object& copy, float delay = 0);
    /// Makes copies of `original` ahead, so that `count` of them can live at once without allocating.
    void WarmPool(const Object& original, std::size_t count);
    /// Most copies a pool keeps; past that one given back is freed, so a burst holds no memory for good.
    static constexpr std::size_t kPoolKeep = 64;
    struct PoolStats {
        /// Copies made for the pool so far, those in use included.
        std::size_t made = 0;
        /// Copies waiting for reuse.
        std::size_t kept = 0;
    };
    PoolStats PoolOf(const Object& original) const;
    /// Keeps a root object (with its children) through scene loads.
    void DontDestroyOnLoad(Object& object);

    Object* Find(std::string_view name) const;
    Object* FindWithTag(std::string_view tag) const;
    std::vector<Object*> FindObjectsWithTag(std::string_view tag) const;
    template <class T>
    T* FindBehaviour() const {
        for (auto* b : behaviours_)
            if (b && !b->object().destroyed())
                if (auto* t = dynamic_cast<T*>(b)) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Object>>& roots() const { return roots_; }

    /// Calls `fn` after `seconds` of scene time unless `owner` is gone by then.
    void Invoke(Object* owner, float seconds, std::function<void()> fn);
    void StartRoutine(Object* owner, Routine routine);
    /// Runs the Awake of objects made since the last flush.
    void FlushAwake();

    // Run by the runtime's frame loop.
    void StartPending();
    void RunFixedUpdate();
    void RunUpdate();
    void RunTimers(double now);
    void ApplyDestroys(double now);
    void NotifyApplicationPause(bool paused);
    const std::vector<SpriteRenderer*>& renderers() const { return renderers_; }
    /// Objects that carry placed tiles (entries may be null).
    const std::vector<Object*>& placedCarriers() const { return carriers_; }
    /// Objects with a body, in no particular order (roots or not, of any body type).
    const std::vector<Object*>& bodied() const { return bodied_; }

private:
    friend class Object;
    friend class Runtime;
    void Register(Object& o);
    void Unregister(Object& o);
    std::unique_ptr<Object> TakeRoot(Object& root);
    /// Takes the roots kept from the last scene, ahead of this scene's own in roots and in hook order.
    void AdoptKept(std::vector<std::unique_ptr<Object>> kept);
    /// Moves every timer, routine and delayed removal `seconds` along this scene's clock.
    void ShiftClock(double seconds);
    /// Takes over `from`'s timers, routines and delayed removals that belong to `nodes`, shifted by `seconds`.
    void TakeScheduled(Scene& from, const std::unordered_set<const Object*>& nodes, double seconds);
    void DestroyNow(Object& object, bool keep = false);
    /// The pool of `original`, made on first use.
    int PoolIndex(const Object& original);
    /// `object` became active: its behaviours asleep in no walk join theirs again.
    void Woke(Object& object);
    /// Room in every walk for all the registered behaviours, and in the scene's lists for more, made
    /// when a copy joins.
    void RoomForCopies();
    static void InsertOrdered(std::vector<Behaviour*>& list, const std::vector<std::size_t*>& cursors, Behaviour* b);
    static void EraseAt(std::vector<Behaviour*>& list, const std::vector<std::size_t*>& cursors, std::size_t at);
    static void EraseOrdered(std::vector<Behaviour*>& list, const std::vector<std::size_t*>& cursors, Behaviour* b);
    /// Runs the Awake of the behaviours within `tree` made since the last flush.
    void FlushAwake(Object& tree);
    void MakeLive(Behaviour* b);
    /// Takes `b` out of every live list but `skip` (the walk that found it asleep takes it out of its own).
    void LeaveLive(Behaviour* b, const std::vector<Behaviour*>* skip = nullptr);
    template <class Fn>
    void ForEachLiveBehaviour(std::vector<Behaviour*>& list, std::vector<std::size_t*>& cursors, Fn&& fn);

    Runtime& runtime_;
    std::string name_;
    Camera camera_;
    std::unique_ptr<Physics> physics_;
    std::vector<std::unique_ptr<Object>> roots_;
    std::vector<Behaviour*> behaviours_;
    std::vector<Behaviour*> pendingAwake_;
    std::vector<Behaviour*> awakeBatch_;
    // What the walks visit, each in registration order: behaviours waiting for Start, and started
    // ones whose object was active when last walked. The rest sleep with their inactive objects, so a
    // frame costs what is shown, not what exists (the hidden chunks of a run).
    std::vector<Behaviour*> starting_;
    std::vector<Behaviour*> live_;
    // The live ones that override Update, and those that override FixedUpdate: what those two walks visit.
    std::vector<Behaviour*> liveUpdate_;
    std::vector<Behaviour*> liveFixed_;
    // The positions of the walks under way over each list, kept on their entry as it changes.
    std::vector<std::size_t*> startCursors_;
    std::vector<std::size_t*> liveCursors_;
    std::vector<std::size_t*> updateCursors_;
    std::vector<std::size_t*> fixedCursors_;
    std::vector<SpriteRenderer*> renderers_;
    std::vector<Object*> carriers_;
    std::vector<Object*> bodied_;
    std::size_t carrierHoles_ = 0;
    bool behavioursDirty_ = false;
    bool renderersDirty_ = false;
    std::size_t behaviourHoles_ = 0;
    std::size_t rendererHoles_ = 0;
    static constexpr double kNever = 1e300;
    // Delayed removals and timers wait in heaps by due time, so a frame looks only at what is due,
    // however many wait. Each keeps the id of its object: one removed meanwhile reads as gone.
    struct PendingDestroy {
        Object* object;
        std::uint64_t id;
        double when;
        /// Order of asking: what falls due together goes in this order.
        std::uint64_t seq;
        /// Back to its pool rather than freed.
        bool keep = false;
    };
    static constexpr std::size_t kReservedDestroys = 256, kReservedTree = 1024, kReservedAwake = 256;
    std::vector<PendingDestroy> destroys_;
    std::vector<PendingDestroy> dueDestroys_;
    struct Timer {
        Object* owner;
        std::uint64_t ownerId;
        double when;
        std::uint64_t seq;
        std::function<void()> fn;
    };
    std::vector<Timer> timers_;
    std::vector<Timer> dueTimers_;
    std::uint64_t scheduled_ = 0;
    double nextDestroy_ = kNever;
    double nextTimer_ = kNever;
    std::vector<Object*> destroyOrder_;
    std::vector<Object*> destroyStack_;
    struct RoutineEntry {
        Object* owner;
        Routine routine;
    };
    // A list, so that a routine may start others while it is being resumed.
    std::list<RoutineEntry> routines_;
    struct Pool {
        const Object* original;
        // Its id, so that another object made where a freed original was is not taken for it.
        std::uint64_t originalId;
        std::vector<std::unique_ptr<Object>> kept;
        std::size_t made = 0;
    };
    std::vector<Pool> pools_;
};

}  // namespace soar
