/*
 * Looks a behaviour up by name in makers_ and runs the function stored there, which attaches it to
 * the tile. RegisterObjectBehaviours fills that table, so it has to run before Attach can find
 * these names.
 */
#include "objects/TileBehaviours.h"

#include "objects/CloudColorChanger.h"
#include "objects/FinishAnimationController.h"
#include "objects/FollowingTileController.h"
#include "objects/GateTileController.h"
#include "objects/KeyController.h"
#include "objects/SquashBlockController.h"
#include "objects/SwitchController.h"

namespace soar {

bool TileBehaviours::Attach(Object& tile, std::string_view name) const {
    // The map compares with std::less<>, so a string_view is looked up as it is, without building
    // a std::string first.
    auto it = makers_.find(name);
    if (it == makers_.end()) return false;
    it->second(tile);
    return true;
}

bool TileBehaviours::Has(std::string_view name) const { return makers_.find(name) != makers_.end(); }

std::vector<std::string> TileBehaviours::Names() const {
    std::vector<std::string> out;
    for (auto& [name, maker] : makers_) out.push_back(name);
    return out;
}

void RegisterObjectBehaviours(TileBehaviours& r) {
    r.Add<CloudColorChanger>("CloudColorChanger");
    r.Add<KeyController>("Key");
    r.Add<GateTileController>("Gate");
    r.Add<SwitchController>("Switch");
    r.Add<SquashBlockController>("SquashBlock");
    r.Add<FollowingTileController>("FollowingTile");
    r.Add<FinishAnimationController>("FinishAnimation");
}

}  // namespace soar
