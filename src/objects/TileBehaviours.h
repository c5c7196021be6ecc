#pragma once
// The behaviours a tile template can carry, by the name the tile table gives them. Each folder
// registers its own once; the table names them in its "behaviour" field.
#include <cassert>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Object.h"

namespace soar {

class TileBehaviours {
public:
    /// Registers T under `name`. When T has a `SetUpTile()`, it runs right after T is attached to a
    /// template, to fetch its art and make its child templates; the template's sprite is already there.
    template <class T>
    void Add(std::string name) {
        assert(!Has(name) && "a tile behaviour name is registered twice");
        makers_.emplace(std::move(name), [](Object& tile) {
            T& behaviour = tile.AddBehaviour<T>();
            if constexpr (requires { behaviour.SetUpTile(); }) behaviour.SetUpTile();
        });
    }
    /// Attaches the behaviour registered as `name`; false, with the tile untouched, when there is none.
    bool Attach(Object& tile, std::string_view name) const;
    bool Has(std::string_view name) const;
    /// Registered names in alphabetical order, for messages.
    std::vector<std::string> Names() const;

private:
    std::map<std::string, std::function<void(Object&)>, std::less<>> makers_;
};

/// The behaviours of level objects (src/objects/).
void RegisterObjectBehaviours(TileBehaviours& r);

}  // namespace soar
