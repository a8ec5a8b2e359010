// Writing 16-bit mono PCM WAV files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace soundgen {

// Encodes a RIFF/WAVE file (PCM, mono, 16-bit) in memory.
std::vector<std::uint8_t> encodeWav(const std::vector<std::int16_t>& samples,
                                    std::uint32_t sampleRate);

// Writes the file next to its final name first and renames it into place,
// so a failed run never leaves a truncated cue behind. Throws
// std::runtime_error on failure.
void writeWav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples,
              std::uint32_t sampleRate);

}  // namespace soundgen
