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
    : runtime_(runtime), name_(std::move(name)), physics_(std::make_unique<Physics>(runtime)) {}

Scene::~Scene() {
    for (auto& r : roots_) r->MarkDestroyed();
    // By index: an OnDestroy may still make objects here, which grows the list.
    for (std::size_t i = 0, n = behaviours_.size(); i < n; ++i)
        if (Behaviour* b = behaviours_[i]; b && b->awoken_) b->OnDestroy();
    // The physics world goes first: the components it points at are still alive then.
    physics_.reset();
    roots_.clear();
}

void Scene::Register(Object& o) {
    for (auto& b : o.behaviours_) {
        if (b->registryIndex_ >= 0) continue;
        b->registryIndex_ = static_cast<long>(behaviours_.size());
        behaviours_.push_back(b.get());
        if (!b->awoken_) pendingAwake_.push_back(b.get());
        // Every walk sees it once; one that finds its object inactive lets it sleep.
        if (b->started_) {
            b->slot_ = Behaviour::Slot::Live;
            InsertOrdered(live_, liveCursors_, b.get());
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
        else if (b->slot_ == Behaviour::Slot::Live) EraseOrdered(live_, liveCursors_, b.get());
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
    return r;
}

Object& Scene::Instantiate(const Object& original) {
    Vec3 p = original.position();
    return Instantiate(original, p, original.rotation());
}

void Scene::Destroy(Object& object, float delay) {
    const double when = runtime_.sceneTime() + std::max(0.f, delay);
    destroys_.push_back({&object, when});
    nextDestroy_ = std::min(nextDestroy_, when);
    if (delay <= 0) object.MarkDestroyed();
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
    timers_.push_back({owner, when, std::move(fn)});
    nextTimer_ = std::min(nextTimer_, when);
}

void Scene::StartRoutine(Object* owner, Routine routine) {
    if (!routine.done()) routines_.push_back({owner, std::move(routine)});
}

void Scene::FlushAwake() {
    while (!pendingAwake_.empty()) {
        std::vector<Behaviour*> batch;
        batch.swap(pendingAwake_);
        for (Behaviour* b : batch) {
            if (b->awoken_ || b->object().destroyed()) continue;
            b->awoken_ = true;
            b->Awake();
        }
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
        auto mine = std::stable_partition(pendingAwake_.begin(), pendingAwake_.end(),
                                          [&](const Behaviour* b) { return !within(b); });
        if (mine == pendingAwake_.end()) break;
        std::vector<Behaviour*> batch(mine, pendingAwake_.end());
        pendingAwake_.erase(mine, pendingAwake_.end());
        for (Behaviour* b : batch) {
            if (b->awoken_ || b->object().destroyed()) continue;
            b->awoken_ = true;
            b->Awake();
        }
    }
}

void Scene::Woke(Object& o) {
    for (auto& b : o.behaviours_) {
        if (b->slot_ == Behaviour::Slot::Dormant) {
            b->slot_ = Behaviour::Slot::Starting;
            InsertOrdered(starting_, startCursors_, b.get());
        } else if (b->slot_ == Behaviour::Slot::Parked) {
            b->slot_ = Behaviour::Slot::Live;
            InsertOrdered(live_, liveCursors_, b.get());
        }
    }
}

template <class Fn>
void Scene::ForEachLiveBehaviour(Fn&& fn) {
    // Behaviours that join during the walk (after its start, in registration) wait for the next one;
    // one woken during the walk gets its hook if the walk has not passed its place.
    const auto joined = static_cast<long>(behaviours_.size());
    std::size_t i = 0;
    liveCursors_.push_back(&i);
    for (; i < live_.size(); ++i) {
        Behaviour* b = live_[i];
        if (b->registryIndex_ >= joined) break;
        Object& o = b->object();
        if (!o.activeInHierarchy()) {
            b->slot_ = Behaviour::Slot::Parked;
            EraseAt(live_, liveCursors_, i);
            continue;
        }
        if (!b->enabled || o.destroyed()) continue;
        fn(*b);
    }
    liveCursors_.pop_back();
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
        b->slot_ = Behaviour::Slot::Live;
        InsertOrdered(live_, liveCursors_, b);
        b->started_ = true;
        b->Start();
        FlushAwake();
    }
    startCursors_.pop_back();
}

void Scene::RunFixedUpdate() {
    ForEachLiveBehaviour([](Behaviour& b) { b.FixedUpdate(); });
}

void Scene::RunUpdate() {
    ForEachLiveBehaviour([](Behaviour& b) { b.Update(); });
}

void Scene::NotifyApplicationPause(bool paused) {
    ForEachLiveBehaviour([paused](Behaviour& b) { b.OnApplicationPause(paused); });
}

void Scene::RunTimers(double now) {
    // Only the due ones move, in the order they were asked for; the rest stay where they are.
    if (!timers_.empty() && now >= nextTimer_) {
        dueTimers_.clear();
        double next = kNever;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < timers_.size(); ++i) {
            if (timers_[i].when <= now) {
                dueTimers_.push_back(std::move(timers_[i]));
            } else {
                next = std::min(next, timers_[i].when);
                if (kept != i) timers_[kept] = std::move(timers_[i]);
                ++kept;
            }
        }
        timers_.resize(kept);
        nextTimer_ = next;
        for (auto& t : dueTimers_)
            if (!t.owner || !t.owner->destroyed()) t.fn();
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
    for (std::size_t i = 0; i < renderers_.size(); ++i)
        if (renderers_[i]) renderers_[i]->registryIndex_ = static_cast<long>(i);
}

std::unique_ptr<Object> Scene::TakeRoot(Object& root) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& p) { return p.get() == &root; });
    if (it == roots_.end()) return nullptr;
    auto owned = std::move(*it);
    roots_.erase(it);
    return owned;
}

