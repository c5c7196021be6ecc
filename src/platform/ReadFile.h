#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace soar {

enum class FileRead { Ok, Missing, Unreadable, NotAFile, TooLarge };

/// Opens a file for reading as ::open does.
using OpenFunction = std::function<int(const char* path, int flags)>;

/// Reads a regular file of at most maxBytes into `text`. Never waits on a pipe
/// or a device, and stops reading past the cap. Otherwise `problem` says why,
/// as a phrase ("it is a pipe", "Permission denied").
FileRead ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& text,
                         std::string& problem, const OpenFunction& open = {});

}  // namespace soar
