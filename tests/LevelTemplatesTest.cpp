// The tile templates built from the template table.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include "TestSupport.h"

#include "core/GameController.h"
#include "core/Layers.h"
#include "level/TemplateLibrary.h"
#include "level/TileAnimation.h"
#include "platform/Physics.h"

namespace soar {
namespace {

// Feeds small JSON tables to the library's Parse and checks the detached objects it leaves in
// library.templates, or the message it leaves in error. SetUp builds a headless runtime and adds
// the sprites the tables name, so it has to run before a table is parsed. Some tests go further
// and instantiate the templates into a registered scene, then run frames to watch animation and
// physics. The last group of tables parses without an error but holds colliders that only show
// themselves as unusable once the scene is built and played.
class TileTemplates : public testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        runtime = std::make_unique<Runtime>(test::HeadlessOptions(prefs.path()));
        // The three orb sprites differ only in their number, which is how a table entry with the
        // animation "orb" comes to have three frames.
        for (const char* n : {"rock", "rock_shadow", "orb_0", "orb_1", "orb_2"}) {
            Sprite s;
            s.name = n;
            s.width = s.height = 16;
            // 256 is 16 times 16, one value for each pixel of the size set above.
            s.pixels.assign(256, 0xffffffffu);
            runtime->resources().AddSprite(s);
        }
    }
    // Gives the first template of that name, still owned by the library, or null. Most tests
    // dereference the result at once, so ask only for names the parsed table holds.
    const Object* Find(const std::string& name) const {
        for (auto& t : library.templates)
            if (t->name == name) return t.get();
        return nullptr;
    }

    // Members are destroyed in reverse order: the library and its templates go before the runtime
    // they were parsed against, and the runtime goes before the folder that holds its preferences.
    test::TempDir prefs;
    std::unique_ptr<Runtime> runtime;
    TemplateLibrary library;
    std::string error;
};

TEST_F(TileTemplates, TableEntriesBecomeDetachedTemplates) {
    // Opened before parsing, so that the complaint about the missing sprite is caught and can be
    // counted at the end.
    Log::Capture capture;
    ASSERT_TRUE(library.Parse(runtime->resources(), R"({ "templates": [
        { "name": "rock_5", "sprite": "rock", "layer": 9, "collider": { "shape": "box", "size": [16, 16] }, "shadow": "rock_shadow" },
        { "name": "slope", "sprite": "rock", "layer": 9, "collider": { "shape": "polygon", "points": [[-8, -8], [8, -8], [8, 8]] } },
        { "name": "Boost", "animation": "orb", "fps": 8, "tag": "Boost", "collider": { "shape": "circle", "radius": 6, "center": [0, 2], "trigger": true } },
        { "name": "bird", "tag": "Bird" },
        { "name": "ghost", "sprite": "no_such_sprite" }
    ] })",
                              "test", error))
        << error;
    // The entry with the unknown sprite counts too: a missing picture costs a log line, not the
    // template or the table.
    ASSERT_EQ(library.templates.size(), 5u);

    const Object& rock = *Find("rock_5");
    // A template belongs to no scene until it is instantiated or its clone is added to one.
    EXPECT_EQ(rock.scene(), nullptr);
    EXPECT_EQ(rock.tag, "Untagged");
    EXPECT_EQ(rock.layer, 9);
    ASSERT_TRUE(rock.renderer());
    EXPECT_EQ(rock.renderer()->sprite, runtime->resources().GetSprite("rock"));
    ASSERT_TRUE(rock.collider());
    EXPECT_EQ(rock.collider()->shape, ColliderShape::Box);
    // Sizes in the table are pixels at 100 to a world unit, so 16 becomes 0.16.
    EXPECT_FLOAT_EQ(rock.collider()->size.x, 0.16f);
    EXPECT_FALSE(rock.collider()->isTrigger);
    const Object* shadow = rock.FindChild("shadow");
    ASSERT_TRUE(shadow);
    // The shadow is a child object placed 0.08 to the right, 0.08 down and 2 along z from its
    // tile.
    EXPECT_EQ(shadow->localPosition(), (Vec3{0.08f, -0.08f, 2}));
    EXPECT_EQ(shadow->renderer()->sprite, runtime->resources().GetSprite("rock_shadow"));
    EXPECT_EQ(shadow->renderer()->color, GameController::GetShadowColor());

    const Object& slope = *Find("slope");
    ASSERT_EQ(slope.collider()->points.size(), 3u);
    // The third corner, [8, 8] in pixels, becomes 0.08 on both axes, which also shows that the
    // points keep their order.
    EXPECT_EQ(slope.collider()->points[2], (Vec2{0.08f, 0.08f}));
    EXPECT_EQ(slope.FindChild("shadow"), nullptr);

    const Object& boost = *Find("Boost");
    EXPECT_EQ(boost.tag, "Boost");
    // An entry that gives no layer lands on layer 0.
    EXPECT_EQ(boost.layer, 0);
    EXPECT_TRUE(boost.collider()->isTrigger);
    EXPECT_FLOAT_EQ(boost.collider()->radius, 0.06f);
    // The collider's centre is scaled like its size: 2 pixels up become 0.02.
    EXPECT_EQ(boost.collider()->offset, (Vec2{0, 0.02f}));
    auto* anim = boost.GetBehaviour<TileAnimation>();
    ASSERT_TRUE(anim);
    EXPECT_EQ(anim->sprites.size(), 3u);
    EXPECT_FLOAT_EQ(anim->framesPerSecond, 8);
    // The renderer starts on the first frame, so the tile has a picture before the animation has
    // run.
    EXPECT_EQ(boost.renderer()->sprite, anim->sprites[0]);

    const Object& bird = *Find("bird");
    EXPECT_EQ(bird.tag, "Bird");
    // With neither a sprite nor a collider in the entry, neither component is made, and callers
    // must expect null here.
    EXPECT_EQ(bird.renderer(), nullptr);
    EXPECT_EQ(bird.collider(), nullptr);

    // Exactly one line for the whole table: the four other entries must parse without a word.
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_NE(capture.Lines()[0].find("no_such_sprite"), std::string::npos);
}

