#pragma once

#include <string_view>
#include <vector>

#include "Synth.h"

namespace audiogen {

struct Recipe {
    std::string_view path;
    Clip (*make)();
};

/// Every clip the game loads, by resource path.
const std::vector<Recipe>& Recipes();

}  // namespace audiogen
