#pragma once
// The object model: a tree of objects, each with a transform and a few components.
// An object belongs to a scene (it gets hooks) or is detached (a template: it is only copied).
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/Handle.h"
#include "platform/Math.h"

class b2Body;
class b2Fixture;

namespace soar {

class Object;
class Scene;
class Collider2D;
struct Sprite;
struct AudioClip;

struct ContactPoint {
    Vec2 point;
    Vec2 normal;
};

/// The points of one contact, held in place: the engine gives two at most, and a notice is made
/// for every contact that begins.
class ContactPoints {
public:
    static constexpr std::size_t kMost = 2;
    ContactPoints() = default;
    ContactPoints(std::initializer_list<ContactPoint> points) {
        for (const ContactPoint& p : points) push_back(p);
    }
    /// A point past the second is dropped.
    void push_back(const ContactPoint& p) {
        if (count_ < kMost) points_[count_++] = p;
    }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const ContactPoint& operator[](std::size_t i) const { return points_[i]; }
    const ContactPoint& front() const { return points_[0]; }
    const ContactPoint* begin() const { return points_.data(); }
    const ContactPoint* end() const { return points_.data() + count_; }

private:
    std::array<ContactPoint, kMost> points_{};
    std::size_t count_ = 0;
};

/// What a collision notice carries: the other collider and the contact points in world units.
struct Collision2D {
    Collider2D* collider = nullptr;
    Collider2D* otherCollider = nullptr;
    Object* other = nullptr;
    ContactPoints contacts;
};

/// Base of every game behaviour. Hooks do nothing unless overridden.
///
/// Order. Within a scene every hook of one kind runs in registration order: the order behaviours
/// joined the scene (a tree joins parent first, children in their order, an object's behaviours in
/// the order they were added). Objects kept through a scene load keep their place ahead of the new
/// scene's own. A frame runs: Start of what is pending; each physics step (FixedUpdate of all, the
/// engine's step, then OnCollisionEnter2D / OnTriggerEnter2D, then Start of what is pending);
/// Update of all; timers and routines; removals that are due; a pending scene change; drawing.
///
/// What a hook may do. Create objects: their Awake runs at the next flush (after the scene's builder,
/// after each Start, at the end of the frame; at once for a copy made with Instantiate), and they
/// join the next walk of a hook, never the one under way. Remove objects with Scene::Destroy: the
/// object is marked at once (Find and handles no longer see it, and its hooks stop), and taken away
/// at the end of the frame. Load a scene: the change waits for the end of the frame, so the rest of
/// the frame's hooks still run in the old one. Change physics (bodies, colliders, activity) in any
/// hook, contact notices included: the engine is never called back while it steps.
///
/// OnDestroy runs once, for behaviours that were awoken, when their object is taken away: at the end
/// of the frame of an immediate Destroy, after a delayed one's time, or when the scene ends (every
/// object's, in registration order, while the old scene is still current and before anything is
/// freed). Within a removed tree parents go before children. Objects it creates then are lost.
///
/// Copies are made with Clone (the copy constructor). A field that points at another object should be
/// a Handle: it then follows the copy into its own tree (see Handle.h). Raw pointers keep pointing at
/// the original, so they must be set again by whoever makes the copy.
///
/// A copy taken again from a pool (Scene::InstantiatePooled) lives its hooks again from the start:
/// its fields are copied afresh from its original (AssignFrom), then Awake and Start run as for a
/// new copy; its last use ended with OnDestroy, like any removal. Only a behaviour that declares
/// `static constexpr bool kReusable = true;` is taken again (its copy assignment must copy what its
/// copy constructor copies); a copy with any other is freed and made anew.
class Behaviour {
public:
    /// Copies the public state only: the scene's bookkeeping stays with the object it belongs to.
    Behaviour& operator=(const Behaviour& other) {
        enabled = other.enabled;
        return *this;
    }
    virtual ~Behaviour() = default;
    /// At creation, after the object and its children exist and before any other hook.
    virtual void Awake() {}
    /// Once, before the first frame or physics hook of an active object; other objects exist by then.
    virtual void Start() {}
    /// Every frame.
    virtual void Update() {}
    /// Every physics step (0.02 s of scene time); constants written "per step" belong here.
    virtual void FixedUpdate() {}
    virtual void OnCollisionEnter2D(const Collision2D& /*collision*/) {}
    virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnDestroy() {}
    virtual std::unique_ptr<Behaviour> Clone() const = 0;
    /// Takes every field of `other`, a behaviour of the same type, as a fresh Clone would have them;
    /// false (nothing changed) where the type differs or cannot be assigned, as for one written by hand.
    virtual bool AssignFrom(const Behaviour& /*other*/) { return false; }