void Scene::ShiftClock(double seconds) {
    for (auto& t : timers_) t.when += seconds;
    for (auto& d : destroys_) d.when += seconds;
    nextTimer_ += seconds;
    nextDestroy_ += seconds;
    for (auto& r : routines_) r.routine.ShiftClock(seconds);
}

void Scene::TakeScheduled(Scene& from, const std::unordered_set<const Object*>& nodes, double seconds) {
    auto ours = [&](const Object* o) { return o && nodes.count(o) != 0; };
    for (auto it = from.timers_.begin(); it != from.timers_.end();) {
        if (!ours(it->owner)) {
            ++it;
            continue;
        }
        it->when += seconds;
        nextTimer_ = std::min(nextTimer_, it->when);
        timers_.push_back(std::move(*it));
        it = from.timers_.erase(it);
    }
    for (auto it = from.destroys_.begin(); it != from.destroys_.end();) {
        if (!ours(it->object)) {
            ++it;
            continue;
        }
        destroys_.push_back({it->object, it->when + seconds});
        nextDestroy_ = std::min(nextDestroy_, it->when + seconds);
        it = from.destroys_.erase(it);
    }
    for (auto it = from.routines_.begin(); it != from.routines_.end();) {
        auto next = std::next(it);
        if (ours(it->owner)) {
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

void Scene::DestroyNow(Object& o) {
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
    std::erase_if(destroys_, [&](const PendingDestroy& d) { return d.object->destroyed_ && Within(d.object, &o); });
    std::erase_if(timers_, [&](const Timer& t) { return t.owner && t.owner->destroyed_ && Within(t.owner, &o); });
    std::erase_if(routines_,
                  [&](const RoutineEntry& r) { return r.owner && r.owner->destroyed_ && Within(r.owner, &o); });
    o.DetachFrom(this);
    if (Object* p = o.parent_) {
        auto& list = p->children_;
        std::erase_if(list, [&](auto& c) { return c.get() == &o; });
    } else {
        TakeRoot(o);
    }
    destroyOrder_ = std::move(order);
    destroyStack_ = std::move(stack);
}

void Scene::ApplyDestroys(double now) {
    // What a removal's OnDestroy asks to remove at once goes in the same frame, after the rest.
    while (!destroys_.empty() && now >= nextDestroy_) {
        // The due ones in the order they were asked for; removing one may take others with it.
        dueDestroys_.clear();
        double next = kNever;
        for (const PendingDestroy& d : destroys_) {
            if (d.when <= now) dueDestroys_.push_back(d.object);
            else next = std::min(next, d.when);
        }
        nextDestroy_ = next;
        for (Object* o : dueDestroys_) {
            auto it = std::find_if(destroys_.begin(), destroys_.end(),
                                   [&](const PendingDestroy& d) { return d.object == o && d.when <= now; });
            if (it == destroys_.end()) continue;
            destroys_.erase(it);
            DestroyNow(*o);
        }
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
