#pragma once
// The bridge between objects and the physics engine. World units are the engine's metres.
// Bodies and fixtures are made lazily, the first time their object is active before a step,
// so hidden chunk copies cost nothing until they are shown.
#include <memory>
#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"

class b2Body;
class b2CircleShape;
class b2PolygonShape;
class b2World;

namespace soar {

class Runtime;

class Physics {
public:
    /// The world's gravity until setGravity changes it, units per second squared.
    static constexpr Vec2 kDefaultGravity{0, -9.81f};

    explicit Physics(Runtime& runtime);
    ~Physics();

    Vec2 gravity() const;
    void setGravity(Vec2 g);
    /// The first enabled collider of an active object that contains the point, or nullptr.
    Collider2D* OverlapPoint(Vec2 worldPoint);
    /// Every enabled collider of an active object that contains the point.
    std::vector<Collider2D*> OverlapPointAll(Vec2 worldPoint);
    /// Every enabled collider of an active object that a circle would touch, as the engine judges contact.
    std::vector<Collider2D*> OverlapCircleAll(Vec2 center, float radius);

    // Run by the frame loop.
    void Step(float seconds);
    /// Hands the contacts that began in the last step to the behaviours.
    void DeliverContacts();
    /// Makes and enables the bodies and fixtures that changed since the last sync.
    void Sync();
    int bodyCount() const;
    int fixtureCount() const;

    // Told by the object model.
    void MarkDirty(Object& object);
    void TransformChanged(Object& object);
    /// Removes everything the engine holds for the object's subtree.
    void Forget(Object& object);
    /// Takes the object's own colliders out of the world now, and every notice still to come about
    /// them, before the colliders themselves go.
    void ForgetColliders(Object& object);
    /// Has the engine judge again every pair with a collider on either layer (after a layer pair's change).
    void Refilter(int layerA, int layerB);

private:
    // The engine's world stays inside the runtime layer; a benchmark that copies it into a bare
    // world of its own defines this hook, and nothing else does.
    friend struct EngineWorldAccess;
    class Listener;
    class Filter;
    void SyncTree(Object& object);
    void SyncObject(Object& node);
    /// Makes the fixtures of a carrier's placed tiles once it is active, and syncs its children.
    void SyncPlaced(Object& carrier);
    void CreatePlacedFixtures(Object& carrier, const PlacedTile& tile);
    b2Body* EnsureBody(Object& holder);
    /// Logs and returns false for a shape the engine would reject.
    bool BuildShape(Collider2D& collider, Object& holder, b2PolygonShape& poly, b2CircleShape& circle);
    void CreateFixture(Collider2D& collider, Object& holder);
    void Reshape(Collider2D& collider, Object& holder);
    void DestroyFixture(Collider2D& collider);
    void ForgetNode(Object& node);

    Runtime& runtime_;
    std::unique_ptr<b2World> world_;
    std::unique_ptr<Listener> listener_;
    std::unique_ptr<Filter> filter_;
    static constexpr std::size_t kReservedDirty = 2048, kReservedBodies = 256, kReservedContacts = 64;
    std::vector<Object*> dirty_;
    std::vector<Object*> syncWork_;
    std::vector<Object*> transformStack_;
    std::vector<Object*> forgetNodes_;
    std::vector<Object*> forgetStack_;
    std::vector<Rigidbody2D*> bodies_;
    // Bodies whose fixtures took a new shape since the last sync.
    std::vector<b2Body*> reshaped_;

    struct PendingContact {
        Collider2D* a;
        Collider2D* b;
        bool trigger;
        ContactPoints points;
    };
    std::vector<PendingContact> pending_;
    // The notices being handed out; a pair whose collider is removed meanwhile is cleared to nulls.
    std::vector<PendingContact> delivering_;
    // The behaviours of a notice's target, kept from notice to notice.
    std::vector<Behaviour*> notified_;
    friend class Listener;
};

}  // namespace soar
