#pragma once
// `soarloop replay FILE ...`: flies a recorded run again, to watch it, to check the score it claims, or
// to say what it is.
#include <string>
#include <vector>

namespace soar {

class ReplayTool {
public:
    /// Steps a replay may fly when --max-steps is not given: two hours of flight.
    static constexpr long long kDefaultMaxSteps = 360'000;
    /// Arguments after "replay"; returns the exit status.
    static int Main(const std::vector<std::string>& args, const char* argv0);
};

}  // namespace soar