    Object& object() const { return *owner_; }
    bool enabled = true;
    /// Place in its scene's hook order (registration order); -1 outside a scene.
    long order() const { return registryIndex_; }

protected:
    // Which of the per-frame and per-step hooks a class overrides: the walks pass the others by
    // without calling them (a chunk can hold hundreds of animated tiles that never step).
    enum Hook : std::uint8_t { kUpdate = 1, kFixedUpdate = 2, kEveryHook = kUpdate | kFixedUpdate };
    Behaviour() = default;
    explicit Behaviour(std::uint8_t hooks) : hooks_(hooks) {}
    Behaviour(const Behaviour&) = default;

private:
    friend class Object;
    friend class Scene;
    Object* owner_ = nullptr;
    std::uint8_t hooks_ = kEveryHook;
    bool awoken_ = false;
    bool started_ = false;
    // Which of its scene's walks it is in: waiting for Start, asleep until its object is shown
    // again (before or after its Start), or walked by the frame and physics hooks.
    enum class Slot : std::uint8_t { None, Starting, Dormant, Live, Parked };
    Slot slot_ = Slot::None;
    long registryIndex_ = -1;
};

/// Implements Clone through the copy constructor, and finds which hooks Derived overrides.
template <class Derived>
class BehaviourOf : public Behaviour {
public:
    BehaviourOf() : Behaviour(HooksOf()) {}
    BehaviourOf(const BehaviourOf&) = default;
    BehaviourOf& operator=(const BehaviourOf&) = default;
    std::unique_ptr<Behaviour> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    bool AssignFrom(const Behaviour& other) override {
        if constexpr (requires { Derived::kReusable; } && std::is_copy_assignable_v<Derived>) {
            auto* from = dynamic_cast<const Derived*>(&other);
            if (!from || typeid(other) != typeid(*this)) return false;
            static_cast<Derived&>(*this) = *from;
            return true;
        } else {
            return false;
        }
    }

private:
    // An inherited hook is named through the base; an override (or any own Update) through Derived.
    static constexpr std::uint8_t HooksOf() {
        using Empty = void (Behaviour::*)();
        return static_cast<std::uint8_t>((std::is_same_v<decltype(&Derived::Update), Empty> ? 0 : kUpdate) |
                                         (std::is_same_v<decltype(&Derived::FixedUpdate), Empty> ? 0 : kFixedUpdate));
    }
};

class SpriteRenderer {
public:
    const Sprite* sprite = nullptr;
    /// Frames looped on scene time from `startTime`, picked when drawn, so that hundreds of animated
    /// tiles need no frame hook. Without frames `sprite` is drawn as it stands.
    struct Loop {
        const std::vector<const Sprite*>* frames = nullptr;
        float framesPerSecond = 0;
        /// Scene time at which frame 0 shows.
        float startTime = 0;
    };
    Loop loop;
    /// What is drawn now: the loop's frame of the scene clock while it has frames, else `sprite`.
    const Sprite* Shown() const;
    /// Multiplies the sprite's pixels.
    Color color;
    bool enabled = true;
    /// Share of a camera move that the sprite follows on screen, per axis: 1 on the play plane, less
    /// for far scenery. Drawing only: the object's position never changes.
    Vec2 parallax{1, 1};
    /// Farthest (world units) the parallax may draw the sprite to the left / right of its position, so
    /// that far scenery never shows beyond the stretch where its owner is shown.
    float parallaxReachLeft = 0, parallaxReachRight = 0;
    /// World-space bounds of what is drawn (zero size without a sprite).
    void Bounds(Vec2& min, Vec2& max) const;
    Object& object() const { return *owner_; }

private:
    friend class Object;
    friend class Scene;
    Object* owner_ = nullptr;
    long registryIndex_ = -1;
};

enum class BodyType { Dynamic, Kinematic, Static };

/// A body's settings; its pose is the object's. Only root objects carry bodies.
class Rigidbody2D {
public:
    Rigidbody2D() = default;
    Rigidbody2D(const Rigidbody2D& other);
    Rigidbody2D& operator=(const Rigidbody2D&) = delete;
    ~Rigidbody2D();

