#pragma once
// `soarloop highscore ...`: the operator's view of the online table, through the game's own client.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace soar {

class HighScoreTool {
public:
    using DataFinder = std::optional<std::filesystem::path> (*)(const std::filesystem::path& given, const char* argv0,
                                                                std::string& error);
    /// Arguments after "highscore"; returns the exit status.
    static int Main(const std::vector<std::string>& args, const char* argv0, DataFinder findData);
};

}  // namespace soar
