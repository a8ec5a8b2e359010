// The browser build reads the sheets with stb_image (no libpng there), and the title pictures
// that the page decoded as PPM pixels.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_PNM
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb/stb_image.h>

#include <memory>

#include "forms/Png.h"

namespace korvane::forms {

std::optional<Picture> decodePng(std::span<const uint8_t> data) {
    if (data.empty() || data.size() > 0x7fffffff) return std::nullopt;
    int w = 0, h = 0, channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(data.data(), static_cast<int>(data.size()), &w, &h, &channels, 3),
        stbi_image_free);
    if (!pixels || w <= 0 || h <= 0 || w > 16384 || h > 16384) return std::nullopt;
    Picture out(w, h);
    auto& px = out.data();
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = rgb(pixels.get()[i * 3], pixels.get()[i * 3 + 1], pixels.get()[i * 3 + 2]);
    return out;
}

}  // namespace korvane::forms
