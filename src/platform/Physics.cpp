#include "platform/Physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/EnginePolygon.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/Scene.h"

namespace soar {

namespace {

Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

// The object that carries the engine body for a collider: the nearest ancestor with a body, else the root.
Object& HolderOf(Object& o) {
    for (Object* p = &o; p; p = p->parent())
        if (p->body()) return *p;
    return o.root();
}

// Whether every object from `node` up to (not including) `holder` is active.
bool ActiveWithin(const Object& node, const Object& holder) {
    for (const Object* p = &node; p && p != &holder; p = p->parent())
        if (!p->activeSelf()) return false;
    return true;
}

// Maps a point of `node`'s local space into `holder`'s local space.
Vec2 ToHolder(const Object& node, const Object& holder, Vec2 p) {
    for (const Object* o = &node; o && o != &holder; o = o->parent()) {
        Vec3 s = o->localScale();
        p = Rotate({p.x * s.x, p.y * s.y}, o->localRotation()) + o->localPosition().xy();
    }
    Vec3 hs = holder.localScale();
    return {p.x * hs.x, p.y * hs.y};
}

bool Finite(b2Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

bool MassIsFinite(const b2Shape& shape) {
    b2MassData md;
    shape.ComputeMass(&md, 1);
    return std::isfinite(md.mass) && std::isfinite(md.I) && Finite(md.center);
}

// The engine asserts on a shape it cannot use, and that ends the game even in a release build; these
// repeat its checks so that such a collider is refused instead.
bool CircleIsSound(const b2CircleShape& c) {
    // Below the distance at which the engine welds a polygon's corners there is no shape left.
    if (!Finite(c.m_p) || !std::isfinite(c.m_radius) || c.m_radius < 0.5f * b2_linearSlop) return false;
    return MassIsFinite(c);
}

b2BodyType ToB2(BodyType t) {
    switch (t) {
        case BodyType::Dynamic: return b2_dynamicBody;
        case BodyType::Kinematic: return b2_kinematicBody;
        case BodyType::Static: return b2_staticBody;
    }
    return b2_dynamicBody;
}

}  // namespace

class Physics::Listener : public b2ContactListener {
public:
    explicit Listener(Physics& p) : physics_(p) {}
    void BeginContact(b2Contact* contact) override {
        Collider2D* a = ColliderOf(contact->GetFixtureA());
        Collider2D* b = ColliderOf(contact->GetFixtureB());
        if (!a || !b) return;
        PendingContact pc{a, b, contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor(), {}};
        if (!pc.trigger) {
            b2WorldManifold wm;
            contact->GetWorldManifold(&wm);
            int n = contact->GetManifold()->pointCount;
            for (int i = 0; i < n; ++i)
                pc.points.push_back({{wm.points[i].x, wm.points[i].y}, {wm.normal.x, wm.normal.y}});
        }
        physics_.pending_.push_back(std::move(pc));
    }

private:
    Physics& physics_;
};

class Physics::Filter : public b2ContactFilter {
public:
    explicit Filter(Runtime& r) : runtime_(r) {}
    bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override {
        Collider2D* a = ColliderOf(fa);
        Collider2D* b = ColliderOf(fb);
        if (!a || !b) return true;
        return runtime_.LayersCollide(a->object().layer, b->object().layer);
    }

private:
    Runtime& runtime_;
};

Physics::Physics(Runtime& runtime)
    : runtime_(runtime), world_(std::make_unique<b2World>(b2Vec2(kDefaultGravity.x, kDefaultGravity.y))),
      listener_(std::make_unique<Listener>(*this)), filter_(std::make_unique<Filter>(runtime)) {
    world_->SetContactListener(listener_.get());
    world_->SetContactFilter(filter_.get());
    // Room for a chunk coming into view or given back and a step's contacts, so that flight does not
    // grow them.
    dirty_.reserve(kReservedDirty);
    syncWork_.reserve(kReservedDirty);
    forgetNodes_.reserve(kReservedDirty);
    forgetStack_.reserve(kReservedDirty);
    reshaped_.reserve(kReservedBodies);
    bodies_.reserve(kReservedBodies);
    pending_.reserve(kReservedContacts);
    delivering_.reserve(kReservedContacts);
    notified_.reserve(kReservedContacts);
}

Physics::~Physics() {
    // The world frees its bodies; the components must not point at them afterwards.
    for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext())
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
            if (Collider2D* c = ColliderOf(f)) c->fixture_ = nullptr;
    for (Rigidbody2D* rb : bodies_) rb->body_ = nullptr;
}

Vec2 Physics::gravity() const {
    b2Vec2 g = world_->GetGravity();
    return {g.x, g.y};
}

void Physics::setGravity(Vec2 g) { world_->SetGravity({g.x, g.y}); }

void Physics::MarkDirty(Object& o) {
    if (o.physicsDirty_) return;
    o.physicsDirty_ = true;
    dirty_.push_back(&o);
}

void Physics::TransformChanged(Object& o) {
    if (o.body_ && o.body_->body_) {
        Vec3 p = o.position();
        o.body_->body_->SetTransform({p.x, p.y}, o.rotation() * kDegToRad);
        o.body_->body_->SetAwake(true);
        return;
    }
    if (!o.parent() && o.staticBody_) {
        o.staticBody_->SetTransform({o.localPosition().x, o.localPosition().y}, o.localRotation() * kDegToRad);
        return;
    }
    // Most moves are of a sprite alone (the counter's figures, particles): no fixture below it to reshape.
    if (o.colliders_.empty() && o.children_.empty()) return;
    // A collider that moves within its holder gets its new shape at the next sync. The walk's list is
    // kept: objects move every step.
    std::vector<Object*>& stack = transformStack_;
    stack.assign(1, &o);
    while (!stack.empty()) {
        Object* n = stack.back();
        stack.pop_back();
        bool touched = false;
        for (auto& c : n->colliders_)
            if (c->fixture_) {
                c->reshape_ = true;
                touched = true;
            }
        if (touched) MarkDirty(*n);
        for (auto& ch : n->children_)
            if (!ch->body_) stack.push_back(ch.get());
    }
}

void Physics::Sync() {
    // Syncing may not add to the list, but a tree may be listed more than once. Both lists keep
    // their room from one sync to the next.
    std::vector<Object*>& work = syncWork_;
    work.clear();
    work.swap(dirty_);
    for (Object* o : work) o->physicsDirty_ = false;
    for (Object* o : work)
        if (!o->destroyed()) SyncTree(*o);
    work.clear();
    // Moves the reshaped fixtures in the broad phase, once per body.
    for (b2Body* b : reshaped_) b->SetTransform(b->GetPosition(), b->GetAngle());
    reshaped_.clear();
}

void Physics::SyncTree(Object& n) {
    // Children last to first, each with its own children first: the order the fixtures were always made in.
    SyncObject(n);
    if (!n.placedTiles().empty()) {
        SyncPlaced(n);
        return;
    }
    for (auto it = n.children_.rbegin(); it != n.children_.rend(); ++it) SyncTree(**it);
}

void Physics::SyncPlaced(Object& n) {
    const std::vector<PlacedTile>& tiles = n.placedTiles();
    // The records' fixtures go on the carrier's own body, which takes them when it goes.
    const bool ownHolder = &HolderOf(n) == &n && !(n.body_ && n.parent());
    const bool make = ownHolder && !n.placedFixtures_ && n.activeInHierarchy();
    if (!make) {
        // Nothing to make for the records (a chunk shown again, or hidden): only its real children to sync.
        for (auto it = n.children_.rbegin(); it != n.children_.rend(); ++it) SyncTree(**it);
        return;
    }
    n.placedFixtures_ = true;
    // Records and real children in reverse order of placing, as a tree of real copies is walked.
    long r = static_cast<long>(tiles.size()) - 1;
    for (long j = static_cast<long>(n.children_.size()) - 1; j >= -1; --j) {
        for (; r >= 0 && static_cast<long>(tiles[static_cast<std::size_t>(r)].childrenBefore) > j; --r)
            CreatePlacedFixtures(n, tiles[static_cast<std::size_t>(r)]);
        if (j >= 0) SyncTree(*n.children_[static_cast<std::size_t>(j)]);
    }
}

void Physics::SyncObject(Object& n) {
    if (n.body_ && n.body_->body_) n.body_->body_->SetEnabled(n.activeInHierarchy());
    if (!n.parent() && n.staticBody_) n.staticBody_->SetEnabled(n.activeInHierarchy());
    if (n.colliders_.empty()) {
        if (n.body_ && n.activeInHierarchy()) EnsureBody(n);
        return;
    }
    Object& holder = HolderOf(n);
    bool within = ActiveWithin(n, holder);
    bool holderReady = holder.activeInHierarchy() || (holder.body_ ? holder.body_->body_ : holder.staticBody_);
    for (auto& c : n.colliders_) {
        bool want = c->enabled_ && within;
        if (want && !c->fixture_ && holderReady) CreateFixture(*c, holder);
        else if (!want && c->fixture_) DestroyFixture(*c);
        else if (c->fixture_ && c->reshape_) Reshape(*c, holder);
    }
}

b2Body* Physics::EnsureBody(Object& holder) {
    if (holder.body_) {
        Rigidbody2D& rb = *holder.body_;
        if (!rb.body_) {
            b2BodyDef def;
            def.type = ToB2(rb.type);
            Vec3 p = holder.position();
            def.position = {p.x, p.y};
            def.angle = holder.rotation() * kDegToRad;
            def.linearVelocity = {rb.velocity_.x, rb.velocity_.y};
            def.angularVelocity = rb.angularVelocity_ * kDegToRad;
            def.linearDamping = rb.linearDrag;
            def.angularDamping = rb.angularDrag;
            def.gravityScale = rb.gravityScale_;
            def.fixedRotation = rb.fixedRotation;
            def.bullet = rb.type == BodyType::Dynamic;
            def.enabled = holder.activeInHierarchy();
            rb.body_ = world_->CreateBody(&def);
            if (rb.type == BodyType::Dynamic) {
                b2MassData md{rb.mass, {0, 0}, rb.mass * 0.01f};
                rb.body_->SetMassData(&md);
            }
            bodies_.push_back(&rb);
            if (rb.pendingForce_.x != 0 || rb.pendingForce_.y != 0) {
                rb.body_->ApplyForceToCenter({rb.pendingForce_.x, rb.pendingForce_.y}, true);
                rb.pendingForce_ = {};
            }
        }
        return rb.body_;
    }
    if (!holder.staticBody_) {
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position = {holder.localPosition().x, holder.localPosition().y};
        def.angle = holder.localRotation() * kDegToRad;
        def.enabled = holder.activeInHierarchy();
        holder.staticBody_ = world_->CreateBody(&def);
    }
    return holder.staticBody_;
}

namespace {
// `toHolder` maps a point of the collider's object into the body holder's space; `radiusScale`
// scales a circle's radius.
template <class Map>
bool BuildShapeWith(const Collider2D& c, const std::string& name, Map toHolder, float radiusScale, b2PolygonShape& poly,
                    b2CircleShape& circle) {
    if (c.shape == ColliderShape::Circle) {
        Vec2 center = toHolder(c.offset);
        circle.m_p = {center.x, center.y};
        circle.m_radius = c.radius * radiusScale;
        if (CircleIsSound(circle)) return true;
        Log::Write("physics: collider of '" + name + "' is degenerate");
        return false;
    }
    const Vec2 h = c.size * 0.5f;
    const Vec2 box[4] = {c.offset + Vec2{-h.x, -h.y}, c.offset + Vec2{h.x, -h.y}, c.offset + Vec2{h.x, h.y},
                         c.offset + Vec2{-h.x, h.y}};
    const bool isBox = c.shape == ColliderShape::Box;
    const Vec2* local = isBox ? box : c.points.data();
    const std::size_t count = isBox ? 4 : c.points.size();
    if (count < 3 || count > b2_maxPolygonVertices) {
        Log::Write("physics: collider of '" + name + "' needs 3 to 8 points");
        return false;
    }
    b2Vec2 pts[b2_maxPolygonVertices];
    for (std::size_t i = 0; i < count; ++i) {
        Vec2 q = toHolder(local[i]);
        pts[i] = {q.x, q.y};
    }
    if (PolygonIsSound(pts, static_cast<int>(count), poly)) return true;
    Log::Write("physics: collider of '" + name + "' is degenerate");
    return false;
}
}  // namespace

bool Physics::BuildShape(Collider2D& c, Object& holder, b2PolygonShape& poly, b2CircleShape& circle) {
    Object& n = c.object();
    Vec3 s = n.lossyScale();
    return BuildShapeWith(
        c, n.name, [&](Vec2 p) { return ToHolder(n, holder, p); }, std::max(std::abs(s.x), std::abs(s.y)), poly,
        circle);
}

void Physics::CreatePlacedFixtures(Object& carrier, const PlacedTile& tile) {
    const Object& t = *tile.tmpl;
    if (!tile.colliders || t.colliders_.empty()) return;
    // As a real copy of the template would map: its own turn and place, then the carrier's.
    const float turn = t.localRotation() + tile.rotation;
    const Vec3 cs = carrier.lossyScale();
    auto toHolder = [&](Vec2 p) { return ToHolder(carrier, carrier, Rotate(p, turn) + tile.position.xy()); };
    for (auto& c : t.colliders_) {
        if (!c->enabled_) continue;
        b2PolygonShape poly;
        b2CircleShape circle;
        if (!BuildShapeWith(*c, t.name, toHolder, std::max(std::abs(cs.x), std::abs(cs.y)), poly, circle)) continue;
        b2Body* body = EnsureBody(carrier);
        b2FixtureDef fd;
        fd.isSensor = c->isTrigger;
        fd.friction = c->friction;
        fd.restitution = c->bounciness;
        fd.density = 1;
        // The template's collider stands for every record of it: what a notice names is shared.
        fd.userData.pointer = reinterpret_cast<uintptr_t>(c.get());
        fd.shape = c->shape == ColliderShape::Circle ? static_cast<b2Shape*>(&circle) : &poly;
        body->CreateFixture(&fd);
        body->SetAwake(true);
    }
}

void Physics::CreateFixture(Collider2D& c, Object& holder) {
    b2PolygonShape poly;
    b2CircleShape circle;
    if (!BuildShape(c, holder, poly, circle)) return;
    b2Body* body = EnsureBody(holder);
    b2FixtureDef fd;
    fd.isSensor = c.isTrigger;
    fd.friction = c.friction;
    fd.restitution = c.bounciness;
    fd.density = 1;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    fd.shape = c.shape == ColliderShape::Circle ? static_cast<b2Shape*>(&circle) : &poly;
    c.fixture_ = body->CreateFixture(&fd);
    body->SetAwake(true);
    if (holder.body_ && holder.body_->type == BodyType::Dynamic) {
        b2MassData md{holder.body_->mass, {0, 0}, holder.body_->mass * 0.01f};
        body->SetMassData(&md);
    }
}

void Physics::Reshape(Collider2D& c, Object& holder) {
    c.reshape_ = false;
    b2Shape* shape = c.fixture_->GetShape();
    b2Shape::Type want = c.shape == ColliderShape::Circle ? b2Shape::e_circle : b2Shape::e_polygon;
    b2PolygonShape poly;
    b2CircleShape circle;
    if (shape->GetType() != want || !BuildShape(c, holder, poly, circle)) {
        DestroyFixture(c);
        return;
    }
    // The fixture stays, and with it its contacts: what it already touches is not told again.
    if (want == b2Shape::e_circle) *static_cast<b2CircleShape*>(shape) = circle;
    else *static_cast<b2PolygonShape*>(shape) = poly;
    b2Body* body = c.fixture_->GetBody();
    for (b2ContactEdge* e = body->GetContactList(); e; e = e->next)
        if (e->contact->GetFixtureA() == c.fixture_ || e->contact->GetFixtureB() == c.fixture_)
            e->other->SetAwake(true);
    if (std::find(reshaped_.begin(), reshaped_.end(), body) == reshaped_.end()) reshaped_.push_back(body);
}

void Physics::DestroyFixture(Collider2D& c) {
    if (!c.fixture_) return;
    b2Body* body = c.fixture_->GetBody();
    body->DestroyFixture(c.fixture_);
    c.fixture_ = nullptr;
    c.reshape_ = false;
    // The engine drops the mass with the last fixture, and a massless body ignores gravity.
    Object& holder = HolderOf(c.object());
    if (holder.body_ && holder.body_->type == BodyType::Dynamic) {
        b2MassData md{holder.body_->mass, {0, 0}, holder.body_->mass * 0.01f};
        body->SetMassData(&md);
    }
    body->SetAwake(true);
    std::erase_if(pending_, [&](const PendingContact& p) { return p.a == &c || p.b == &c; });
}

void Physics::Forget(Object& top) {
    // The lists keep their room: an effect goes every few frames. One forgotten from inside makes its own.
    std::vector<Object*> nodes = std::move(forgetNodes_), stack = std::move(forgetStack_);
    nodes.clear();
    stack.assign(1, &top);
    while (!stack.empty()) {
        Object* n = stack.back();
        stack.pop_back();
        nodes.push_back(n);
        for (auto& c : n->children_) stack.push_back(c.get());
    }
    // Fixtures before bodies: a body takes its fixtures with it.
    for (Object* n : nodes)
        for (auto& c : n->colliders_) DestroyFixture(*c);
    for (Object* n : nodes) ForgetNode(*n);
    forgetNodes_ = std::move(nodes);
    forgetStack_ = std::move(stack);
}

void Physics::ForgetColliders(Object& o) {
    for (auto& c : o.colliders_) {
        DestroyFixture(*c);
        for (PendingContact& pc : delivering_)
            if (pc.a == c.get() || pc.b == c.get()) pc.a = pc.b = nullptr;
    }
}

void Physics::ForgetNode(Object& n) {
    for (auto& c : n.colliders_) DestroyFixture(*c);
    if (n.body_ && n.body_->body_) {
        // Kept for when the body is made again in another world (a persistent object's new scene).
        n.body_->velocity_ = n.body_->velocity();
        n.body_->angularVelocity_ = n.body_->angularVelocity();
        std::erase(reshaped_, n.body_->body_);
        world_->DestroyBody(n.body_->body_);
        n.body_->body_ = nullptr;
        std::erase(bodies_, n.body_.get());
    }
    if (n.staticBody_) {
        std::erase(reshaped_, n.staticBody_);
        world_->DestroyBody(n.staticBody_);
        n.staticBody_ = nullptr;
    }
    n.placedFixtures_ = false;
    if (n.physicsDirty_) {
        std::erase(dirty_, &n);
        n.physicsDirty_ = false;
    }
}

void Physics::Step(float seconds) {
    Sync();
    world_->Step(seconds, 8, 3);
    for (Rigidbody2D* rb : bodies_) {
        b2Body* b = rb->body_;
        if (rb->type == BodyType::Static || !b->IsEnabled()) continue;
        Object& o = *rb->owner_;
        b2Vec2 p = b->GetPosition();
        if (o.parent()) continue;  // a body on a child keeps the pose its parent gives it
        o.localPosition_.x = p.x;
        o.localPosition_.y = p.y;
        o.localRotation_ = b->GetAngle() * kRadToDeg;
    }
}

void Physics::DeliverContacts() {
    delivering_.clear();
    delivering_.swap(pending_);
    // A handler may remove colliders that later notices name; those notices are then dropped.
    auto notify = [this](Object& target, const PendingContact& pc, auto&& call) {
        // Behaviours may add or remove behaviours while handling the notice.
        std::vector<Behaviour*>& list = notified_;
        list.clear();
        for (auto& b : target.behaviours()) list.push_back(b.get());
        for (Behaviour* b : list)
            if (pc.a && b->enabled && !target.destroyed()) call(*b);
    };
    auto deliver = [&](const PendingContact& pc, bool fromA) {
        if (!pc.a) return;
        Collider2D& self = fromA ? *pc.a : *pc.b;
        Collider2D& other = fromA ? *pc.b : *pc.a;
        Object& owner = self.object();
        Object& holder = HolderOf(owner);
        Object* targets[2] = {&owner, &holder != &owner ? &holder : nullptr};
        for (Object* t : targets) {
            if (!t || t->destroyed() || !pc.a) continue;
            if (pc.trigger) {
                notify(*t, pc, [&](Behaviour& b) { b.OnTriggerEnter2D(other); });
            } else {
                Collision2D col{&self, &other, &other.object(), pc.points};
                notify(*t, pc, [&](Behaviour& b) { b.OnCollisionEnter2D(col); });
            }
        }
    };
    // Nothing adds to this list while it is handed out, so references into it hold.
    for (const PendingContact& pc : delivering_) {
        deliver(pc, true);
        deliver(pc, false);
    }
    delivering_.clear();
}

Collider2D* Physics::OverlapPoint(Vec2 p) {
    auto all = OverlapPointAll(p);
    return all.empty() ? nullptr : all.front();
}

std::vector<Collider2D*> Physics::OverlapPointAll(Vec2 p) {
    Sync();
    struct Query : b2QueryCallback {
        b2Vec2 point;
        std::vector<Collider2D*> hits;
        bool ReportFixture(b2Fixture* f) override {
            if (f->GetBody()->IsEnabled() && f->TestPoint(point))
                if (Collider2D* c = ColliderOf(f)) hits.push_back(c);
            return true;
        }
    } q;
    q.point = {p.x, p.y};
    b2AABB box;
    box.lowerBound = {p.x - 1e-4f, p.y - 1e-4f};
    box.upperBound = {p.x + 1e-4f, p.y + 1e-4f};
    world_->QueryAABB(&q, box);
    return q.hits;
}

std::vector<Collider2D*> Physics::OverlapCircleAll(Vec2 center, float radius) {
    Sync();
    struct Query : b2QueryCallback {
        b2CircleShape circle;
        b2Transform at;
        std::vector<Collider2D*> hits;
        bool ReportFixture(b2Fixture* f) override {
            if (!f->GetBody()->IsEnabled()) return true;
            if (b2TestOverlap(&circle, 0, f->GetShape(), 0, at, f->GetBody()->GetTransform()))
                if (Collider2D* c = ColliderOf(f)) hits.push_back(c);
            return true;
        }
    } q;
    q.circle.m_radius = radius;
    q.at.Set({center.x, center.y}, 0);
    b2AABB box;
    box.lowerBound = {center.x - radius, center.y - radius};
    box.upperBound = {center.x + radius, center.y + radius};
    world_->QueryAABB(&q, box);
    return q.hits;
}

void Physics::Refilter(int layerA, int layerB) {
    for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext())
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
            if (Collider2D* c = ColliderOf(f); c && (c->object().layer == layerA || c->object().layer == layerB))
                f->Refilter();
}

