#pragma once
// References between objects that may outlive their target.
//
// A raw pointer is fine for what the holder owns or what cannot go before it. Anything else (a key
// that follows the player, a gate that waits for its key, a dove's shadow that is a root of its own)
// holds a Handle: it reads as none once its target is removed (from the moment Destroy marks it, or
// when its scene ends), and a copy made with CloneTree that points into the copied tree points at
// the copy's own object, so a template's cross-references need not be looked up again by name.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace soar {

class Object;
class Behaviour;

namespace detail {

/// Every live object by id. An id is never reused: a removed object's id reads as none for good.
class ObjectTable {
public:
    static std::uint64_t Add(Object* object);
    static void Remove(std::uint64_t id);
    static Object* Find(std::uint64_t id);
};

class HandleBase {
protected:
    HandleBase() = default;
    HandleBase(Object* object, Behaviour* behaviour);
    HandleBase(const HandleBase& other);
    /// Taken into a copy under way like a copied handle, for its fix-up.
    HandleBase& operator=(const HandleBase& other);
    ~HandleBase();

    /// The target when it is alive and not removed; nullptr otherwise.
    Object* LiveObject() const;

    std::uint64_t id_ = 0;
    // The behaviour on the target object, for handles to behaviours; it lives as long as its object.
    Behaviour* behaviour_ = nullptr;

private:
    friend class soar::Object;
    friend class HandleCapture;
    // CloneTree's fix-up: a handle into the copied tree moves to the copy's counterpart.
    void Retarget(Object* object, Behaviour* behaviour);
};

/// Collects the handles copied while one CloneTree (or Object::ResetFrom) runs, for its fix-up; nested copies share the outermost.
class HandleCapture {
public:
    HandleCapture();
    ~HandleCapture();
    HandleCapture(const HandleCapture&) = delete;
    HandleCapture& operator=(const HandleCapture&) = delete;
    /// Whether this is the outermost capture (the one that fixes the handles up).
    bool outermost() const { return previous_ == nullptr; }
    std::vector<HandleBase*> handles;

private:
    friend class HandleBase;
    static HandleCapture* current_;
    HandleCapture* previous_;
};

}  // namespace detail

/// A reference to an object, or to a behaviour of one, that knows when its target is gone.
/// T is Object or a behaviour; it may be an incomplete type where the handle is declared.
template <class T>
class Handle : public detail::HandleBase {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) : HandleBase(target ? ObjectOf(*target) : nullptr, BehaviourOf(target)) {}
    Handle(T& target) : Handle(&target) {}
    Handle(const Handle&) = default;
    Handle& operator=(const Handle&) = default;

    /// The target, or nullptr once it is removed.
    T* get() const {
        static_assert(std::same_as<T, Object> || std::derived_from<T, Behaviour>);
        Object* o = LiveObject();
        if (!o) return nullptr;
        if constexpr (std::same_as<T, Object>) return o;
        else return static_cast<T*>(behaviour_);
    }
    /// Reads through the handle; check it first where the target may be gone.
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { *this = Handle(); }
    /// Compared with nullptr it reads like get().
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    /// Whether both name the same target (two handles to removed targets stay apart).
    bool operator==(const Handle& other) const { return id_ == other.id_ && behaviour_ == other.behaviour_; }

private:
    static Object* ObjectOf(T& target) {
        if constexpr (std::same_as<T, Object>) return &target;
        else return &target.object();
    }
    static Behaviour* BehaviourOf(T* target) {
        if constexpr (std::same_as<T, Object>) return nullptr;
        else return target;
    }
};

using ObjectRef = Handle<Object>;

}  // namespace soar