TEST_F(TileTemplates, AnimatedTilesLoopOnSceneTime) {
    ASSERT_TRUE(library.Parse(runtime->resources(),
                              R"({"templates": [{"name": "Boost", "animation": "orb", "fps": 10}]})", "test", error));
    const Object& tmpl = *library.templates[0];
    // The lambda holds the template by reference, which is sound because the library lives as long
    // as the fixture.
    runtime->RegisterScene("T", [&](Scene& s) { s.Instantiate(tmpl, {0, 0, 0}); });
    runtime->LoadScene("T");
    runtime->ApplySceneChange();
    Object* boost = runtime->scene().Find("Boost");
    ASSERT_TRUE(boost);
    std::string seen;
    for (int frame = 0; frame < 40; ++frame) {
        runtime->Frame(0.02);
        // The last character of the shown sprite's name is its frame number, so seen grows into a
        // string such as "0000011111".
        seen += boost->renderer()->Shown()->name.back();
    }
    // 10 frames a second at 50 game frames a second: runs of about five, round and round.
    std::string order;
    std::vector<int> runs;
    for (char c : seen) {
        // Splits the string into runs: "0001" gives order "01" and runs 3 and 1. A new run is
        // pushed as zero because the increment below counts its first character as well.
        if (order.empty() || order.back() != c) {
            order += c;
            runs.push_back(0);
        }
        ++runs.back();
    }
    // 40 frames of 0.02 s make 0.8 s, about eight pictures at ten a second, so seven can be
    // compared with room to spare.
    EXPECT_EQ(order.substr(0, 7), "0120120") << seen;
    // The first and last runs may be cut short by the start and end of the loop, so they are left
    // out. Writing i + 1 < size avoids the unsigned wrap that size - 1 would give on an empty
    // list.
    for (std::size_t i = 1; i + 1 < runs.size(); ++i) EXPECT_NEAR(runs[i], 5, 1) << seen;
}

// A table that must be refused, and a piece of text the error has to contain.
struct BadTable {
    const char* text;
    const char* mention;
};