int Physics::bodyCount() const { return world_->GetBodyCount(); }

int Physics::fixtureCount() const {
    int n = 0;
    for (const b2Body* b = world_->GetBodyList(); b; b = b->GetNext())
        for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) ++n;
    return n;
}

// Body and collider components ----------------------------------------------

Rigidbody2D::~Rigidbody2D() = default;  // the engine body goes with Physics::Forget

Vec2 Rigidbody2D::velocity() const {
    if (body_) {
        b2Vec2 v = body_->GetLinearVelocity();
        return {v.x, v.y};
    }
    return velocity_;
}

void Rigidbody2D::setVelocity(Vec2 v) {
    velocity_ = v;
    if (body_) body_->SetLinearVelocity({v.x, v.y});
}

float Rigidbody2D::angularVelocity() const {
    return body_ ? body_->GetAngularVelocity() * kRadToDeg : angularVelocity_;
}

void Rigidbody2D::setAngularVelocity(float dps) {
    angularVelocity_ = dps;
    if (body_) body_->SetAngularVelocity(dps * kDegToRad);
}

void Rigidbody2D::setGravityScale(float s) {
    gravityScale_ = s;
    if (body_) {
        body_->SetGravityScale(s);
        body_->SetAwake(true);
    }
}

void Rigidbody2D::AddForce(Vec2 f) {
    if (body_) body_->ApplyForceToCenter({f.x, f.y}, true);
    else pendingForce_ += f;
}

void Rigidbody2D::MovePosition(Vec2 p) {
    Object& o = *owner_;
    o.setPosition(Vec3(p, o.position().z));
}

Collider2D::~Collider2D() = default;  // fixtures go with Physics::Forget

bool Collider2D::OverlapPoint(Vec2 p) const {
    if (owner_ && owner_->scene()) owner_->scene()->physics().Sync();
    return fixture_ && fixture_->GetBody()->IsEnabled() && fixture_->TestPoint({p.x, p.y});
}

}  // namespace soar
