#pragma once
// A non-negative number drawn with the bold digit sprites, one child object per digit.
#include <vector>

#include "core/TextLabel.h"
#include "platform/Object.h"
#include "platform/Resources.h"

namespace soar {

class NumberLabelComponent : public BehaviourOf<NumberLabelComponent> {
public:
    using Alignment = TextLabel::Alignment;

    /// Digits 0-9 by value; left empty, the light or dark set is taken by `light` at each layout.
    SpriteArray numbers;
    bool light = false;
    /// Gap after each digit, in world units.
    float kerning = 0.01f;
    /// Which point of the number sits on the object's x; the digits hang down from its y.
    Alignment alignment = Alignment::Center;
    /// The number last laid out; the one given with the scene is shown at start.
    int number = 0;
    /// World units of the number last laid out: each digit's drawn width plus `kerning`.
    float labelSize = 0;
    /// Digit objects, least significant first. Grows as needed and never shrinks; spare ones are off.
    std::vector<Object*> figures;

    void Awake() override;
    void Start() override;
    /// Lays `n` out at once; a negative `n` shows nothing.
    void SetNumber(int n);
};

}  // namespace soar
