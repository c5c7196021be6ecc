#include "platform/Scene.h"

#include <algorithm>
#include <unordered_set>

#include "platform/Physics.h"
#include "platform/Runtime.h"

namespace soar {

namespace {
// What the walks' lists are ordered by: the order of registration.
struct Order {
    bool operator()(const Behaviour* a, const Behaviour* b) const { return a->order() < b->order(); }
};

// Heap order: the earliest due on top, the first asked among equals.
template <class Entry>
bool LaterDue(const Entry& a, const Entry& b) {
    return a.when != b.when ? a.when > b.when : a.seq > b.seq;
}

template <class Entry>
void PushDue(std::vector<Entry>& heap, Entry e) {
    heap.push_back(std::move(e));
    std::push_heap(heap.begin(), heap.end(), LaterDue<Entry>);
}

// Moves every entry due by `now` into `due`, in the order they were asked for.
template <class Entry>
void PopDue(std::vector<Entry>& heap, double now, std::vector<Entry>& due) {
    while (!heap.empty() && heap.front().when <= now) {
        std::pop_heap(heap.begin(), heap.end(), LaterDue<Entry>);
        due.push_back(std::move(heap.back()));
        heap.pop_back();
    }
    std::sort(due.begin(), due.end(), [](const Entry& a, const Entry& b) { return a.seq < b.seq; });
}

template <class Entry>
double NextDue(const std::vector<Entry>& heap, double never) {
    return heap.empty() ? never : heap.front().when;
}

// The object behind an id, while it lives.
Object* Alive(std::uint64_t id) { return id ? detail::ObjectTable::Find(id) : nullptr; }
}  // namespace

void Scene::InsertOrdered(std::vector<Behaviour*>& list, const std::vector<std::size_t*>& cursors, Behaviour* b) {
    auto it = std::lower_bound(list.begin(), list.end(), b, Order{});
    const auto at = static_cast<std::size_t>(it - list.begin());
    list.insert(it, b);
    for (std::size_t* c : cursors)
        if (at <= *c) ++*c;
}

void Scene::EraseAt(std::vector<Behaviour*>& list, const std::vector<std::size_t*>& cursors, std::size_t at) {
    list.erase(list.begin() + static_cast<long>(at));
    // A walk on the removed entry goes on with the one that takes its place (the cursor may wrap
    // below zero; the walk's step brings it back).
    for (std::size_t* c : cursors)
        if (at <= *c) --*c;
}

void Scene::EraseOrdered(std::vector<Behaviour*>& list, const std::vector<std::size_t*>& cursors, Behaviour* b) {
    auto it = std::lower_bound(list.begin(), list.end(), b, Order{});
    if (it == list.end() || *it != b) it = std::find(list.begin(), list.end(), b);
    if (it != list.end()) EraseAt(list, cursors, static_cast<std::size_t>(it - list.begin()));
}

Scene::Scene(Runtime& runtime, std::string name)
    : runtime_(runtime), name_(std::move(name)), physics_(std::make_unique<Physics>(runtime)) {
    // Room for the removals that effects keep waiting, so that flight does not grow the heap.
    destroys_.reserve(kReservedDestroys);
    dueDestroys_.reserve(kReservedDestroys);
    // And for the Awake of what they make, whose two lists take turns.
    pendingAwake_.reserve(kReservedAwake);
    awakeBatch_.reserve(kReservedAwake);
    // And for taking down a chunk's tree when it falls far behind.
    destroyOrder_.reserve(kReservedTree);
    destroyStack_.reserve(kReservedTree);
}

Scene::~Scene() {
    for (auto& r : roots_) r->MarkDestroyed();
    // By index: an OnDestroy may still make objects here, which grows the list.
    for (std::size_t i = 0, n = behaviours_.size(); i < n; ++i)
        if (Behaviour* b = behaviours_[i]; b && b->awoken_) b->OnDestroy();
    // The physics world goes first: the components it points at are still alive then.
    physics_.reset();
    roots_.clear();
    pools_.clear();
}

void Scene::Register(Object& o) {
    for (auto& b : o.behaviours_) {
        if (b->registryIndex_ >= 0) continue;
        b->registryIndex_ = static_cast<long>(behaviours_.size());
        behaviours_.push_back(b.get());
        if (!b->awoken_) pendingAwake_.push_back(b.get());
        // Every walk sees it once; one that finds its object inactive lets it sleep.
        if (b->started_) {
            MakeLive(b.get());
        } else {
            b->slot_ = Behaviour::Slot::Starting;
            InsertOrdered(starting_, startCursors_, b.get());
        }
    }
    if (o.renderer_ && o.renderer_->registryIndex_ < 0) {
        o.renderer_->registryIndex_ = static_cast<long>(renderers_.size());
        renderers_.push_back(o.renderer_.get());
    }
    if (o.body_ && o.bodiedIndex_ < 0) {
        o.bodiedIndex_ = static_cast<long>(bodied_.size());
        bodied_.push_back(&o);
    }
    if (o.placed_ && o.placedIndex_ < 0) {
        o.placedIndex_ = static_cast<long>(carriers_.size());
        carriers_.push_back(&o);
    }
}

void Scene::Unregister(Object& o) {
    for (auto& b : o.behaviours_) {
        if (b->slot_ == Behaviour::Slot::Starting) EraseOrdered(starting_, startCursors_, b.get());
        else if (b->slot_ == Behaviour::Slot::Live) LeaveLive(b.get());
        b->slot_ = Behaviour::Slot::None;
        if (b->registryIndex_ >= 0) {
            behaviours_[b->registryIndex_] = nullptr;
            behavioursDirty_ = true;
            ++behaviourHoles_;
            b->registryIndex_ = -1;
        }
        std::erase(pendingAwake_, b.get());
    }
    if (o.renderer_ && o.renderer_->registryIndex_ >= 0) {
        renderers_[o.renderer_->registryIndex_] = nullptr;
        renderersDirty_ = true;
        ++rendererHoles_;
        o.renderer_->registryIndex_ = -1;
    }
    if (o.bodiedIndex_ >= 0) {
        Object* last = bodied_.back();
        bodied_[static_cast<std::size_t>(o.bodiedIndex_)] = last;
        last->bodiedIndex_ = o.bodiedIndex_;
        bodied_.pop_back();
        o.bodiedIndex_ = -1;
    }
    if (o.placedIndex_ >= 0) {
        carriers_[o.placedIndex_] = nullptr;
        ++carrierHoles_;
        o.placedIndex_ = -1;
    }
}

Object& Scene::CreateObject(std::string name) { return Adopt(std::make_unique<Object>(std::move(name))); }

Object& Scene::Adopt(std::unique_ptr<Object> root) {
    Object& r = *root;
    if (r.scene_) r.DetachFrom(r.scene_);
    r.parent_ = nullptr;
    roots_.push_back(std::move(root));
    r.AttachTo(this);
    return r;
}

Object& Scene::Instantiate(const Object& original, Vec3 position, float rotation) {
    auto copy = original.CloneTree();
    copy->localPosition_ = position;
    copy->localRotation_ = rotation;
    Object& r = Adopt(std::move(copy));
    FlushAwake(r);
    RoomForCopies();
    return r;
}

void Scene::RoomForCopies() {
    // A copy (a chunk's, at the level's start or well ahead of the bird) joins hidden; its behaviours
    // start and go live when it shows, in flight, and effects join and leave then. Each walk holds
    // some of the registered behaviours, and the registries keep the holes of what left until they
    // are half of them: with room for all of that and a quarter more, made here, none of the lists
    // grows in flight.
    auto room = [](auto& list, std::size_t need) {
        if (list.capacity() < need + need / 4) list.reserve(need + need / 2);
    };
    const std::size_t registered = behaviours_.size() - behaviourHoles_;
    for (std::vector<Behaviour*>* walk : {&starting_, &live_, &liveUpdate_, &liveFixed_}) room(*walk, registered);
    room(behaviours_, 2 * registered);
    room(renderers_, 2 * (renderers_.size() - rendererHoles_));
    room(bodied_, bodied_.size());
    room(roots_, roots_.size());
}

Object& Scene::Instantiate(const Object& original) {
    Vec3 p = original.position();
    return Instantiate(original, p, original.rotation());
}

void Scene::Destroy(Object& object, float delay) {
    const double when = runtime_.sceneTime() + std::max(0.f, delay);
    PushDue(destroys_, PendingDestroy{&object, object.id(), when, ++scheduled_});
    nextDestroy_ = NextDue(destroys_, kNever);
    if (delay <= 0) object.MarkDestroyed();
}

void Scene::Recycle(Object& copy, float delay) {
    const double when = runtime_.sceneTime() + std::max(0.f, delay);
    PushDue(destroys_, PendingDestroy{&copy, copy.id(), when, ++scheduled_, copy.pool_ >= 0});
    nextDestroy_ = NextDue(destroys_, kNever);
    if (delay <= 0) copy.MarkDestroyed();
}

int Scene::PoolIndex(const Object& original) {
    for (std::size_t i = 0; i < pools_.size(); ++i) {
        Pool& p = pools_[i];
        if (p.original != &original) continue;
        if (Alive(p.originalId) != &original) {
            // Another object where a freed original was: its copies are not this one's.
            p.originalId = original.id();
            p.kept.clear();
            p.made = 0;
        }
        return static_cast<int>(i);
    }
    pools_.push_back(Pool{&original, original.id(), {}, 0});
    pools_.back().kept.reserve(kPoolKeep);
    return static_cast<int>(pools_.size() - 1);
}

Object& Scene::InstantiatePooled(const Object& original, Vec3 position, float rotation) {
    const int index = PoolIndex(original);
    Pool& pool = pools_[static_cast<std::size_t>(index)];
    std::unique_ptr<Object> copy;
    while (!copy && !pool.kept.empty()) {
        copy = std::move(pool.kept.back());
        pool.kept.pop_back();
        if (!copy->ResetFrom(original)) copy.reset();
    }
    if (!copy) {
        copy = original.CloneTree();
        ++pool.made;
    }
    copy->pool_ = index;
    copy->localPosition_ = position;
    copy->localRotation_ = rotation;
    Object& r = Adopt(std::move(copy));
    FlushAwake(r);
    return r;
}

void Scene::WarmPool(const Object& original, std::size_t count) {
    Pool& pool = pools_[static_cast<std::size_t>(PoolIndex(original))];
    count = std::min(count, kPoolKeep);
    while (pool.kept.size() < count) {
        auto copy = original.CloneTree();
        // Reads as done with until it is taken, as one given back does.
        copy->MarkDestroyed();
        pool.kept.push_back(std::move(copy));
        ++pool.made;
    }
}

Scene::PoolStats Scene::PoolOf(const Object& original) const {
    for (const Pool& p : pools_)
        if (p.original == &original && Alive(p.originalId) == &original) return {p.made, p.kept.size()};
    return {};
}

void Scene::DontDestroyOnLoad(Object& object) { object.root().persistent_ = true; }

Object* Scene::Find(std::string_view name) const {
    std::vector<Object*> stack;
    for (auto& r : roots_) stack.push_back(r.get());
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        if (o->name == name && !o->destroyed()) return o;
        for (auto& c : o->children_) stack.push_back(c.get());
    }
    return nullptr;
}

