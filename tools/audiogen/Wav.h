#pragma once

#include <filesystem>
#include <vector>

namespace audiogen {

/// Writes 16-bit PCM mono. Samples outside -1..1 are clamped. Returns false if the file can't be written.
bool WriteWav(const std::filesystem::path& file, const std::vector<float>& samples, int sampleRate);

}  // namespace audiogen
