#include "screens/Button.h"

#include "core/GameController.h"
#include "platform/Runtime.h"

namespace soar {

Button::Pointer Button::ReadPointer() {
    // The primary pointer alone: a finger reaches it through the system's mouse events and a script
    // through its first finger. Reading the touches too would count the mirrored touch of a click twice.
    const Input& in = Runtime::Get().input();
    return {in.pointerHeld(), in.pointerPressed(), in.pointerReleased(), in.pointerPosition()};
}

Vec2 Button::PointerWorld() { return Runtime::Get().scene().camera().ScreenToWorldPoint(ReadPointer().screen); }

bool Button::IsUnderPointer() const {
    if (!object || object->destroyed() || !object->activeInHierarchy()) return false;
    Vec2 p = PointerWorld();
    for (auto& c : object->colliders())
        if (c->OverlapPoint(p)) return true;
    return false;
}

void Button::Show(int i) const {
    if (!object || i < 0 || i >= static_cast<int>(frames.size())) return;
    if (SpriteRenderer* r = object->renderer()) r->sprite = frames[i];
}

bool Button::UpdatePointer() const {
    Pointer in = ReadPointer();
    bool over = (in.held || in.released) && IsUnderPointer();
    Show(over ? 1 : 0);
    return in.released && over;
}

void Button::PlayClick(AudioSource* audio) {
    if (!audio || !GameController::instance || !GameController::instance->sfxEnabled) return;
    audio->Play();
}

void ButtonFocus::Build(Scene& scene) {
    if (built()) return;
    const Sprite* corner = Runtime::Get().resources().GetSprite("focus_corner");
    for (int i = 0; i < 4; ++i) {
        Object& o = scene.CreateObject("FocusMark");
        o.AddSpriteRenderer(corner);
        // Mirrored for the other three corners: top-left, top-right, bottom-left, bottom-right.
        o.setLocalScale({i % 2 ? -1.f : 1.f, i / 2 ? -1.f : 1.f, 1});
        corners_.push_back(&o);
    }
    Place();
}

int ButtonFocus::Update() {
    const Input& in = Runtime::Get().input();
    int n = static_cast<int>(buttons.size());
    if (n == 0) return -1;
    if (focused < 0 || focused >= n) focused = 0;
    if (in.GetKeyDown(Key::Left) || in.GetKeyDown(Key::Up)) focused = (focused + n - 1) % n;
    if (in.GetKeyDown(Key::Right) || in.GetKeyDown(Key::Down)) focused = (focused + 1) % n;
    Place();
    if (in.GetKeyDown(Key::Enter) || in.GetKeyDown(Key::Space)) return focused;
    return -1;
}

void ButtonFocus::Place() {
    Button* b = focused >= 0 && focused < static_cast<int>(buttons.size()) ? buttons[focused] : nullptr;
    SpriteRenderer* r = b && b->object && !b->object->destroyed() ? b->object->renderer() : nullptr;
    bool show = r && r->sprite && b->object->activeInHierarchy();
    Vec2 lo, hi;
    if (show) r->Bounds(lo, hi);
    // One pixel of air between the button and the mark.
    const float gap = 0.01f;
    for (std::size_t i = 0; i < corners_.size(); ++i) {
        Object& c = *corners_[i];
        if (c.renderer()) c.renderer()->enabled = show;
        if (!show) continue;
        float x = i % 2 ? hi.x + gap : lo.x - gap;
        float y = i / 2 ? lo.y - gap : hi.y + gap;
        c.setPosition({x, y, z});
    }
}

void ButtonFocus::Destroy() {
    for (Object* c : corners_)
        if (c->scene() && !c->destroyed()) c->scene()->Destroy(*c);
    corners_.clear();
}

}  // namespace soar
