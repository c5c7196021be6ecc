/*
 * Draws a whole number as a row of child sprites, one per decimal digit. Awake gathers the digit
 * children the object already has, Start lays out the starting number, and SetNumber fills digits
 * from the units upward and then places them from left to right. Digit objects are reused between
 * numbers, so each layout first switches them all off.
 */
#include "core/NumberLabel.h"

#include <cmath>

#include "platform/Log.h"
#include "platform/Runtime.h"

namespace soar {

namespace {
constexpr const char* kFigureName = "digit";
}

void NumberLabelComponent::Awake() {
    // A copy's list still names the original's children.
    figures.clear();
    for (auto& c : object().children())
        if (c->name == kFigureName) figures.push_back(c.get());
}

void NumberLabelComponent::Start() { SetNumber(number); }

void NumberLabelComponent::SetNumber(int n) {
    number = n;
    labelSize = 0;
    for (Object* f : figures) f->SetActive(false);
    if (n < 0) return;

    SpriteArray set =
        numbers.empty() ? Runtime::Get().resources().GetSprites(light ? "digits_light" : "digits_dark") : numbers;
    if (set.size() < 10) {
        Log::Write("NumberLabelComponent: fewer than 10 digit sprites");
        return;
    }
    std::size_t count = 0;
    // Testing at the end lets 0 still show one digit. 305 fills figures with 5, 0, 3 in that
    // order.
    do {
        if (count == figures.size()) {
            Object& f = object().CreateChild(kFigureName);
            f.AddSpriteRenderer();
            figures.push_back(&f);
        }
        Object& f = *figures[count++];
        f.renderer()->sprite = set[n % 10];
        f.SetActive(true);
        Vec2 min, max;
        f.renderer()->Bounds(min, max);
        labelSize += max.x - min.x + kerning;
        n /= 10;
    } while (n > 0);

    // Most significant digit first from the left, on whole pixels of the label's own frame.
    float scale = std::abs(object().lossyScale().x);
    // Local positions are multiplied by the object's scale, so the world gap is divided by it
    // first; a zero scale keeps the gap as it is.
    float localKerning = scale > 0 ? kerning / scale : kerning;
    float span = 0;
    for (std::size_t i = 0; i < count; ++i)
        span += figures[i]->renderer()->sprite->width / kPixelsPerUnit + localKerning;
    span -= localKerning;
    float x = alignment == Alignment::Left ? 0 : alignment == Alignment::Center ? -span / 2 : -span;
    // Backwards, because the last figure filled is the leading digit.
    for (std::size_t i = count; i-- > 0;) {
        figures[i]->setLocalPosition({std::round(x * kPixelsPerUnit) / kPixelsPerUnit, 0, 0});
        x += figures[i]->renderer()->sprite->width / kPixelsPerUnit + localKerning;
    }
}

}  // namespace soar