    BodyType type = BodyType::Dynamic;
    float mass = 1;
    float linearDrag = 0;
    float angularDrag = 0.05f;
    bool fixedRotation = false;

    Vec2 velocity() const;
    void setVelocity(Vec2 v);
    float angularVelocity() const;
    void setAngularVelocity(float degreesPerSecond);
    float gravityScale() const { return gravityScale_; }
    void setGravityScale(float scale);
    /// A one-off push, in newtons over one step (like an impulse of force × step).
    void AddForce(Vec2 force);
    /// Moves the body at once, without sweeping.
    void MovePosition(Vec2 position);
    Object& object() const { return *owner_; }

private:
    friend class Object;
    friend class Physics;
    Object* owner_ = nullptr;
    b2Body* body_ = nullptr;
    Vec2 velocity_;
    float angularVelocity_ = 0;
    float gravityScale_ = 1;
    Vec2 pendingForce_;
};

enum class ColliderShape { Box, Circle, Polygon };

class Collider2D {
public:
    Collider2D() = default;
    Collider2D(const Collider2D& other);
    Collider2D& operator=(const Collider2D&) = delete;
    ~Collider2D();

    ColliderShape shape = ColliderShape::Box;
    /// Object-local units: box size, circle radius, polygon points (counter-clockwise, convex).
    Vec2 size{0.16f, 0.16f};
    Vec2 offset;
    float radius = 0.08f;
    std::vector<Vec2> points;
    bool isTrigger = false;
    float friction = 0.4f;
    float bounciness = 0;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    /// Whether the point, in world units, lies inside this collider.
    bool OverlapPoint(Vec2 worldPoint) const;
    Object& object() const { return *owner_; }

private:
    friend class Object;
    friend class Physics;
    Object* owner_ = nullptr;
    b2Fixture* fixture_ = nullptr;
    bool enabled_ = true;
    // Its object moved within its holder; the fixture takes the new shape at the next sync.
    bool reshape_ = false;
};

class AudioSource {
public:
    AudioSource() = default;
    AudioSource(const AudioSource& other);
    AudioSource& operator=(const AudioSource&) = delete;
    ~AudioSource();

    const AudioClip* clip = nullptr;
    float volume = 1;
    float pitch = 1;
    bool loop = false;

