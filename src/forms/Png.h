// PNG to and from memory, for the embedded sheets and for screenshots.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "forms/Picture.h"

namespace korvane::forms {

// Any PNG colour type is read as RGB; transparency is dropped. Empty on malformed data.
std::optional<Picture> decodePng(std::span<const uint8_t> data);
std::vector<uint8_t> encodePng(const Picture& picture);

}  // namespace korvane::forms
