/*
 * Builds tile templates from a JSON table: each entry becomes a detached object, given in turn its
 * tag, layer, picture, collider, shadow and behaviour. Load fetches the text and hands it to
 * Parse, which walks the entries; the helpers above them check one value each and pass back a
 * reason, which Parse prefixes with the source, the entry's number and its name. A structural
 * mistake stops the load with an error, while a missing picture is merely logged. The behaviour
 * table has to be filled before parsing, since an unknown behaviour name counts as a mistake.
 */
#include "level/TemplateLibrary.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "core/GameController.h"
#include "core/Layers.h"
#include "level/TileAnimation.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "player/PlayerFactory.h"

namespace soar {

namespace {

using nlohmann::json;

// A number past a float's range is an infinity (which the physics refuses), never an undefined cast.
float Pixels(const json& v) {
    double d = v.get<double>();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // The test is made on the double, before narrowing: 1e39 becomes infinity and -1e39 minus
    // infinity.
    if (std::abs(d) > std::numeric_limits<float>::max()) return d > 0 ? kInf : -kInf;
    return static_cast<float>(d);
}

// Table coordinates are pixels; the world has 100 to the unit.
bool ReadPoint(const json& v, Vec2& out) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
    // For example, [50, -20] in the table becomes (0.5, -0.2) in the world.
    out = {Pixels(v[0]) / kPixelsPerUnit, Pixels(v[1]) / kPixelsPerUnit};
    return true;
}

bool ReadCollider(Object& o, const json& c, std::string& why) {
    if (!c.is_object()) {
        why = "\"collider\" is not an object";
        return false;
    }
    // A missing shape reads as empty and ends in the unknown-shape error below. A shape that is
    // not a string throws here, and Parse catches it.
    std::string shape = c.value("shape", std::string());
    // The contains test has to come first: indexing a const JSON object with a key it lacks is
    // undefined. Anything but a true boolean leaves the collider solid.
    bool trigger = c.contains("trigger") && c["trigger"].is_boolean() && c["trigger"].get<bool>();
    Vec2 center;
    // An absent center keeps the zero offset; a malformed one is an error rather than a silent
    // zero.
    if (c.contains("center") && !ReadPoint(c["center"], center)) {
        why = "\"center\" is not [x, y]";
        return false;
    }
    if (shape == "box") {
        Vec2 size;
        if (!c.contains("size") || !ReadPoint(c["size"], size)) {
            why = "a box needs \"size\": [w, h]";
            return false;
        }
        o.AddBoxCollider(size, center, trigger);
    } else if (shape == "circle") {
        if (!c.contains("radius") || !c["radius"].is_number()) {
            why = "a circle needs a numeric \"radius\"";
            return false;
        }
        o.AddCircleCollider(Pixels(c["radius"]) / kPixelsPerUnit, center, trigger);
    } else if (shape == "polygon") {
        std::vector<Vec2> points;
        if (c.contains("points") && c["points"].is_array())
            for (auto& p : c["points"]) {
                Vec2 v;
                if (!ReadPoint(p, v)) {
                    why = "a polygon point is not [x, y]";
                    return false;
                }
                // The polygon call takes no center, unlike the box and the circle, so the offset
                // is added to each point here.
                points.push_back(v + center);
            }
        // An absent or non-array "points" leaves the list empty and is reported here as well.
        if (points.size() < 3 || points.size() > 8) {
            why = "a polygon needs 3 to 8 \"points\"";
            return false;
        }
        o.AddPolygonCollider(std::move(points), trigger);
    } else {
        why = "unknown collider shape \"" + shape + "\"";
        return false;
    }
    return true;
}

// A value of the wrong type counts as absent and gives the fallback, so it does not throw.
std::string Text(const json& e, const char* key, std::string fallback) {
    if (e.contains(key) && e[key].is_string()) return e[key].get<std::string>();
    return fallback;
}

// A layer is written by its name; a bare number still reads, for layers without one.
bool ReadLayer(const json& v, int& layer, std::string& why) {
    if (v.is_string()) {
        if (auto named = Layers::FromName(v.get<std::string>())) {
            layer = *named;
            return true;
        }
        std::string names;
        // The message lists the accepted names, so a misspelt layer can be corrected from the log
        // alone.
        for (const Layers::Named& n : Layers::kNames) names += (names.empty() ? "" : ", ") + std::string(n.name);
        why = "\"layer\" \"" + v.get<std::string>() + "\" is not one of " + names;
        return false;
    }
    // The range is checked at 64 bits before the value is narrowed to int, so a huge number cannot
    // wrap into 0 to 31. A fraction such as 3.0 is refused too.
    if (v.is_number_integer() && v.get<long long>() >= 0 && v.get<long long>() <= 31) {
        layer = v.get<int>();
        return true;
    }
    why = "\"layer\" is not a layer name or a whole number from 0 to 31";
    return false;
}

}  // namespace