    void Play();
    void Stop();
    bool IsPlaying() const;
    /// Times Play was called, with or without an audio device (what tests of silent runs can read).
    int playCount() const { return plays_; }
    /// Times the clip really started: a Play held back as a quick repeat of the same clip does not count.
    int startCount() const { return starts_; }
    /// Applies volume and pitch changes to a sound that is already playing.
    void Refresh();
    Object& object() const { return *owner_; }

private:
    friend class Object;
    friend class Audio;
    Object* owner_ = nullptr;
    unsigned source_ = 0;
    int plays_ = 0;
    int starts_ = 0;
    // What was last started on this source, and when (real seconds); none once stopped.
    const AudioClip* startedClip_ = nullptr;
    double startedAt_ = 0;
};

/// A placed copy of a template that has no behaviour, body, audio, trigger or tag of its own: a small
/// record, drawn and collided from the template's own sprite, colliders and children, which every
/// copy shares by reference. See Object::CanPlaceLight for what qualifies.
struct PlacedTile {
    const Object* tmpl = nullptr;
    /// Local to the object that carries the record.
    Vec3 position;
    /// Degrees, counter-clockwise, on top of the template's own turn.
    float rotation = 0;
    /// Children of the carrier placed before this record: keeps the order in which records and
    /// real children were placed, which drawing and the engine's fixtures follow.
    std::uint32_t childrenBefore = 0;
    /// False once the tile needs no collider (buried in a mass).
    bool colliders = true;
    /// The template's children keep their offsets unturned (drop shadows fall down-right whatever the turn).
    bool uprightChildren = false;
};

class Object {
public:
    explicit Object(std::string name = "Object");
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    /// Unique for the process and never reused (what handles hold).
    std::uint64_t id() const { return id_; }

    // Hierarchy -------------------------------------------------------------
    Object* parent() const { return parent_; }
    const std::vector<std::unique_ptr<Object>>& children() const { return children_; }
    /// Takes a detached object (or a root of this object's scene) and makes it a child.
    Object& AddChild(std::unique_ptr<Object> child);
    Object& CreateChild(std::string childName);
    /// The first child (not deeper) with this name, or nullptr.
    Object* FindChild(std::string_view childName) const;
    Scene* scene() const { return scene_; }
    Object& root();

    // Activity ----------------------------------------------------------------
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool destroyed() const { return destroyed_; }

    // Transform (local to the parent; degrees counter-clockwise) --------------
    Vec3 localPosition() const { return localPosition_; }
    float localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalPosition(Vec3 p);
    void setLocalRotation(float degrees);
    void setLocalScale(Vec3 s);
    Vec3 position() const;
    float rotation() const;
    Vec3 lossyScale() const;
    void setPosition(Vec3 p);
    void setRotation(float degrees);
    void Translate(Vec3 delta) { setPosition(position() + delta); }
    /// Maps an object-local point to world units.
    Vec2 TransformPoint(Vec2 local) const;

    // Components --------------------------------------------------------------
    SpriteRenderer* renderer() const { return renderer_.get(); }
    SpriteRenderer& AddSpriteRenderer(const Sprite* sprite = nullptr);
    Rigidbody2D* body() const { return body_.get(); }
    Rigidbody2D& AddBody(BodyType type = BodyType::Dynamic);
    const std::vector<std::unique_ptr<Collider2D>>& colliders() const { return colliders_; }
    Collider2D* collider() const { return colliders_.empty() ? nullptr : colliders_.front().get(); }
    Collider2D& AddBoxCollider(Vec2 size, Vec2 offset = {}, bool trigger = false);
    Collider2D& AddCircleCollider(float radius, Vec2 offset = {}, bool trigger = false);
    Collider2D& AddPolygonCollider(std::vector<Vec2> points, bool trigger = false);
    void RemoveColliders();
    const std::vector<std::unique_ptr<AudioSource>>& audioSources() const { return audio_; }
    AudioSource& AddAudioSource(const AudioClip* clip = nullptr);