class TileTemplatesBad : public TileTemplates, public testing::WithParamInterface<BadTable> {};

TEST_P(TileTemplatesBad, FailWithAMessage) {
    // The third argument is the name of the source. It has to turn up in the error, so that a
    // reader knows which table is at fault.
    EXPECT_FALSE(library.Parse(runtime->resources(), GetParam().text, "templates/tiles", error));
    EXPECT_NE(error.find("templates/tiles"), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().mention), std::string::npos) << error;
}

// The cases run from broken JSON through missing fields to bad values. Templates are counted from
// 1 in messages, so the second entry is "template 2". A layer may be a name or a number, but an
// unknown name and the number 32 are both refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, TileTemplatesBad,
    testing::Values(
        BadTable{"{ templates: ", "not valid JSON"}, BadTable{R"({"tiles": []})", "no \"templates\""},
        BadTable{R"({"templates": [{"sprite": "rock"}]})", "template 1 has no \"name\""},
        BadTable{R"({"templates": [{"name": "a", "layer": "nine"}]})", "\"layer\""},
        BadTable{R"({"templates": [{"name": "a", "collider": {"shape": "blob"}}]})", "\"blob\""},
        BadTable{R"({"templates": [{"name": "a"}, {"name": "b", "collider": {"shape": "box"}}]})",
                 "template 2 \"b\": a box needs"},
        BadTable{R"({"templates": [{"name": "a", "collider": {"shape": "polygon", "points": [[0, 0], [1, 0]]}}]})",
                 "3 to 8"},
        BadTable{R"({"templates": [{"name": "a", "layer": "Rock"}]})", "\"Rock\" is not one of Default, Player, Solid"},
        BadTable{R"({"templates": [{"name": "a", "layer": 32}]})", "\"layer\""},
        BadTable{R"({"templates": [{"name": "a"}, {"name": "lever", "sprite": "rock", "behaviour": "Lever"}]})",
                 "template 2 \"lever\": unknown behaviour \"Lever\""}));

// A behaviour the table names that nobody registered stops the table with one line, not a tile
// that silently lacks its behaviour.
TEST_F(TileTemplates, AnUnregisteredBehaviourIsOneLineNamingTheTemplate) {
    Log::Capture capture;
    EXPECT_FALSE(library.Parse(runtime->resources(), R"({"templates": [{"name": "portal", "behaviour": "Portal"}]})",
                               "templates/tiles", error));
    EXPECT_EQ(error, "templates/tiles: template 1 \"portal\": unknown behaviour \"Portal\"");
    // The failure is reported through the error string alone; the caller decides whether to log
    // it.
    EXPECT_TRUE(capture.Lines().empty());

    // Once the name is registered, the same table parses with the same library. The name in the
    // table is only a key, and here it yields a TileAnimation.
    library.behaviours.Add<TileAnimation>("Portal");
    ASSERT_TRUE(library.Parse(runtime->resources(), R"({"templates": [{"name": "portal", "behaviour": "Portal"}]})",
                              "templates/tiles", error))
        << error;
    EXPECT_NE(library.templates.at(0)->GetBehaviour<TileAnimation>(), nullptr);
}

// The shipped table writes every layer by its name, and those names read as the game's layers.
TEST_F(TileTemplates, TheShippedTableNamesItsLayers) {
    auto text = runtime->resources().LoadText(TemplateLibrary::kPath);
    ASSERT_TRUE(text);
    const auto doc = nlohmann::json::parse(*text);
    std::string error;
    ASSERT_TRUE(library.Parse(runtime->resources(), *text, TemplateLibrary::kPath, error)) << error;
    // Equal counts let the loop below pair row i with template i.
    ASSERT_EQ(library.templates.size(), doc["templates"].size());
    for (std::size_t i = 0; i < library.templates.size(); ++i) {
        const auto& row = doc["templates"][i];
        const Object& t = *library.templates[i];
        if (!row.contains("layer")) continue;
        // Checked before the conversion below, since get as a string throws on a JSON number.
        ASSERT_TRUE(row["layer"].is_string()) << t.name << " writes its layer as " << row["layer"];
        auto named = Layers::FromName(row["layer"].get<std::string>());
        ASSERT_TRUE(named) << t.name;
        EXPECT_EQ(t.layer, *named) << t.name;
        if (row.contains("behaviour"))
            EXPECT_TRUE(library.behaviours.Has(row["behaviour"].get<std::string>())) << t.name;
    }
    // What the game compares: rock crashes the bird, near clouds sit in front of it.
    EXPECT_EQ(Find("rock_0")->layer, Layers::Solid);
    EXPECT_EQ(Find("rock_slope")->layer, Layers::Solid);
    EXPECT_EQ(Find("foregrounds_clouds_1")->layer, Layers::Foreground);
    EXPECT_EQ(Find("pillar_1")->layer, Layers::Background);
    EXPECT_EQ(Find("moon")->layer, Layers::FarBackground);
    EXPECT_EQ(Find("Boost")->layer, Layers::Default);
}