TileBehaviours GameTileBehaviours() {
    TileBehaviours r;
    RegisterPlayerBehaviours(r);
    RegisterObjectBehaviours(r);
    return r;
}

bool TemplateLibrary::Load(Resources& resources, std::string_view path, std::string& error) {
    auto text = resources.LoadText(path);
    if (!text) {
        error = std::string(path) + ": not found";
        return false;
    }
    return Parse(resources, *text, path, error);
}

bool TemplateLibrary::Parse(Resources& resources, std::string_view text, std::string_view source, std::string& error) {
    // Dropped first, so a second parse replaces the templates instead of adding to them.
    templates.clear();
    // The last argument turns exceptions off for the parse itself: malformed text comes back as a
    // discarded value, tested next.
    json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) {
        error = std::string(source) + ": not valid JSON";
        return false;
    }
    if (!doc.is_object() || !doc.contains("templates") || !doc["templates"].is_array()) {
        error = std::string(source) + ": no \"templates\" list";
        return false;
    }
    const std::string src(source);
    int index = 0;
    std::string where;
    // A value of the wrong kind deep in an entry throws from the JSON reader; it is reported like the rest.
    try {
        for (const json& e : doc["templates"]) {
            // Entries are counted from 1 in messages. The name joins the text once it is known, so
            // later errors read like: source: template 3 "rock".
            ++index;
            where = src + ": template " + std::to_string(index);
            if (!e.is_object() || !e.contains("name") || !e["name"].is_string()) {
                error = where + " has no \"name\"";
                return false;
            }
            auto o = std::make_shared<Object>(e["name"].get<std::string>());
            where += " \"" + o->name + "\"";
            o->tag = Text(e, "tag", Tags::Untagged);
            if (e.contains("layer")) {
                std::string why;
                if (!ReadLayer(e["layer"], o->layer, why)) {
                    error = where + ": " + why;
                    return false;
                }
            }
            // An entry with both keys uses the sprite and ignores the animation.
            if (e.contains("sprite")) {
                std::string name = Text(e, "sprite", "");
                const Sprite* s = resources.GetSprite(name);
                if (!s) Log::Write(where + ": no sprite \"" + name + "\"");
                // The renderer is added even when the sprite was not found, so the template still
                // loads, with no picture.
                o->AddSpriteRenderer(s);
            } else if (e.contains("animation")) {
                std::string prefix = Text(e, "animation", "");
                SpriteArray frames = resources.GetSprites(prefix);
                if (frames.empty()) Log::Write(where + ": no sprites \"" + prefix + "_0\"...");
                // The first frame is the starting picture; without frames the renderer starts
                // empty.
                o->AddSpriteRenderer(frames.empty() ? nullptr : frames.front());
                auto& anim = o->AddBehaviour<TileAnimation>();
                anim.sprites = frames;
                // Without a numeric "fps" the behaviour keeps its own default rate.
                if (e.contains("fps") && e["fps"].is_number()) anim.framesPerSecond = e["fps"].get<float>();
            }
            if (e.contains("collider")) {
                std::string why;
                if (!ReadCollider(*o, e["collider"], why)) {
                    error = where + ": " + why;
                    return false;
                }
            }
            if (e.contains("shadow")) {
                std::string name = Text(e, "shadow", "");
                const Sprite* s = resources.GetSprite(name);
                if (!s) Log::Write(where + ": no shadow sprite \"" + name + "\"");
                Object& shadow = o->CreateChild("shadow");
                // The shadow is a child, so it follows its tile, shifted 0.08 units right and down
                // and set 2 units apart in depth.
                shadow.setLocalPosition({0.08f, -0.08f, 2});
                shadow.AddSpriteRenderer(s).color = GameController::GetShadowColor();
            }
            if (e.contains("behaviour")) {
                std::string name = Text(e, "behaviour", "");
                if (!behaviours.Attach(*o, name)) {
                    error = where + ": unknown behaviour \"" + name + "\"";
                    return false;
                }
            }
            // Reached only by an entry that passed every check, so a half-built template never
            // enters the list.
            templates.push_back(std::move(o));
        }
    } catch (const json::exception& e) {
        // Entries read before the throw are dropped too, so the list is empty after this kind of
        // failure. The text in "where" still names the entry being read.
        templates.clear();
        error = where + ": " + e.what();
        return false;
    }
    return true;
}

}  // namespace soar
