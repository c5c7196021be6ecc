/*
 * Keeps a tree of objects in which each owns its children and components, and stores poses
 * relative to the parent. World poses are worked out on demand by walking up the parents. While an
 * object is in a scene, changes to the tree, active state or pose are passed on to the scene or
 * its physics; outside one they only change fields. CloneTree copies a tree and ResetFrom refills
 * an existing one, and both then point handles that led into the source tree at the copies. Tiles
 * placed as plain records get their poses from the same transforms, and sprites their bounds.
 */
#include "platform/Object.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Resources.h"
#include "platform/Runtime.h"
#include "platform/Scene.h"

namespace soar {

namespace {
// Negative on one axis mirrors; negative on both is only a half turn, and their product is
// positive.
bool Mirrored(Vec3 scale) { return scale.x * scale.y < 0; }
}  // namespace

Object::Object(std::string n) : name(std::move(n)), id_(detail::ObjectTable::Add(this)) {}

// Handles read as none from here on, also those held by the parts of this tree being taken down.
Object::~Object() { detail::ObjectTable::Remove(id_); }

Object& Object::root() {
    Object* o = this;
    while (o->parent_) o = o->parent_;
    return *o;
}

Object& Object::AddChild(std::unique_ptr<Object> child) {
    Object& c = *child;
    if (c.scene_ && c.scene_ != scene_) c.DetachFrom(c.scene_);
    c.parent_ = this;
    children_.push_back(std::move(child));
    c.activeInHierarchy_ = !(activeInHierarchy_ && c.activeSelf_);  // force the refresh below to walk the subtree
    c.RefreshActive(activeInHierarchy_);
    if (scene_ && c.scene_ != scene_) c.AttachTo(scene_);
    else if (scene_) scene_->physics().MarkDirty(c);
    return c;
}

Object& Object::CreateChild(std::string childName) { return AddChild(std::make_unique<Object>(std::move(childName))); }

Object* Object::FindChild(std::string_view childName) const {
    for (auto& c : children_)
        if (c->name == childName) return c.get();
    return nullptr;
}

void Object::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
    if (scene_) scene_->physics().MarkDirty(*this);
}

void Object::RefreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_;
    // Below this node only this value and the children's own flags count, so when it stays the
    // same the whole subtree is already right.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (now && scene_) scene_->Woke(*this);
    for (auto& c : children_) c->RefreshActive(now);
}

void Object::AttachTo(Scene* s) {
    scene_ = s;
    s->Register(*this);
    if (body_ || !colliders_.empty() || !parent_) s->physics().MarkDirty(*this);
    for (auto& c : children_) c->AttachTo(s);
}

void Object::DetachFrom(Scene* s) {
    s->physics().Forget(*this);
    LeaveScene(s);
}

void Object::LeaveScene(Scene* s) {
    // Each node before its children, the last child first, as the walk always went.
    s->Unregister(*this);
    scene_ = nullptr;
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) (*it)->LeaveScene(s);
}

// Only flags the tree; nothing is freed or unregistered here. FixUpHandles reads the flag to leave
// handles to such objects empty in a copy.
void Object::MarkDestroyed() {
    destroyed_ = true;
    for (auto& c : children_) c->MarkDestroyed();
}

// Transform ------------------------------------------------------------------

void Object::setLocalPosition(Vec3 p) {
    localPosition_ = p;
    TransformChanged();
}

void Object::setLocalRotation(float degrees) {
    localRotation_ = degrees;
    TransformChanged();
}

void Object::setLocalScale(Vec3 s) {
    localScale_ = s;
    TransformChanged();
}

// Scale first, then rotation, then offset, and so on up to the root. With scale 2, rotation 90 and
// position (5, 0), the local point (1, 0) goes to (2, 0), (0, 2) and then (5, 2).
Vec2 Object::TransformPoint(Vec2 local) const {
    Vec2 p{local.x * localScale_.x, local.y * localScale_.y};
    p = Rotate(p, localRotation_) + localPosition_.xy();
    return parent_ ? parent_->TransformPoint(p) : p;
}

namespace {
// Undoes TransformPoint from the root down, each step in reverse: (5, 2) goes back to (0, 2), (2,
// 0) and (1, 0). An axis scaled to 0 cannot be undone and gives 0.
Vec2 InverseTransformPoint(const Object& o, Vec2 world) {
    Vec2 q = o.parent() ? InverseTransformPoint(*o.parent(), world) : world;
    q = Rotate(q - o.localPosition().xy(), -o.localRotation());
    Vec3 s = o.localScale();
    return {s.x != 0 ? q.x / s.x : 0, s.y != 0 ? q.y / s.y : 0};
}
}  // namespace

