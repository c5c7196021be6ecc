#pragma once
// A line or a few lines of text, drawn with the pixel font as child sprite objects.
#include <string>
#include <string_view>
#include <vector>

#include "platform/Object.h"

namespace soar {

class TextLabel : public BehaviourOf<TextLabel> {
public:
    /// Which point of each line sits on the object's x: its left end, its middle or its right end.
    enum class Alignment { Left, Center, Right };

    /// '\n' breaks lines; characters the font lacks show as '?'.
    std::string text;
    /// Multiplies the white glyphs.
    Color color = Color::FromBytes(31, 31, 31);
    Alignment alignment = Alignment::Left;
    /// Pixels from the top of one line to the top of the next. The first line hangs down from the object's y.
    int lineSpacing = 11;

    void Awake() override;
    void Start() override;
    /// Catches fields changed directly since the last layout.
    void Update() override;

    /// Shows `newText`; the glyph objects are made again only when the text differs from what is shown.
    void SetText(const std::string& newText);
    /// Width of the widest line of `text` in world units, without the last glyph's spacing column
    /// and before the object's scale.
    float Width() const;
    /// The child that holds the glyph objects; nullptr until the first layout.
    Object* glyphs() const { return holder_.get(); }

    /// One glyph of a layout: its sprite and its top-left corner in pixels from the label's origin, y down.
    struct Placed {
        const Sprite* sprite;
        int x;
        int y;
    };
    /// Lays `text` out with the loaded font; `widthPixels` gets the widest line.
    static std::vector<Placed> Layout(std::string_view text, Alignment alignment, int lineSpacing,
                                      int* widthPixels = nullptr);

private:
    void Refresh();
    void Rebuild();
    void ApplyColor();

    // A handle, so that a copy of a laid-out label holds its own glyphs, not the original's.
    ObjectRef holder_;
    bool built_ = false;
    std::string builtText_;
    Alignment builtAlignment_ = Alignment::Left;
    int builtLineSpacing_ = 0;
    Color builtColor_;
};

}  // namespace soar
