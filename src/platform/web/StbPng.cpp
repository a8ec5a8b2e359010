// The browser build reads the sheets with stb_image (no libpng there), and the title pictures
// that the page decoded as RGBA pixels (PAM, read here).
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb/stb_image.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "forms/Png.h"

namespace korvane::forms {

namespace {

// The page's PAM: "P7", WIDTH, HEIGHT, DEPTH 4, MAXVAL 255, TUPLTYPE RGB_ALPHA, ENDHDR, each
// on a line of its own and in that order, then the pixels, 4 bytes each. Anything else: nothing.
std::optional<Picture> decodePam(std::span<const uint8_t> data) {
    std::string_view text(reinterpret_cast<const char*>(data.data()),
                          std::min<size_t>(data.size(), 128));
    const auto number = [&](std::string_view key, int& out) {
        if (text.substr(0, key.size()) != key) return false;
        text.remove_prefix(key.size());
        int v = 0;
        size_t n = 0;
        while (n < text.size() && text[n] >= '0' && text[n] <= '9' && n < 6)
            v = v * 10 + (text[n++] - '0');
        if (n == 0 || n == text.size() || text[n] != '\n') return false;
        text.remove_prefix(n + 1);
        out = v;
        return true;
    };
    const auto line = [&](std::string_view want) {
        if (text.substr(0, want.size()) != want) return false;
        text.remove_prefix(want.size());
        return true;
    };
    int w = 0, h = 0;
    if (!line("P7\n") || !number("WIDTH ", w) || !number("HEIGHT ", h) || !line("DEPTH 4\n") ||
        !line("MAXVAL 255\n") || !line("TUPLTYPE RGB_ALPHA\n") || !line("ENDHDR\n"))
        return std::nullopt;
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return std::nullopt;
    const size_t head = std::min<size_t>(data.size(), 128) - text.size();
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (data.size() != head + count * 4) return std::nullopt;
    Picture out(w, h);
    auto& px = out.data();
    const uint8_t* in = data.data() + head;
    for (size_t i = 0; i < count; ++i, in += 4)
        px[i] = rgb(in[0], in[1], in[2]);
    return out;
}

}  // namespace

std::optional<Picture> decodePng(std::span<const uint8_t> data) {
    if (data.empty() || data.size() > 0x7fffffff) return std::nullopt;
    if (data.size() > 2 && data[0] == 'P' && data[1] == '7') return decodePam(data);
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