Vec3 Object::position() const {
    if (!parent_) return localPosition_;
    // The object's own scale and rotation do not move its origin, so only the parents' apply.
    // Depth is a plain sum up the tree, neither scaled nor turned.
    return Vec3(parent_->TransformPoint(localPosition_.xy()), parent_->position().z + localPosition_.z);
}

float Object::rotation() const {
    if (!parent_) return localRotation_;
    // A mirrored parent reverses the sense of turning: with the parent at 30 and a local 10, the
    // result is 40, or 20 when mirrored.
    return parent_->rotation() + (Mirrored(parent_->lossyScale()) ? -localRotation_ : localRotation_);
}

// Multiplies axis by axis and leaves out any rotation between the levels, so it is exact only
// while uneven scales are not turned; TransformPoint does apply the turns.
Vec3 Object::lossyScale() const {
    if (!parent_) return localScale_;
    Vec3 p = parent_->lossyScale();
    return {p.x * localScale_.x, p.y * localScale_.y, p.z * localScale_.z};
}

void Object::setPosition(Vec3 p) {
    if (!parent_) {
        localPosition_ = p;
    } else {
        Vec2 l = InverseTransformPoint(*parent_, p.xy());
        localPosition_ = Vec3(l, p.z - parent_->position().z);
    }
    TransformChanged();
}

void Object::setRotation(float degrees) {
    if (!parent_) {
        localRotation_ = degrees;
    } else {
        // Inverse of rotation(): for a wanted 20 under a parent at 30, rel is -10, stored as 10
        // when the parent is mirrored.
        float rel = degrees - parent_->rotation();
        localRotation_ = Mirrored(parent_->lossyScale()) ? -rel : rel;
    }
    TransformChanged();
}

void Object::TransformChanged() {
    if (scene_) scene_->physics().TransformChanged(*this);
}

// Components -----------------------------------------------------------------

SpriteRenderer& Object::AddSpriteRenderer(const Sprite* sprite) {
    if (!renderer_) {
        renderer_ = std::make_unique<SpriteRenderer>();
        renderer_->owner_ = this;
        // Register runs again when an object already in the scene gains a part such as this, so it
        // must accept one it already has.
        if (scene_) scene_->Register(*this);
    }
    renderer_->sprite = sprite;
    return *renderer_;
}

Rigidbody2D& Object::AddBody(BodyType type) {
    if (!body_) {
        body_ = std::make_unique<Rigidbody2D>();
        body_->owner_ = this;
        if (scene_) scene_->Register(*this);
    }
    body_->type = type;
    if (parent_) Log::Write("physics: body on child object '" + name + "' follows its own pose only");
    // Outside the block above, so that a new type on an existing body reaches physics too.
    if (scene_) scene_->physics().MarkDirty(*this);
    return *body_;
}

namespace {
// The list holds pointers, so the returned reference survives later growth. Callers fill in the
// shape first, before physics hears of it.
Collider2D& Push(Object& o, std::vector<std::unique_ptr<Collider2D>>& list, std::unique_ptr<Collider2D> c) {
    list.push_back(std::move(c));
    if (o.scene()) o.scene()->physics().MarkDirty(o);
    return *list.back();
}
}  // namespace

Collider2D& Object::AddBoxCollider(Vec2 size, Vec2 offset, bool trigger) {
    auto c = std::make_unique<Collider2D>();
    c->owner_ = this;
    c->shape = ColliderShape::Box;
    c->size = size;
    c->offset = offset;
    c->isTrigger = trigger;
    return Push(*this, colliders_, std::move(c));
}

Collider2D& Object::AddCircleCollider(float radius, Vec2 offset, bool trigger) {
    auto c = std::make_unique<Collider2D>();
    c->owner_ = this;
    c->shape = ColliderShape::Circle;
    c->radius = radius;
    c->offset = offset;
    c->isTrigger = trigger;
    return Push(*this, colliders_, std::move(c));
}

Collider2D& Object::AddPolygonCollider(std::vector<Vec2> pts, bool trigger) {
    auto c = std::make_unique<Collider2D>();
    c->owner_ = this;
    c->shape = ColliderShape::Polygon;
    c->points = std::move(pts);
    c->isTrigger = trigger;
    return Push(*this, colliders_, std::move(c));
}

