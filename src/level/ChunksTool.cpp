#include "level/ChunksTool.h"

#include <iostream>

namespace soar {

int ChunksTool::Main(const std::vector<std::string>&, const char*) {
    std::cerr << "soarloop chunks: not available in this build\n";
    return 1;
}

}  // namespace soar