    /// Adds a behaviour; on an object of a scene its Awake runs when the scene next flushes
    /// creations (at once for copies made with Instantiate), so fields can be set first.
    template <class T, class... Args>
    T& AddBehaviour(Args&&... args) {
        auto b = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *b;
        AttachBehaviour(std::move(b));
        return ref;
    }
    template <class T>
    T* GetBehaviour() const {
        for (auto& b : behaviours_)
            if (auto* t = dynamic_cast<T*>(b.get())) return t;
        return nullptr;
    }
    template <class T>
    T* GetBehaviourInChildren() const {
        if (auto* t = GetBehaviour<T>()) return t;
        for (auto& c : children_)
            if (auto* t = c->GetBehaviourInChildren<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Behaviour>>& behaviours() const { return behaviours_; }

    /// A deep copy (children, components and behaviours), detached. A copied handle whose target is
    /// within this tree points at the copy's counterpart; one that points outside keeps its target.
    /// Placed tiles are shared with the copy.
    std::unique_ptr<Object> CloneTree() const;
    /// Makes this detached tree, an earlier copy of `original` that is done with, the same as a fresh
    /// CloneTree of it: every field, component and behaviour, with new ids (handles to the old use read
    /// none). False where the shapes differ or a part cannot be taken again (a body, colliders, audio,
    /// placed tiles, a behaviour that cannot be assigned); the tree is then of no further use.
    bool ResetFrom(const Object& original);

    // Placed tiles --------------------------------------------------------------
    /// Whether copies of `tmpl` can be placed as records: no behaviour, body, audio, trigger or tag,
    /// an identity scale, and children that are only sprites.
    static bool CanPlaceLight(const Object& tmpl);
    const std::vector<PlacedTile>& placedTiles() const;
    /// Records a copy of `tile.tmpl`, which must outlive this object and every copy of it.
    void AddPlacedTile(const PlacedTile& tile);
    /// Takes the colliders off record `index` (a building step; shared copies are not touched).
    void DropPlacedTileColliders(std::size_t index);
    /// World pose of a record: position (z included) and rotation.
    Vec3 PlacedPosition(const PlacedTile& tile) const;
    float PlacedRotation(const PlacedTile& tile) const;
    /// World position of a child of the record's template, as a real copy's child would sit.
    Vec3 PlacedChildPosition(const PlacedTile& tile, const Object& child) const;

private:
    friend class Scene;
    friend class Physics;
    friend class Runtime;
    void AttachBehaviour(std::unique_ptr<Behaviour> b);
    std::unique_ptr<Object> CloneNode(std::vector<std::pair<const Object*, Object*>>& copies) const;
    bool SameShape(const Object& original) const;
    bool AssignNode(const Object& original);
    void PairNodes(const Object& original, std::vector<std::pair<const Object*, Object*>>& pairs);
    // Points copied handles that name an original's node at the copy's counterpart.
    static void FixUpHandles(const std::vector<detail::HandleBase*>& handles,
                             std::vector<std::pair<const Object*, Object*>>& copies);
    void RefreshActive(bool parentActive);
    void AttachTo(Scene* scene);
    void DetachFrom(Scene* scene);
    void LeaveScene(Scene* scene);
    void TransformChanged();
    void MarkDestroyed();

    std::uint64_t id_;
    Object* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Object>> children_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    bool persistent_ = false;
    bool physicsDirty_ = false;
    Vec3 localPosition_;
    float localRotation_ = 0;
    Vec3 localScale_{1, 1, 1};
    std::unique_ptr<SpriteRenderer> renderer_;
    std::unique_ptr<Rigidbody2D> body_;
    std::vector<std::unique_ptr<Collider2D>> colliders_;
    std::vector<std::unique_ptr<AudioSource>> audio_;
    std::vector<std::unique_ptr<Behaviour>> behaviours_;
    // The static body that carries the colliders of a root without a body of its own.
    b2Body* staticBody_ = nullptr;
    // Shared by the copies of a chunk; copied before a change while shared.
    std::shared_ptr<std::vector<PlacedTile>> placed_;
    // The records' fixtures exist in this object's world.
    bool placedFixtures_ = false;
    long placedIndex_ = -1;
    // Place in the scene's list of objects with a body.
    long bodiedIndex_ = -1;
    // The scene's pool this root was taken from and goes back to; -1 for none.
    int pool_ = -1;
};

}  // namespace soar