void Object::RemoveColliders() {
    // Straight out of the world: a sync would skip an object already on its way out.
    if (scene_) scene_->physics().ForgetColliders(*this);
    colliders_.clear();
}

AudioSource& Object::AddAudioSource(const AudioClip* clip) {
    auto a = std::make_unique<AudioSource>();
    a->owner_ = this;
    a->clip = clip;
    audio_.push_back(std::move(a));
    return *audio_.back();
}

void Object::AttachBehaviour(std::unique_ptr<Behaviour> b) {
    b->owner_ = this;
    behaviours_.push_back(std::move(b));
    if (scene_) scene_->Register(*this);
}

std::unique_ptr<Object> Object::CloneTree() const {
    // Copies the whole tree first and redirects handles afterwards, since a handle may lead to a
    // node that has no copy yet. When captures nest, only the outermost one does the redirecting.
    detail::HandleCapture capture;
    std::vector<std::pair<const Object*, Object*>> copies;
    auto o = CloneNode(copies);
    if (capture.outermost()) FixUpHandles(capture.handles, copies);
    return o;
}

void Object::FixUpHandles(const std::vector<detail::HandleBase*>& handles,
                          std::vector<std::pair<const Object*, Object*>>& copies) {
    // Sorted by the original's address so each handle needs only a binary search. A target outside
    // the copied tree is not found, and its handle stays as it is.
    std::sort(copies.begin(), copies.end());
    for (detail::HandleBase* h : handles) {
        const Object* target = detail::ObjectTable::Find(h->id_);
        auto it = std::lower_bound(copies.begin(), copies.end(), std::pair<const Object*, Object*>{target, nullptr});
        if (!target || it == copies.end() || it->first != target) continue;
        if (target->destroyed()) {
            // The original reads none; so does its copy.
            h->Retarget(nullptr, nullptr);
            continue;
        }
        Object* copy = it->second;
        Behaviour* behaviour = nullptr;
        if (h->behaviour_) {
            auto& from = target->behaviours_;
            // Behaviours are matched by position: a handle to the third behaviour of the original
            // gets the third of the copy, as both copying paths keep the order.
            auto at = std::find_if(from.begin(), from.end(), [&](auto& b) { return b.get() == h->behaviour_; });
            if (at == from.end()) continue;
            behaviour = copy->behaviours_[static_cast<std::size_t>(at - from.begin())].get();
        }
        h->Retarget(copy, behaviour);
    }
}

// Recursive test that both trees have the same renderers, behaviour types and child counts, which
// lets AssignNode and PairNodes walk them index by index.
bool Object::SameShape(const Object& o) const {
    // Only what a copy can take again in place: engine and sound handles are not reset here.
    if (body_ || o.body_ || !colliders_.empty() || !o.colliders_.empty() || !audio_.empty() || !o.audio_.empty() ||
        placed_ || o.placed_ || staticBody_)
        return false;
    if (!renderer_ != !o.renderer_ || behaviours_.size() != o.behaviours_.size() ||
        children_.size() != o.children_.size())
        return false;
    for (std::size_t i = 0; i < behaviours_.size(); ++i)
        if (typeid(*behaviours_[i]) != typeid(*o.behaviours_[i])) return false;
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (!children_[i]->SameShape(*o.children_[i])) return false;
    return true;
}

// Works only on a root outside any scene. A refusal by the first test leaves the object untouched,
// but when AssignNode fails, part of the tree may already hold new values.
bool Object::ResetFrom(const Object& original) {
    if (scene_ || parent_ || !SameShape(original)) return false;
    detail::HandleCapture capture;
    if (!AssignNode(original)) return false;
    if (capture.outermost() && !capture.handles.empty()) {
        std::vector<std::pair<const Object*, Object*>> pairs;
        PairNodes(original, pairs);
        FixUpHandles(capture.handles, pairs);
    }
    return true;
}

