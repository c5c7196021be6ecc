#include "platform/Handle.h"

#include <algorithm>

#include "platform/Object.h"

namespace soar::detail {

namespace {

struct Slot {
    Object* object = nullptr;
    // Counts the slot's occupants, so an id of a removed object never names the next one.
    std::uint32_t generation = 1;
};

struct Table {
    std::vector<Slot> slots;
    std::vector<std::uint32_t> free;
};

// Never destroyed: objects held by statics may still be removed after the table would have gone.
// Objects are made and removed on the frame thread only.
Table& TheTable() {
    static Table* table = new Table;
    return *table;
}

}  // namespace

std::uint64_t ObjectTable::Add(Object* object) {
    Table& t = TheTable();
    std::uint32_t slot;
    if (!t.free.empty()) {
        slot = t.free.back();
        t.free.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    t.slots[slot].object = object;
    return (static_cast<std::uint64_t>(t.slots[slot].generation) << 32) | slot;
}

void ObjectTable::Remove(std::uint64_t id) {
    Table& t = TheTable();
    const auto slot = static_cast<std::uint32_t>(id);
    if (slot >= t.slots.size() || t.slots[slot].generation != static_cast<std::uint32_t>(id >> 32)) return;
    t.slots[slot].object = nullptr;
    ++t.slots[slot].generation;
    t.free.push_back(slot);
}

Object* ObjectTable::Find(std::uint64_t id) {
    if (id == 0) return nullptr;
    Table& t = TheTable();
    const auto slot = static_cast<std::uint32_t>(id);
    if (slot >= t.slots.size() || t.slots[slot].generation != static_cast<std::uint32_t>(id >> 32)) return nullptr;
    return t.slots[slot].object;
}

HandleCapture* HandleCapture::current_ = nullptr;

HandleCapture::HandleCapture() : previous_(current_) {
    if (!previous_) current_ = this;
}

HandleCapture::~HandleCapture() {
    if (!previous_) current_ = nullptr;
}

HandleBase::HandleBase(Object* object, Behaviour* behaviour)
    : id_(object ? object->id() : 0), behaviour_(object ? behaviour : nullptr) {}

HandleBase::HandleBase(const HandleBase& other) : id_(other.id_), behaviour_(other.behaviour_) {
    if (HandleCapture::current_ && id_ != 0) HandleCapture::current_->handles.push_back(this);
}

HandleBase& HandleBase::operator=(const HandleBase& other) {
    id_ = other.id_;
    behaviour_ = other.behaviour_;
    if (HandleCapture::current_ && id_ != 0 && this != &other) HandleCapture::current_->handles.push_back(this);
    return *this;
}

HandleBase::~HandleBase() {
    // A temporary made during a copy must not be fixed up after it is gone; such ones sit at the back.
    if (HandleCapture* c = HandleCapture::current_) {
        auto it = std::find(c->handles.rbegin(), c->handles.rend(), this);
        if (it != c->handles.rend()) c->handles.erase(std::next(it).base());
    }
}

Object* HandleBase::LiveObject() const {
    Object* o = ObjectTable::Find(id_);
    return o && !o->destroyed() ? o : nullptr;
}

void HandleBase::Retarget(Object* object, Behaviour* behaviour) {
    id_ = object ? object->id() : 0;
    behaviour_ = object ? behaviour : nullptr;
}

}  // namespace soar::detail
