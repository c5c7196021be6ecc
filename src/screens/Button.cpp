/*
 * Turns the primary pointer and the keys into button presses. UpdatePointer does a frame of
 * pointer work: it tests the colliders, picks the sprite frame and reports a release. ButtonFocus
 * keeps borrowed buttons and an index into them; its Update moves the index, redraws the mark and
 * hands the index back on Enter or Space, leaving the action to the caller. Build has to run
 * before a mark can be seen, and Destroy takes the mark away.
 */
#include "screens/Button.h"

#include <cmath>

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

Vec2 Button::DrawnCentre() const {
    if (!object) return {};
    const SpriteRenderer* r = object->renderer();
    if (!r || !r->sprite) return object->position().xy();
    Vec2 lo, hi;
    r->Bounds(lo, hi);
    return (lo + hi) * 0.5f;
}

void Button::Show(int i) const {
    // A missing frame leaves the current sprite alone, so a button made with no frames can still
    // take focus.
    if (!object || i < 0 || i >= static_cast<int>(frames.size())) return;
    if (SpriteRenderer* r = object->renderer()) r->sprite = frames[i];
}

bool Button::UpdatePointer() const {
    Pointer in = ReadPointer();
    // The release frame counts as well as the held ones, or a click would go unseen once the
    // pointer is up. Hovering alone is not enough to show the pressed frame.
    bool over = (in.held || in.released) && IsUnderPointer();
    Show(over ? 1 : 0);
    return in.released && over;
}

void Button::PlayClick(AudioSource* audio) {
    if (!audio || !GameController::instance || !GameController::instance->sfxEnabled) return;
    audio->Play();
}

void ButtonFocus::Build(Scene& scene) {
    // A second call must not add four more corners.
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
    // An index left outside the list falls back to the first button before any key is applied.
    if (focused < 0 || focused >= n) focused = 0;
    if (in.GetKeyDown(Key::Left)) Move({-1, 0});
    if (in.GetKeyDown(Key::Right)) Move({1, 0});
    if (in.GetKeyDown(Key::Up)) Move({0, 1});
    if (in.GetKeyDown(Key::Down)) Move({0, -1});
    // Runs even with no key down, so the mark follows a button that moves or gets hidden.
    Place();
    if (in.GetKeyDown(Key::Enter) || in.GetKeyDown(Key::Space)) return focused;
    return -1;
}

void ButtonFocus::Move(Vec2 direction) {
    const int n = static_cast<int>(buttons.size());
    if (focused < 0 || focused >= n) {
        focused = n > 0 ? 0 : -1;
        return;
    }
    // Middles a pixel (0.01) or half a pixel apart stand on one line.
    constexpr float kLine = 0.0125f;
    // Straying across costs more than going further: the next button in a row beats one a row off.
    constexpr float kAcrossWeight = 2;
    const Vec2 from = buttons[focused]->DrawnCentre();
    struct Best {
        int index = -1;
        float score = 0;
        void Offer(int i, float s) {
            if (index < 0 || s < score) index = i, score = s;
        }
    } inCone, ahead, wrap;
    for (int i = 0; i < n; ++i) {
        const Button* b = buttons[i];
        if (i == focused || !b || !b->object || b->object->destroyed() || !b->object->activeInHierarchy()) continue;
        const Vec2 d = b->DrawnCentre() - from;
        // For a unit direction these are the dot product and the size of the cross product. Going
        // right with d = (0.5, -0.2): along 0.5, across 0.2, score 0.5 + 2 * 0.2 = 0.9, and the
        // button is in the narrow cone because 0.2 <= 0.5.
        const float along = d.x * direction.x + d.y * direction.y;
        const float across = std::abs(d.x * direction.y - d.y * direction.x);
        const float score = along + kAcrossWeight * across;
        if (along > kLine && across <= along) inCone.Offer(i, score);
        if (along > kLine && across <= kAcrossWeight * along) ahead.Offer(i, score);
        // Round to the far end of the same row or column first.
        if (along < -kLine) wrap.Offer(i, kAcrossWeight * across + along);
    }
    // The groups are tried in order, so a wrap is taken when nothing lies ahead. Its score falls
    // with distance behind: in one row, -2 beats -1 and the far end wins.
    for (const Best& b : {inCone, ahead, wrap})
        if (b.index >= 0) {
            focused = b.index;
            return;
        }
}

void ButtonFocus::SetButtons(std::vector<Button*> shown) {
    // Taken before the list is replaced. The old button must still exist, as its centre is read
    // afterwards.
    const Button* was = focused >= 0 && focused < static_cast<int>(buttons.size()) ? buttons[focused] : nullptr;
    buttons = std::move(shown);
    focused = buttons.empty() ? -1 : 0;
    if (!was) return;
    const Vec2 from = was->DrawnCentre();
    float nearest = 0;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i] == was) {
            focused = static_cast<int>(i);
            return;
        }
        const float d = (buttons[i]->DrawnCentre() - from).SqrLength();
        if (i == 0 || d < nearest) nearest = d, focused = static_cast<int>(i);
    }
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
        // Uses the corner order of Build: odd indices are on the right, 2 and 3 at the bottom.
        float x = i % 2 ? hi.x + gap : lo.x - gap;
        float y = i / 2 ? lo.y - gap : hi.y + gap;
        c.setPosition({x, y, z});
    }
}

void ButtonFocus::Destroy() {
    // The scene owns the corners. Clearing the list makes built() false, so Build can make a new
    // set.
    for (Object* c : corners_)
        if (c->scene() && !c->destroyed()) c->scene()->Destroy(*c);
    corners_.clear();
}

}  // namespace soar
