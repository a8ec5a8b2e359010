// Text for labels and text boxes in the Japanese proportional Gothic face. The toolkit lays out and
// blends; a face rasterises. The desktop's face is SDL2_ttf over fontconfig (TtfFace.cpp); another
// build links its own openTextFace.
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

// What rasterises one line of text: lines are measured by the images it returns.
class TextFace {
  public:
    virtual ~TextFace() = default;
    // Where the face comes from, for messages.
    virtual const std::string& fontFile() const = 0;
    // Height of a line of text at this pixel size.
    virtual int lineHeight(int px, bool bold) = 0;
    // One line of UTF-8 text, at least lineHeight high; empty text is 0 wide.
    virtual TextImage render(const std::string& text, int px, bool bold) = 0;
};

// The face of this build; throws FontError when none can be had.
std::unique_ptr<TextFace> openTextFace();

class TextRenderer {
  public:
    TextRenderer() : TextRenderer(openTextFace()) {}
    explicit TextRenderer(std::unique_ptr<TextFace> face);
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    const std::string& fontFile() const { return face_->fontFile(); }
    // Height of a line of text at this pixel size.
    int lineHeight(int px, bool bold) { return face_->lineHeight(px, bold); }
    // Width in pixels of one line of UTF-8 text.
    int textWidth(const std::string& text, int px, bool bold);
    const TextImage& render(const std::string& text, int px, bool bold);
    // Draws one line with its top-left at (x, y), blending the colour over what is there.
    void draw(Picture& out, int x, int y, const std::string& text, int px, bool bold,
              uint32_t colour, int clipX, int clipY, int clipW, int clipH);
    // Forgets the rendered lines, for a face that has become able to draw more than before.
    void forgetRendered() { cache_.clear(); }

  private:
    std::unique_ptr<TextFace> face_;
    std::map<std::tuple<std::string, int, bool>, TextImage> cache_;
};

// Splits UTF-8 text into code points; used for length limits counted in characters.
std::vector<std::string> utf8Chars(const std::string& text);

}  // namespace korvane::forms
