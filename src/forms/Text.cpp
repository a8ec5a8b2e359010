/*
 * Caches rasterised lines of text and blends them onto pictures. render looks up each (text, size,
 * bold) in a map and asks the face only on a miss, so textWidth and draw of the same line
 * rasterise once. draw walks the cached coverage and blends the colour into the destination pixel
 * by pixel.
 */
#include "forms/Text.h"

#include <algorithm>

namespace korvane::forms {

TextRenderer::TextRenderer(std::unique_ptr<TextFace> face) : face_(std::move(face)) {}

int TextRenderer::textWidth(const std::string& text, int px, bool bold) {
    return render(text, px, bold).width;
}

const TextImage& TextRenderer::render(const std::string& text, int px, bool bold) {
    auto key = std::make_tuple(text, px, bold);
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    // A std::map never moves its nodes, so the returned reference survives later insertions until
    // forgetRendered clears the map.
    return cache_.emplace(key, face_->render(text, px, bold)).first->second;
}

void TextRenderer::draw(Picture& out, int x, int y, const std::string& text, int px, bool bold,
                        uint32_t colour, int clipX, int clipY, int clipW, int clipH) {
    const TextImage& img = render(text, px, bold);
    const int fr = static_cast<int>((colour >> 16) & 0xFF),
              fg = static_cast<int>((colour >> 8) & 0xFF), fb = static_cast<int>(colour & 0xFF);
    for (int j = 0; j < img.height; ++j) {
        const int oy = y + j;
        if (oy < clipY || oy >= clipY + clipH) continue;
        for (int i = 0; i < img.width; ++i) {
            const int ox = x + i;
            // Pixels outside the clip rectangle or the picture are skipped before the coverage is
            // read.
            if (ox < clipX || ox >= clipX + clipW || !out.contains(ox, oy)) continue;
            const int a = img.coverage[static_cast<size_t>(j * img.width + i)];
            if (a == 0) continue;
            const uint32_t bg = out.pixel(ox, oy);
            // Rounded blend of foreground over background by coverage a: white over black at a =
            // 128 gives (255 * 128 + 0 + 127) / 255 = 128.
            auto mix = [a](int f, int b) { return (f * a + b * (255 - a) + 127) / 255; };
            out.setPixel(ox, oy,
                         rgb(mix(fr, static_cast<int>((bg >> 16) & 0xFF)),
                             mix(fg, static_cast<int>((bg >> 8) & 0xFF)),
                             mix(fb, static_cast<int>(bg & 0xFF))));
        }
    }
}

std::vector<std::string> utf8Chars(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 110xxxxx two, 1110xxxx three, 11110xxx four. A stray
        // continuation byte or invalid lead is one character on its own.
        size_t n = c < 0x80           ? 1
                   : (c >> 5) == 0x6  ? 2
                   : (c >> 4) == 0xE  ? 3
                   : (c >> 3) == 0x1E ? 4
                                      : 1;
        // A sequence cut off at the end of the string keeps only the bytes that remain.
        n = std::min(n, text.size() - i);
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace korvane::forms
