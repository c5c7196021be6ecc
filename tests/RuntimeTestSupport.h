#pragma once
// Bodies and a counter that the runtime layer's tests build their scenes from.
#include <string>
#include <utility>

#include "platform/Object.h"
#include "platform/Scene.h"

namespace soar {

inline Object& Ball(Scene& s, Vec2 at, float radius = 0.05f) {
    Object& o = s.CreateObject("ball");
    o.setPosition({at.x, at.y, 0});
    o.AddBody(BodyType::Dynamic);
    o.AddCircleCollider(radius);
    return o;
}

inline Object& Block(Scene& s, std::string name, Vec2 at, Vec2 size, bool trigger = false) {
    Object& o = s.CreateObject(std::move(name));
    o.setPosition({at.x, at.y, 0});
    o.AddBoxCollider(size, {}, trigger);
    return o;
}

struct UpdateCounter : BehaviourOf<UpdateCounter> {
    int updates = 0;
    void Update() override { ++updates; }
};

}  // namespace soar