bool Object::AssignNode(const Object& o) {
    // As CloneNode makes it, field for field, in the room the last use left.
    detail::ObjectTable::Remove(id_);
    // The new id makes this a new object to the table; handles kept from the last use still carry
    // the old one.
    id_ = detail::ObjectTable::Add(this);
    name = o.name;
    tag = o.tag;
    layer = o.layer;
    activeSelf_ = o.activeSelf_;
    activeInHierarchy_ = o.activeSelf_;
    destroyed_ = false;
    persistent_ = false;
    physicsDirty_ = false;
    localPosition_ = o.localPosition_;
    localRotation_ = o.localRotation_;
    localScale_ = o.localScale_;
    if (renderer_) {
        *renderer_ = *o.renderer_;
        renderer_->owner_ = this;
        renderer_->registryIndex_ = -1;
        // The loop's frames belong to the source's animation; this copy's own starts it again.
        renderer_->loop = {};
    }
    for (std::size_t i = 0; i < behaviours_.size(); ++i) {
        Behaviour& b = *behaviours_[i];
        if (!b.AssignFrom(*o.behaviours_[i])) return false;
        b.awoken_ = false;
        b.started_ = false;
        b.slot_ = Behaviour::Slot::None;
        b.registryIndex_ = -1;
    }
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (!children_[i]->AssignNode(*o.children_[i])) return false;
    // Each node was set active by its own flag alone. An active child under an inactive parent is
    // put right here, once both are filled in.
    for (auto& c : children_) c->RefreshActive(activeInHierarchy_);
    return true;
}

void Object::PairNodes(const Object& original, std::vector<std::pair<const Object*, Object*>>& pairs) {
    pairs.emplace_back(&original, this);
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->PairNodes(*original.children_[i], pairs);
}

std::unique_ptr<Object> Object::CloneNode(std::vector<std::pair<const Object*, Object*>>& copies) const {
    auto o = std::make_unique<Object>(name);
    copies.emplace_back(this, o.get());
    o->tag = tag;
    o->layer = layer;
    o->activeSelf_ = activeSelf_;
    o->activeInHierarchy_ = activeSelf_;
    o->localPosition_ = localPosition_;
    o->localRotation_ = localRotation_;
    o->localScale_ = localScale_;
    if (renderer_) {
        o->renderer_ = std::make_unique<SpriteRenderer>(*renderer_);
        o->renderer_->owner_ = o.get();
        o->renderer_->registryIndex_ = -1;
        o->renderer_->loop = {};
    }
    if (body_) {
        o->body_ = std::make_unique<Rigidbody2D>(*body_);
        o->body_->owner_ = o.get();
    }
    for (auto& c : colliders_) {
        auto copy = std::make_unique<Collider2D>(*c);
        copy->owner_ = o.get();
        o->colliders_.push_back(std::move(copy));
    }
    for (auto& a : audio_) {
        auto copy = std::make_unique<AudioSource>(*a);
        copy->owner_ = o.get();
        o->audio_.push_back(std::move(copy));
    }
    for (auto& b : behaviours_) {
        auto copy = b->Clone();
        copy->owner_ = o.get();
        copy->awoken_ = false;
        copy->started_ = false;
        copy->slot_ = Behaviour::Slot::None;
        copy->registryIndex_ = -1;
        o->behaviours_.push_back(std::move(copy));
    }
    // Shared, not copied: AddPlacedTile and DropPlacedTileColliders make their own list first when
    // another object also holds it.
    o->placed_ = placed_;
    for (auto& c : children_) {
        auto child = c->CloneNode(copies);
        // Linked directly and not through AddChild, since there is no scene to enter and the loop
        // below settles the active flags.
        child->parent_ = o.get();
        o->children_.push_back(std::move(child));
    }
    for (auto& c : o->children_) c->RefreshActive(o->activeInHierarchy_);
    return o;
}

// Placed tiles ------------------------------------------------------------------

bool Object::CanPlaceLight(const Object& t) {
    if (!t.behaviours_.empty() || t.body_ || !t.audio_.empty() || t.placed_) return false;
    // A tag is something others look for, and they need a real object to find.
    if (t.tag != "Untagged") return false;
    // PlacedRotation and PlacedChildPosition leave the template's scale out, so only a scale of 1
    // gives the right pose.
    if (t.localScale_.x != 1 || t.localScale_.y != 1 || !t.activeSelf_) return false;
    for (auto& c : t.colliders_)
        if (c->isTrigger || !c->enabled()) return false;
    for (auto& c : t.children_) {
        const Object& k = *c;
        if (!k.behaviours_.empty() || k.body_ || !k.audio_.empty() || !k.colliders_.empty() || !k.children_.empty() ||
            k.placed_ || !k.activeSelf_ || k.tag != "Untagged")
            return false;
    }
    return true;
}

const std::vector<PlacedTile>& Object::placedTiles() const {
    static const std::vector<PlacedTile> none;
    return placed_ ? *placed_ : none;
}