std::vector<Object*> Scene::FindObjectsWithTag(std::string_view tag) const {
    std::vector<Object*> out, stack;
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        if (o->tag == tag && o->activeInHierarchy() && !o->destroyed()) out.push_back(o);
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
    }
    return out;
}

Object* Scene::FindWithTag(std::string_view tag) const {
    auto all = FindObjectsWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

void Scene::Invoke(Object* owner, float seconds, std::function<void()> fn) {
    const double when = runtime_.sceneTime() + seconds;
    PushDue(timers_, Timer{owner, owner ? owner->id() : 0, when, ++scheduled_, std::move(fn)});
    nextTimer_ = NextDue(timers_, kNever);
}

void Scene::StartRoutine(Object* owner, Routine routine) {
    if (!routine.done()) routines_.push_back({owner, std::move(routine)});
}

void Scene::FlushAwake() {
    while (!pendingAwake_.empty()) {
        // The batch's room is kept for the next flush (an effect is made every few frames); a flush
        // from inside an Awake makes its own.
        std::vector<Behaviour*> batch = std::move(awakeBatch_);
        batch.clear();
        batch.swap(pendingAwake_);
        for (Behaviour* b : batch) {
            if (b->awoken_ || b->object().destroyed()) continue;
            b->awoken_ = true;
            b->Awake();
        }
        batch.clear();
        awakeBatch_ = std::move(batch);
    }
}

void Scene::FlushAwake(Object& tree) {
    auto within = [&tree](const Behaviour* b) {
        for (const Object* o = &b->object(); o; o = o->parent())
            if (o == &tree) return true;
        return false;
    };
    // What the copy makes while it wakes wakes with it; everything else waits for the scene's own flush.
    for (;;) {
        // Split by hand, in place and in order: a copy made every few frames should not allocate.
        std::vector<Behaviour*> batch = std::move(awakeBatch_);
        batch.clear();
        std::size_t rest = 0;
        for (Behaviour* b : pendingAwake_) {
            if (within(b)) batch.push_back(b);
            else pendingAwake_[rest++] = b;
        }
        pendingAwake_.resize(rest);
        if (batch.empty()) {
            awakeBatch_ = std::move(batch);
            break;
        }
        for (Behaviour* b : batch) {
            if (b->awoken_ || b->object().destroyed()) continue;
            b->awoken_ = true;
            b->Awake();
        }
        batch.clear();
        awakeBatch_ = std::move(batch);
    }
}

void Scene::Woke(Object& o) {
    for (auto& b : o.behaviours_) {
        if (b->slot_ == Behaviour::Slot::Dormant) {
            b->slot_ = Behaviour::Slot::Starting;
            InsertOrdered(starting_, startCursors_, b.get());
        } else if (b->slot_ == Behaviour::Slot::Parked) {
            MakeLive(b.get());
        }
    }
}

void Scene::MakeLive(Behaviour* b) {
    b->slot_ = Behaviour::Slot::Live;
    InsertOrdered(live_, liveCursors_, b);
    if (b->hooks_ & Behaviour::kUpdate) InsertOrdered(liveUpdate_, updateCursors_, b);
    if (b->hooks_ & Behaviour::kFixedUpdate) InsertOrdered(liveFixed_, fixedCursors_, b);
}

void Scene::LeaveLive(Behaviour* b, const std::vector<Behaviour*>* skip) {
    if (skip != &live_) EraseOrdered(live_, liveCursors_, b);
    if (skip != &liveUpdate_ && (b->hooks_ & Behaviour::kUpdate)) EraseOrdered(liveUpdate_, updateCursors_, b);
    if (skip != &liveFixed_ && (b->hooks_ & Behaviour::kFixedUpdate)) EraseOrdered(liveFixed_, fixedCursors_, b);
}

template <class Fn>
void Scene::ForEachLiveBehaviour(std::vector<Behaviour*>& list, std::vector<std::size_t*>& cursors, Fn&& fn) {
    // Behaviours that join during the walk (after its start, in registration) wait for the next one;
    // one woken during the walk gets its hook if the walk has not passed its place.
    const auto joined = static_cast<long>(behaviours_.size());
    std::size_t i = 0;
    cursors.push_back(&i);
    for (; i < list.size(); ++i) {
        Behaviour* b = list[i];
        if (b->registryIndex_ >= joined) break;
        Object& o = b->object();
        if (!o.activeInHierarchy()) {
            b->slot_ = Behaviour::Slot::Parked;
            EraseAt(list, cursors, i);
            LeaveLive(b, &list);
            continue;
        }
        if (!b->enabled || o.destroyed()) continue;
        fn(*b);
    }
    cursors.pop_back();
}

void Scene::StartPending() {
    FlushAwake();
    // In registration order; what a Start makes (or shows) after its own place starts in this same walk.
    std::size_t i = 0;
    startCursors_.push_back(&i);
    for (; i < starting_.size(); ++i) {
        Behaviour* b = starting_[i];
        Object& o = b->object();
        if (!o.activeInHierarchy()) {
            b->slot_ = Behaviour::Slot::Dormant;
            EraseAt(starting_, startCursors_, i);
            continue;
        }
        if (!b->enabled || o.destroyed()) continue;
        EraseAt(starting_, startCursors_, i);
        MakeLive(b);
        b->started_ = true;
        b->Start();
        FlushAwake();
    }
    startCursors_.pop_back();
}

void Scene::RunFixedUpdate() {
    ForEachLiveBehaviour(liveFixed_, fixedCursors_, [](Behaviour& b) { b.FixedUpdate(); });
}

void Scene::RunUpdate() {
    ForEachLiveBehaviour(liveUpdate_, updateCursors_, [](Behaviour& b) { b.Update(); });
}

void Scene::NotifyApplicationPause(bool paused) {
    ForEachLiveBehaviour(live_, liveCursors_, [paused](Behaviour& b) { b.OnApplicationPause(paused); });
}

void Scene::RunTimers(double now) {
    // Only the due ones leave the heap; those asked for while they run wait for a later frame.
    if (!timers_.empty() && now >= nextTimer_) {
        dueTimers_.clear();
        PopDue(timers_, now, dueTimers_);
        nextTimer_ = NextDue(timers_, kNever);
        for (auto& t : dueTimers_) {
            if (!t.ownerId) {
                t.fn();
                continue;
            }
            Object* owner = Alive(t.ownerId);
            if (owner && !owner->destroyed()) t.fn();
        }
        dueTimers_.clear();
    }

    for (auto it = routines_.begin(); it != routines_.end();) {
        bool alive = !(it->owner && it->owner->destroyed()) && it->routine.Step(now);
        if (!alive) it = routines_.erase(it);
        else ++it;
    }
}

void Scene::AdoptKept(std::vector<std::unique_ptr<Object>> kept) {
    // Built before anything of this scene, they keep their place: their hooks still run first.
    std::vector<Behaviour*> built;
    std::vector<SpriteRenderer*> builtRenderers;
    built.swap(behaviours_);
    builtRenderers.swap(renderers_);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        Object& r = *kept[i];
        roots_.insert(roots_.begin() + static_cast<long>(i), std::move(kept[i]));
        r.AttachTo(this);
    }
    behaviours_.insert(behaviours_.end(), built.begin(), built.end());
    renderers_.insert(renderers_.end(), builtRenderers.begin(), builtRenderers.end());
    for (std::size_t i = 0; i < behaviours_.size(); ++i)
        if (behaviours_[i]) behaviours_[i]->registryIndex_ = static_cast<long>(i);
    std::sort(starting_.begin(), starting_.end(), Order{});
    std::sort(live_.begin(), live_.end(), Order{});
    std::sort(liveUpdate_.begin(), liveUpdate_.end(), Order{});
    std::sort(liveFixed_.begin(), liveFixed_.end(), Order{});
    for (std::size_t i = 0; i < renderers_.size(); ++i)
        if (renderers_[i]) renderers_[i]->registryIndex_ = static_cast<long>(i);
}

