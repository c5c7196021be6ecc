/*
 * Checks how text and number labels turn a string or an integer into child objects with sprites,
 * one per character or digit. Each test creates its label in the callback given to `HeadlessGame`,
 * whose second argument loads the real sprites, and keeps a raw pointer that is good only while
 * that game lives. Text or numbers then arrive either as fields set before a `Step()` or through
 * `SetText` and `SetNumber`, whose result is read at once. Expected positions are written in
 * pixels and divided by 100 to give world units.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/NumberLabel.h"
#include "core/TextLabel.h"
#include "platform/Resources.h"
#include "platform/Scene.h"

namespace soar {
namespace {

// A copy by value of what one glyph shows, so it can still be read after the label rebuilds its
// glyph objects.
struct Glyph {
    std::string sprite;
    float x, y, z;  // world units
};

// Takes the glyphs in child order, which the tests rely on as reading order. A label with no glyph
// holder gives an empty list, so a size check fails cleanly instead of dereferencing null.
std::vector<Glyph> Glyphs(const TextLabel& label) {
    std::vector<Glyph> out;
    if (!label.glyphs()) return out;
    for (auto& g : label.glyphs()->children()) {
        Vec3 p = g->position();
        out.push_back({g->renderer()->sprite->name, p.x, p.y, p.z});
    }
    return out;
}

std::vector<std::string> SpriteNames(const TextLabel& label) {
    std::vector<std::string> names;
    for (const Glyph& g : Glyphs(label)) names.push_back(g.sprite);
    return names;
}

// Copying an object copies its children too, so the copied label must refer to the holder under
// its own object. If it still pointed at the original's, the `SetText` on the copy would tear down
// the wrong glyphs.
TEST(TextLabel, CopyOfALaidOutLabelKeepsItsOwnGlyphs) {
    TextLabel* label = nullptr;
    test::HeadlessGame game(
        [&](Scene& s) {
            label = &s.CreateObject("label").AddBehaviour<TextLabel>();
            label->text = "fox";
        },
        true);
    game.Step();
    ASSERT_NE(label->glyphs(), nullptr);
    TextLabel* copy = game.scene().Instantiate(label->object()).GetBehaviour<TextLabel>();
    ASSERT_NE(copy->glyphs(), nullptr);
    EXPECT_NE(copy->glyphs(), label->glyphs());
    EXPECT_EQ(copy->glyphs()->parent(), &copy->object());
    copy->SetText("Hi");
    // A frame runs before counting, so that any removal requested by the rebuild has taken effect
    // on both labels.
    game.Step();
    EXPECT_EQ(SpriteNames(*label).size(), 3u) << "the original's glyphs were left alone";
    EXPECT_EQ(SpriteNames(*copy).size(), 2u);
    EXPECT_FALSE(label->glyphs()->destroyed());
}

// A label laid out while its tree is off, the tree moved, then shown: the glyphs stand around the label's
// new place, as a table that is built hidden and opened over the camera needs.
TEST(TextLabel, LaidOutUnderAnInactiveRootFollowsTheRootWhenMovedAndShown) {
    Object* root = nullptr;
    TextLabel* label = nullptr;
    test::HeadlessGame game(
        [&](Scene& s) {
            root = &s.CreateObject("root");
            Object& o = root->CreateChild("label");
            o.setPosition({1, 2, -2});
            label = &o.AddBehaviour<TextLabel>();
            label->text = "Hi";
            root->SetActive(false);
        },
        true);
    // This frame runs with the root switched off; the move below comes after it, so a position
    // remembered from here would be out of date.
    game.Step();
    root->setPosition({30, -4, -7});
    root->SetActive(true);
    game.Step();

    // The child keeps its offset from the root: 1 + 30 = 31, 2 - 4 = -2 and -2 - 7 = -9.
    const Vec3 at = label->object().position();
    EXPECT_NEAR(at.x, 31, 1e-4f);
    EXPECT_NEAR(at.y, -2, 1e-4f);
    EXPECT_NEAR(at.z, -9, 1e-4f);
    std::vector<Glyph> glyphs = Glyphs(*label);
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_NEAR(glyphs[0].x, 31, 1e-4f);
    // The H advances 6 pixels, so the i stands 0.06 units to its right.
    EXPECT_NEAR(glyphs[1].x, 31 + 6 / 100.f, 1e-4f);
    for (const Glyph& g : glyphs) {
        EXPECT_NEAR(g.y, -2, 1e-4f);
        EXPECT_NEAR(g.z, -9, 1e-4f);
    }
}

// Text labels -------------------------------------------------------------------------------

struct LayoutCase {
    TextLabel::Alignment alignment;
    // Left pixel of each glyph of "Hi\nfox". The font's advances: H 6, i 2, f 5, o 6, x 6, so the
    // lines are 7 and 16 pixels wide once the last spacing column is left off.
    std::vector<int> x;
};

class TextLabelLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(TextLabelLayout, PlacesTwoLinesOnWholePixelsAroundTheObject) {
    const LayoutCase c = GetParam();
    TextLabel* label = nullptr;
    test::HeadlessGame game(
        [&](Scene& s) {
            Object& o = s.CreateObject("label");
            o.setPosition({1, 2, 0.5f});
            label = &o.AddBehaviour<TextLabel>();
            label->alignment = c.alignment;
            label->color = Color::FromBytes(196, 207, 161);
            label->text = "Hi\nfox";
        },
        true);
    game.Step();

    std::vector<Glyph> glyphs = Glyphs(*label);
    // The names end in the character's code in hex: 48 is H, 69 is i. The newline makes no glyph,
    // so six characters give five sprites.
    const std::vector<std::string> sprites{"font_48", "font_69", "font_66", "font_6F", "font_78"};
    // Pixels below the object for each glyph; the second line sits 11 lower, and y grows upwards,
    // hence the subtraction below.
    const std::vector<int> rows{0, 0, 11, 11, 11};
    ASSERT_EQ(glyphs.size(), sprites.size());
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(glyphs[i].sprite, sprites[i]);
        EXPECT_NEAR(glyphs[i].x, 1 + c.x[i] / 100.f, 1e-5f);
        EXPECT_NEAR(glyphs[i].y, 2 - rows[i] / 100.f, 1e-5f);
        EXPECT_FLOAT_EQ(glyphs[i].z, 0.5f);
    }
    for (auto& g : label->glyphs()->children()) EXPECT_EQ(g->renderer()->color, Color::FromBytes(196, 207, 161));
    // The width is that of the widest line, fox: 5 + 6 + 6 - 1 = 16 pixels.
    EXPECT_NEAR(label->Width(), 0.16f, 1e-6f);
}

using A = TextLabel::Alignment;
// Centring shifts a line left by half its width in whole pixels: 16 gives -8, while 7 gives 3.5,
// which becomes -3. Right alignment shifts by the full width, so the lines start at -7 and -16.
INSTANTIATE_TEST_SUITE_P(Alignments, TextLabelLayout,
                         testing::Values(LayoutCase{A::Left, {0, 6, 0, 5, 11}},
                                         LayoutCase{A::Center, {-3, 3, -8, -3, 3}},
                                         LayoutCase{A::Right, {-7, -1, -16, -11, -5}}));

// Object addresses tell a rebuild from a reuse: equal text must keep the same holder and glyphs,
// while changed text must replace the holder.
TEST(TextLabel, RebuildsOnlyWhenTheTextChangesAndLeavesOtherChildrenAlone) {
    TextLabel* label = nullptr;
    Object* icon = nullptr;
    test::HeadlessGame game(
        [&](Scene& s) {
            Object& o = s.CreateObject("label");
            icon = &o.CreateChild("icon");
            label = &o.AddBehaviour<TextLabel>();
        },
        true);
    label->SetText("Best: 12");
    Object* holder = label->glyphs();
    ASSERT_NE(holder, nullptr);
    std::vector<Object*> before;
    for (auto& g : holder->children()) before.push_back(g.get());
    // Eight characters, eight glyphs: the space has an object of its own.
    ASSERT_EQ(before.size(), 8u);

    label->SetText("Best: 12");
    game.Step();
    ASSERT_EQ(label->glyphs(), holder);
    std::vector<Object*> after;
    for (auto& g : holder->children()) after.push_back(g.get());
    EXPECT_EQ(after, before);

    // A colour set on the field reaches the same glyphs on the next frame.
    label->color = Color::FromBytes(77, 83, 59);
    game.Step();
    ASSERT_EQ(label->glyphs(), holder);
    for (auto& g : holder->children()) EXPECT_EQ(g->renderer()->color, Color::FromBytes(77, 83, 59));

    // The old holder may still be inspected here because no frame has run since it was replaced.
    // After the next `Step()` the `holder` pointer must not be used.
    label->SetText("Best: 13");
    EXPECT_NE(label->glyphs(), holder);
    EXPECT_TRUE(holder->destroyed());
    EXPECT_EQ(label->object().FindChild("glyphs"), label->glyphs());
    EXPECT_EQ(SpriteNames(*label).back(), "font_33");
    game.Step();
    // The old holder is gone; the label's other child is still there.
    ASSERT_EQ(label->object().children().size(), 2u);
    EXPECT_EQ(label->object().FindChild("icon"), icon);
    // The new holder comes after the icon, which was added first.
    EXPECT_EQ(label->object().children()[1].get(), label->glyphs());
}

struct UnknownCase {
    const char* text;
    std::vector<std::string> sprites;
};

class TextLabelUnknown : public testing::TestWithParam<UnknownCase> {};

TEST_P(TextLabelUnknown, DrawsAQuestionMarkForEachCharacterOutsideTheFont) {
    TextLabel* label = nullptr;
    test::HeadlessGame game([&](Scene& s) { label = &s.CreateObject("label").AddBehaviour<TextLabel>(); }, true);
    label->SetText(GetParam().text);
    EXPECT_EQ(SpriteNames(*label), GetParam().sprites);
}

// The cases sit at the font's edges: 7F, one past the tilde, becomes a question mark (3F), while
// the tilde and the space keep their own sprites.
INSTANTIATE_TEST_SUITE_P(Characters, TextLabelUnknown,
                         testing::Values(UnknownCase{"a\tb", {"font_61", "font_3F", "font_62"}},
                                         // one mark per UTF-8 character, not per byte
                                         UnknownCase{"caf\xC3\xA9", {"font_63", "font_61", "font_66", "font_3F"}},
                                         UnknownCase{"\x7F~", {"font_3F", "font_7E"}},
                                         UnknownCase{"a b", {"font_61", "font_20", "font_62"}}));

// Number labels -----------------------------------------------------------------------------

struct NumberCase {
    // One row of input and expected result. Each digit counts 0.09 towards the size, the last one
    // included, so 1234 gives 4 * 0.09 = 0.36.
    int number;
    bool light;
    std::vector<std::string> leftToRight;
    float labelSize;  // 8-pixel digits with 0.01 after each
};

class NumberLabel : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberLabel, ShowsTheDigitsOfTheNumberCentredOnTheObject) {
    const NumberCase c = GetParam();
    NumberLabelComponent* label = nullptr;
    test::HeadlessGame game(
        [&](Scene& s) {
            Object& o = s.CreateObject("score");
            o.setPosition({0.5f, 0, 1});
            label = &o.AddBehaviour<NumberLabelComponent>();
            label->light = c.light;
        },
        true);
    game.Step();
    label->SetNumber(c.number);

    std::vector<std::string> shown;
    std::vector<float> xs;
    // `figures` holds the units digit first, so walking it backwards reads the number from left to
    // right. Inactive entries are spares and don't count as shown.
    for (auto it = label->figures.rbegin(); it != label->figures.rend(); ++it) {
        if (!(*it)->activeSelf()) continue;
        shown.push_back((*it)->renderer()->sprite->name);
        xs.push_back((*it)->position().x);
        EXPECT_FLOAT_EQ((*it)->position().z, 1);
    }
    EXPECT_EQ(shown, c.leftToRight);
    EXPECT_EQ(label->number, c.number);
    EXPECT_NEAR(label->labelSize, c.labelSize, 1e-5f);
    // Centred: the digits run from half the ink span left of the object, 9 pixels apart.
    float span = c.labelSize - 0.01f;
    // For 1234 the span is 0.35, so the first digit is expected at 0.5 - 0.175 = 0.325. That falls
    // between two pixels; the tolerance of just over half a pixel accepts either neighbour.
    for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], 0.5f - span / 2 + 0.09f * i, 0.0051f);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, NumberLabel,
    testing::Values(NumberCase{0, false, {"digits_dark_0"}, 0.09f}, NumberCase{7, false, {"digits_dark_7"}, 0.09f},
                    NumberCase{
                        1234, false, {"digits_dark_1", "digits_dark_2", "digits_dark_3", "digits_dark_4"}, 0.36f},
                    NumberCase{56, true, {"digits_light_5", "digits_light_6"}, 0.18f}));

TEST(NumberLabelReuse, KeepsItsDigitObjectsAndHidesTheSpareOnes) {
    NumberLabelComponent* label = nullptr;
    test::HeadlessGame game(
        [&](Scene& s) {
            label = &s.CreateObject("score").AddBehaviour<NumberLabelComponent>();
            label->alignment = NumberLabelComponent::Alignment::Left;
        },
        true);
    game.Step();
    ASSERT_EQ(label->figures.size(), 1u);  // the number given with the scene, 0, shows at start
    label->SetNumber(1234);
    // A copy of the pointer list, so the comparison after the next `SetNumber` notices objects
    // that were replaced, dropped or reordered.
    std::vector<Object*> four = label->figures;
    ASSERT_EQ(four.size(), 4u);
    EXPECT_FLOAT_EQ(four[3]->position().x, 0);  // left aligned: the leading 1 starts on the object
    float wide = label->labelSize;

    label->SetNumber(7);
    EXPECT_EQ(label->figures, four);
    // The units slot is reused: `four[0]` showed the 4 of 1234 and now shows the 7, while the
    // three higher places are hidden.
    EXPECT_TRUE(four[0]->activeSelf());
    EXPECT_EQ(four[0]->renderer()->sprite->name, "digits_dark_7");
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(four[i]->activeSelf());
    EXPECT_LT(label->labelSize, wide);

    // A negative number shows no digits and takes no width, but the digit objects stay alive, so
    // they can still be queried here.
    label->SetNumber(-3);
    for (Object* f : four) EXPECT_FALSE(f->activeSelf());
    EXPECT_EQ(label->labelSize, 0);
}

}  // namespace
}  // namespace soar
