// Text rasterising for labels and text boxes: SDL2_ttf over the Japanese proportional Gothic face.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "forms/Picture.h"

namespace korvane::forms {

// Raised when no usable font is installed; the mains turn it into one line on stderr.
struct FontError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A line of text rendered as coverage (0..255) per pixel.
struct TextImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;
};

class TextRenderer {
  public:
    // Finds the face through fontconfig and checks that fontconfig did not substitute another.
    TextRenderer();
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    const std::string& fontFile() const { return file_; }
    // Height of a line of text at this pixel size.
    int lineHeight(int px, bool bold);
    // Width in pixels of one line of UTF-8 text.
    int textWidth(const std::string& text, int px, bool bold);
    const TextImage& render(const std::string& text, int px, bool bold);
    // Draws one line with its top-left at (x, y), blending the colour over what is there.
    void draw(Picture& out, int x, int y, const std::string& text, int px, bool bold,
              uint32_t colour, int clipX, int clipY, int clipW, int clipH);

  private:
    struct FontHandle;
    FontHandle& font(int px, bool bold);

    std::string file_;
    std::map<std::pair<int, bool>, std::unique_ptr<FontHandle>> fonts_;
    std::map<std::tuple<std::string, int, bool>, TextImage> cache_;
};

// Splits UTF-8 text into code points; used for length limits counted in characters.
std::vector<std::string> utf8Chars(const std::string& text);

}  // namespace korvane::forms
