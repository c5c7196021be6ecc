/*
 * Turns a string into glyph sprites under one holder child and keeps them in step with the label's
 * fields. Awake, Start, Update and SetText all go through Refresh, which compares the fields with
 * the values last built and then rebuilds, recolours or does nothing. Layout does the placing in
 * whole pixels without touching any object, so Width can use it to measure.
 */
#include "core/TextLabel.h"

#include <algorithm>
#include <cstdio>

#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Runtime.h"
#include "platform/Scene.h"

namespace soar {

namespace {

constexpr const char* kHolderName = "glyphs";
constexpr const char* kRetiredName = "glyphs (retired)";
constexpr unsigned char kUnknown = '?';

// Sprites are named by character code in two hexadecimal digits: 'A' gives "font_41", which with
// its terminator fills the 8 bytes exactly.
const Sprite* GlyphSprite(unsigned char c) {
    char name[8];
    std::snprintf(name, sizeof name, "font_%02X", static_cast<unsigned>(c));
    return Runtime::Get().resources().GetSprite(name);
}

// The characters of one line as font codes; anything outside printable ASCII becomes '?',
// one per UTF-8 sequence rather than one per byte.
std::vector<std::vector<unsigned char>> SplitLines(std::string_view text) {
    // Starts with one line, so an empty text still has a line and a final '\n' adds an empty one.
    std::vector<std::vector<unsigned char>> lines(1);
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c == '\n') lines.emplace_back();
        else if (c >= 0x80 && c < 0xC0) continue;  // UTF-8 continuation byte
        else lines.back().push_back(c >= 0x20 && c < 0x7F ? c : kUnknown);
    }
    return lines;
}

}  // namespace

std::vector<TextLabel::Placed> TextLabel::Layout(std::string_view text, Alignment alignment, int lineSpacing,
                                                 int* widthPixels) {
    const Sprite* unknown = GlyphSprite(kUnknown);
    std::vector<Placed> out;
    int widest = 0;
    int y = 0;
    for (const auto& line : SplitLines(text)) {
        std::vector<const Sprite*> sprites;
        int advance = 0;
        for (unsigned char c : line) {
            const Sprite* s = GlyphSprite(c);
            if (!s) s = unknown;
            // Without even a '?' sprite the character is dropped and takes no width.
            if (!s) continue;
            sprites.push_back(s);
            advance += s->width;
        }
        // The last glyph's spacing column is not part of the line.
        int width = sprites.empty() ? 0 : advance - 1;
        widest = std::max(widest, width);
        int x = alignment == Alignment::Left ? 0 : alignment == Alignment::Center ? -(width / 2) : -width;
        for (const Sprite* s : sprites) {
            out.push_back({s, x, y});
            x += s->width;
        }
        y += lineSpacing;
    }
    if (widthPixels) *widthPixels = widest;
    return out;
}

float TextLabel::Width() const {
    int width = 0;
    Layout(text, alignment, lineSpacing, &width);
    return width / kPixelsPerUnit;
}

void TextLabel::Awake() {
    // A label whose holder is gone must not count as built, or ApplyColor would reach through an
    // empty handle.
    built_ = built_ && holder_;
    Refresh();
}

void TextLabel::Start() { Refresh(); }

void TextLabel::Update() { Refresh(); }

void TextLabel::SetText(const std::string& newText) {
    text = newText;
    Refresh();
}

void TextLabel::Refresh() {
    // Glyph objects can only be taken away again inside a scene; a template lays out once it is copied into one.
    if (!object().scene()) return;
    // Anything that moves or swaps glyphs needs a rebuild; a new colour alone only repaints the
    // ones there.
    if (!built_ || text != builtText_ || alignment != builtAlignment_ || lineSpacing != builtLineSpacing_) Rebuild();
    else if (!(color == builtColor_)) ApplyColor();
}

void TextLabel::Rebuild() {
    Object& self = object();
    if (holder_) {
        // Renamed and switched off as well as destroyed, so the old holder is out of use even if
        // it outlives this call.
        holder_->name = kRetiredName;
        holder_->SetActive(false);
        self.scene()->Destroy(*holder_);
    }
    holder_ = self.CreateChild(kHolderName);
    if (!GlyphSprite(kUnknown) && !text.empty()) Log::Write("TextLabel: the font's sprites are not loaded");
    for (const Placed& p : Layout(text, alignment, lineSpacing)) {
        Object& g = holder_->CreateChild("glyph");
        // Layout counts y downward and the scene counts it upward, hence the sign.
        g.setLocalPosition({p.x / kPixelsPerUnit, -p.y / kPixelsPerUnit, 0});
        g.AddSpriteRenderer(p.sprite).color = color;
    }
    // Refresh compares against these copies, so a new field that affects the layout needs one too.
    built_ = true;
    builtText_ = text;
    builtAlignment_ = alignment;
    builtLineSpacing_ = lineSpacing;
    builtColor_ = color;
}

void TextLabel::ApplyColor() {
    for (auto& g : holder_->children())
        if (SpriteRenderer* r = g->renderer()) r->color = color;
    builtColor_ = color;
}

}  // namespace soar
