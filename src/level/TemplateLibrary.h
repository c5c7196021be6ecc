#pragma once
// The tile templates that chunk words name, built from the template table "templates/tiles".
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "objects/TileBehaviours.h"
#include "platform/Object.h"

namespace soar {

class Resources;

/// Every tile behaviour of the game, by the name the tile table gives it.
TileBehaviours GameTileBehaviours();

class TemplateLibrary {
public:
    /// Reads the table at `path` (a resource path); false with `error` when it is missing or damaged.
    /// Entries that name an unknown sprite are kept, with one log line each; a behaviour that
    /// `behaviours` lacks fails the table, naming the template.
    bool Load(Resources& resources, std::string_view path, std::string& error);
    /// Builds the templates from the table's text; `source` names it in messages.
    bool Parse(Resources& resources, std::string_view text, std::string_view source, std::string& error);

    /// Detached templates in table order.
    std::vector<std::shared_ptr<Object>> templates;
    /// What the table's "behaviour" fields may name.
    TileBehaviours behaviours = GameTileBehaviours();

    static constexpr const char* kPath = "templates/tiles";
};

}  // namespace soar