std::unique_ptr<Object> Scene::TakeRoot(Object& root) {
    // From the back: what goes is most often an effect made a moment ago, so neither the search nor
    // the shift grows with the roots that stay.
    auto it = std::find_if(roots_.rbegin(), roots_.rend(), [&](auto& p) { return p.get() == &root; });
    if (it == roots_.rend()) return nullptr;
    auto owned = std::move(*it);
    roots_.erase(std::next(it).base());
    return owned;
}

void Scene::ShiftClock(double seconds) {
    // The same shift for all keeps both heaps in order.
    for (auto& t : timers_) t.when += seconds;
    for (auto& d : destroys_) d.when += seconds;
    nextTimer_ = NextDue(timers_, kNever);
    nextDestroy_ = NextDue(destroys_, kNever);
    for (auto& r : routines_) r.routine.ShiftClock(seconds);
}

void Scene::TakeScheduled(Scene& from, const std::unordered_set<const Object*>& nodes, double seconds) {
    auto ours = [&](const Object* o, std::uint64_t id) { return o && Alive(id) == o && nodes.count(o) != 0; };
    // Moved with their original order of asking, behind what this scene has asked for so far.
    std::vector<Timer> timers;
    for (auto it = from.timers_.begin(); it != from.timers_.end();) {
        if (!ours(it->owner, it->ownerId)) {
            ++it;
            continue;
        }
        timers.push_back(std::move(*it));
        it = from.timers_.erase(it);
    }
    std::sort(timers.begin(), timers.end(), [](const Timer& a, const Timer& b) { return a.seq < b.seq; });
    for (Timer& t : timers) {
        t.when += seconds;
        t.seq = ++scheduled_;
        PushDue(timers_, std::move(t));
    }
    std::vector<PendingDestroy> destroys;
    for (auto it = from.destroys_.begin(); it != from.destroys_.end();) {
        if (!ours(it->object, it->id)) {
            ++it;
            continue;
        }
        destroys.push_back(*it);
        it = from.destroys_.erase(it);
    }
    std::sort(destroys.begin(), destroys.end(),
              [](const PendingDestroy& a, const PendingDestroy& b) { return a.seq < b.seq; });
    for (PendingDestroy& d : destroys) {
        d.when += seconds;
        d.seq = ++scheduled_;
        PushDue(destroys_, d);
    }
    std::make_heap(from.timers_.begin(), from.timers_.end(), LaterDue<Timer>);
    std::make_heap(from.destroys_.begin(), from.destroys_.end(), LaterDue<PendingDestroy>);
    from.nextTimer_ = NextDue(from.timers_, kNever);
    from.nextDestroy_ = NextDue(from.destroys_, kNever);
    nextTimer_ = NextDue(timers_, kNever);
    nextDestroy_ = NextDue(destroys_, kNever);
    for (auto it = from.routines_.begin(); it != from.routines_.end();) {
        auto next = std::next(it);
        if (it->owner && nodes.count(it->owner) != 0) {
            it->routine.ShiftClock(seconds);
            routines_.splice(routines_.end(), from.routines_, it);
        }
        it = next;
    }
}

