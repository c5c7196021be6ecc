#pragma once
// `soarloop chunks FILE`: a level designer's view of a chunk file, read with the game's own code.
#include <string>
#include <vector>

namespace soar {

class ChunksTool {
public:
    /// Arguments after "chunks"; returns the exit status.
    static int Main(const std::vector<std::string>& args, const char* argv0);
};

}  // namespace soar