void Object::AddPlacedTile(const PlacedTile& tile) {
    // Copy on write: a list shared with a clone is duplicated before the change, so the clone
    // keeps its own tiles.
    if (!placed_) placed_ = std::make_shared<std::vector<PlacedTile>>();
    else if (placed_.use_count() > 1) placed_ = std::make_shared<std::vector<PlacedTile>>(*placed_);
    placed_->push_back(tile);
    placed_->back().childrenBefore = static_cast<std::uint32_t>(children_.size());
    if (scene_) {
        scene_->Register(*this);
        scene_->physics().MarkDirty(*this);
    }
}

void Object::DropPlacedTileColliders(std::size_t index) {
    if (!placed_ || index >= placed_->size()) return;
    if (placed_.use_count() > 1) placed_ = std::make_shared<std::vector<PlacedTile>>(*placed_);
    (*placed_)[index].colliders = false;
}

Vec3 Object::PlacedPosition(const PlacedTile& t) const {
    return Vec3(TransformPoint(t.position.xy()), position().z + t.position.z);
}

float Object::PlacedRotation(const PlacedTile& t) const {
    float local = t.tmpl->localRotation_ + t.rotation;
    // The tile turns as a child of this object would: at 10 with a local 90 it stands at 100, or
    // at -80 when this object is mirrored.
    return rotation() + (Mirrored(lossyScale()) ? -local : local);
}

Vec3 Object::PlacedChildPosition(const PlacedTile& t, const Object& child) const {
    // As a real copy: the child's offset turned with the tile, unless it stays upright.
    float turn = t.tmpl->localRotation_ + t.rotation;
    Vec2 local = child.localPosition_.xy();
    // Turning back by the tile's rotation cancels it inside turn. With the tile at 90 and the
    // template at 0, an offset of (0, 1) stays (0, 1) instead of becoming (-1, 0).
    if (t.uprightChildren) local = Rotate(local, -t.rotation);
    Vec2 inTile = Rotate(local, turn) + t.position.xy();
    return Vec3(TransformPoint(inTile), position().z + t.position.z + child.localPosition_.z);
}

// Component copies keep settings and drop what the engine held for the original.

Rigidbody2D::Rigidbody2D(const Rigidbody2D& o)
    : type(o.type), mass(o.mass), linearDrag(o.linearDrag), angularDrag(o.angularDrag), fixedRotation(o.fixedRotation),
      velocity_(o.velocity()), angularVelocity_(o.angularVelocity()), gravityScale_(o.gravityScale_) {}

Collider2D::Collider2D(const Collider2D& o)
    : shape(o.shape), size(o.size), offset(o.offset), radius(o.radius), points(o.points), isTrigger(o.isTrigger),
      friction(o.friction), bounciness(o.bounciness), enabled_(o.enabled_) {}

void Collider2D::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (owner_ && owner_->scene()) owner_->scene()->physics().MarkDirty(*owner_);
}

const Sprite* SpriteRenderer::Shown() const {
    if (!loop.frames || loop.frames->empty()) return sprite;
    // The same float steps as a frame animation of the scene clock, so both show the same frame.
    const float elapsed = Time::time() - loop.startTime;
    // At 10 frames per second, 0.35 seconds gives 3, which shows frame 0 of a three-frame loop. A
    // start time still ahead can give a negative value, and it must become 0 before the unsigned
    // cast.
    int i = static_cast<int>(elapsed * loop.framesPerSecond);
    if (i < 0) i = 0;
    return (*loop.frames)[static_cast<std::size_t>(i) % loop.frames->size()];
}

void SpriteRenderer::Bounds(Vec2& min, Vec2& max) const {
    const Object& o = *owner_;
    const Sprite* shown = Shown();
    if (!shown) {
        min = max = o.position().xy();
        return;
    }
    // The pivot is counted in pixels from the sprite's left and top edges while y points up, so a
    // width of 100 with pivotX 25 spans -25 to 75 before the division.
    float l = -shown->pivotX / kPixelsPerUnit, r = (shown->width - shown->pivotX) / kPixelsPerUnit;
    float t = shown->pivotY / kPixelsPerUnit, b = -(shown->height - shown->pivotY) / kPixelsPerUnit;
    Vec2 corners[4] = {{l, t}, {r, t}, {l, b}, {r, b}};
    // Starts from a real corner; starting from zero would stretch the box to the world origin. All
    // four are needed because a rotation can make any of them the extreme.
    min = max = o.TransformPoint(corners[0]);
    for (int i = 1; i < 4; ++i) {
        Vec2 p = o.TransformPoint(corners[i]);
        min = {std::min(min.x, p.x), std::min(min.y, p.y)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y)};
    }
}

}  // namespace soar