namespace {
// Whether `n` is `top` or lies under it.
bool Within(const Object* n, const Object* top) {
    for (; n; n = n->parent())
        if (n == top) return true;
    return false;
}
}  // namespace

void Scene::DestroyNow(Object& o, bool keep) {
    // Parents before children, children in their order: the order OnDestroy runs in. The lists are
    // kept between calls (removing an effect every few frames should not allocate); one removed
    // from inside an OnDestroy makes its own.
    std::vector<Object*> order = std::move(destroyOrder_);
    std::vector<Object*> stack = std::move(destroyStack_);
    order.clear();
    stack.assign(1, &o);
    while (!stack.empty()) {
        Object* n = stack.back();
        stack.pop_back();
        order.push_back(n);
        n->destroyed_ = true;
        for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(it->get());
    }
    for (const Object* n : order) {
        for (std::size_t i = 0, count = n->behaviours_.size(); i < count; ++i)
            if (Behaviour* b = n->behaviours_[i].get(); b->awoken_) b->OnDestroy();
        for (auto& a : n->audio_) a->Stop();
    }
    // Their pending removals and timers stay in the heaps until due, and then read as gone.
    std::erase_if(routines_,
                  [&](const RoutineEntry& r) { return r.owner && r.owner->destroyed_ && Within(r.owner, &o); });
    o.DetachFrom(this);
    if (Object* p = o.parent_) {
        auto& list = p->children_;
        std::erase_if(list, [&](auto& c) { return c.get() == &o; });
    } else {
        std::unique_ptr<Object> owned = TakeRoot(o);
        if (keep && owned && owned->pool_ >= 0 && static_cast<std::size_t>(owned->pool_) < pools_.size()) {
            Pool& pool = pools_[static_cast<std::size_t>(owned->pool_)];
            if (pool.kept.size() < kPoolKeep && Alive(pool.originalId) == pool.original)
                pool.kept.push_back(std::move(owned));
        }
    }
    destroyOrder_ = std::move(order);
    destroyStack_ = std::move(stack);
}

