#pragma once
// `soarloop ads-policy FILE`: the operator's view of an ad configuration file.
#include <string>
#include <vector>

namespace soar {

/// `soarloop ads-policy FILE [--session N] [--platform NAME] [--json]`: what a configuration file leaves.
int AdsPolicyMain(const std::vector<std::string>& args);

}  // namespace soar