// Colliders the table reads but the physics engine cannot use: the tile stays, without a collider.
class TileTemplatesDegenerate : public TileTemplates, public testing::WithParamInterface<const char*> {};

// Each case supplies only the collider of "bad", spliced into a table beside a sound "rock" that
// serves as the control.
TEST_P(TileTemplatesDegenerate, LoadAndPlayWithoutTheirCollider) {
    const std::string table = std::string(R"({"templates": [
        {"name": "rock", "sprite": "rock", "collider": {"shape": "box", "size": [16, 16]}},
        {"name": "bad", "sprite": "rock", "collider": )") +
                              GetParam() + "}]}";
    ASSERT_TRUE(library.Parse(runtime->resources(), table, "test", error)) << error;
    // Capture starts after the parse, so the warning looked for below has to come from building or
    // playing the scene.
    Log::Capture log;
    runtime->RegisterScene("T", [&](Scene& s) {
        s.Instantiate(*Find("rock"), {1, 0, 0});
        Object& chunk = s.CreateObject("chunk");
        // The bad tile is cloned and hung under a parent, so its collider is tried as part of a
        // larger object and not only on a root.
        chunk.AddChild(Find("bad")->CloneTree()).setLocalPosition({0, 0, 0});
        Object& ball = s.CreateObject("ball");
        // The ball starts just above the bad tile. A working box 16 pixels high would reach up to
        // 0.08 and stop the ball, of radius 0.05, near 0.13.
        ball.setPosition({0.02f, 0.3f, 0});
        ball.AddBody(BodyType::Dynamic);
        ball.AddCircleCollider(0.05f);
    });
    runtime->LoadScene("T");
    runtime->ApplySceneChange();
    for (int frame = 0; frame < 60; ++frame) runtime->Frame(1 / 60.0);
    EXPECT_TRUE(std::any_of(log.Lines().begin(), log.Lines().end(), [](const std::string& l) {
        return l.find("collider of 'bad' is degenerate") != std::string::npos;
    }));
    // The sound rock still answers at its own place, which proves that the query works and that
    // the null below means no collider.
    EXPECT_NE(runtime->scene().physics().OverlapPoint({1, 0}), nullptr);
    EXPECT_EQ(runtime->scene().physics().OverlapPoint({0, 0}), nullptr);
    EXPECT_LT(runtime->scene().Find("ball")->position().y, -0.5f) << "nothing there to land on";
}

// Too thin, too large, too large even for a float, three points on one line, a sliver 0.1 pixel
// high, and a radius of zero or less.
INSTANTIATE_TEST_SUITE_P(Colliders, TileTemplatesDegenerate,
                         testing::Values(R"({"shape": "box", "size": [0.001, 16]})",
                                         R"({"shape": "box", "size": [16, 1e30]})",
                                         R"({"shape": "box", "size": [16, 1e300]})",
                                         R"({"shape": "polygon", "points": [[-8, -8], [0, 0], [8, 8]]})",
                                         R"({"shape": "polygon", "points": [[-8, -8], [8, -8], [8, -7.9]]})",
                                         R"({"shape": "circle", "radius": 0})",
                                         R"({"shape": "circle", "radius": -6})"));

}  // namespace
}  // namespace soar