void Scene::ApplyDestroys(double now) {
    // What a removal's OnDestroy asks to remove at once goes in the same frame, after the rest.
    while (!destroys_.empty() && now >= nextDestroy_) {
        // The due ones in the order they were asked for; removing one may take others with it.
        dueDestroys_.clear();
        PopDue(destroys_, now, dueDestroys_);
        nextDestroy_ = NextDue(destroys_, kNever);
        for (const PendingDestroy& d : dueDestroys_)
            if (Alive(d.id) == d.object && d.object->scene_ == this) DestroyNow(*d.object, d.keep);
        dueDestroys_.clear();
    }
    // Holes are skipped by every walk; closing them is linear, so it waits until they are many.
    if (behavioursDirty_ && behaviourHoles_ * 2 >= behaviours_.size()) {
        std::erase(behaviours_, nullptr);
        for (std::size_t i = 0; i < behaviours_.size(); ++i) behaviours_[i]->registryIndex_ = static_cast<long>(i);
        behavioursDirty_ = false;
        behaviourHoles_ = 0;
    }
    if (renderersDirty_ && rendererHoles_ * 2 >= renderers_.size()) {
        std::erase(renderers_, nullptr);
        for (std::size_t i = 0; i < renderers_.size(); ++i) renderers_[i]->registryIndex_ = static_cast<long>(i);
        renderersDirty_ = false;
        rendererHoles_ = 0;
    }
    if (carrierHoles_ > 0 && carrierHoles_ * 2 >= carriers_.size()) {
        std::erase(carriers_, nullptr);
        for (std::size_t i = 0; i < carriers_.size(); ++i) carriers_[i]->placedIndex_ = static_cast<long>(i);
        carrierHoles_ = 0;
    }
}

}  // namespace soar
