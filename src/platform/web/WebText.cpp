// The browser build's face: the glyph atlas packed with the page, and the page's canvas for a
// character the atlas lacks (typed into the name box).
#include <algorithm>

#include "core/SafeFile.h"
#include "platform/web/GlyphAtlas.h"

extern "C" {
// Draws one character at the pen (pad, ascent) in white on a bw x bh alpha buffer; returns its
// advance, or -1 when the page cannot draw text. *provisional is set while the real face has
// not arrived.
int korvane_page_glyph(int code, int px, int bold, int ascent, uint8_t* alpha, int bw, int bh,
                       int pad, int* provisional);
}

namespace korvane::forms {

namespace {

constexpr const char* kAtlas = "/font/glyphs.bin";
constexpr size_t kAtlasLimit = 16 * 1024 * 1024;

std::optional<web::Glyph> pageGlyph(char32_t code, int px, bool bold, int ascent) {
    const int pad = px, bw = 3 * px + 8, bh = 2 * px + 8;
    std::vector<uint8_t> alpha(static_cast<size_t>(bw * bh), 0);
    int provisional = 0;
    const int advance = korvane_page_glyph(static_cast<int>(code), px, bold ? 1 : 0, ascent,
                                           alpha.data(), bw, bh, pad, &provisional);
    if (advance < 0) return std::nullopt;
    web::Glyph g;
    g.advance = advance;
    g.boxRight = advance;
    g.provisional = provisional != 0;
    int x0 = bw, x1 = 0, y0 = bh, y1 = 0;
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x)
            if (alpha[static_cast<size_t>(y * bw + x)]) {
                x0 = std::min(x0, x), x1 = std::max(x1, x + 1);
                y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
            }
    if (x0 >= x1) return g;
    g.left = x0 - pad, g.top = y0, g.width = x1 - x0, g.height = y1 - y0;
    g.boxLeft = std::min(0, g.left);
    g.boxRight = std::max(advance, g.left + g.width);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            g.coverage.push_back(alpha[static_cast<size_t>(y * bw + x)]);
    return g;
}

// The atlas comes in the package fetched while the title shows, which draws no text: the face
// opens it when the first text is measured or drawn, by then always there (the page holds the
// player's input until it is).
class LaterAtlasFace final : public TextFace {
  public:
    const std::string& fontFile() const override { return name_; }
    int lineHeight(int px, bool bold) override { return face().lineHeight(px, bold); }
    TextImage render(const std::string& text, int px, bool bold) override {
        return face().render(text, px, bold);
    }

  private:
    web::AtlasFace& face() {
        if (!face_) {
            const auto read = core::readFile(kAtlas, kAtlasLimit);
            web::GlyphAtlas atlas;
            if (!read.ok || !atlas.load(read.bytes))
                throw FontError(std::string("the glyphs of the page (") + kAtlas + ") are missing");
            face_ = std::make_unique<web::AtlasFace>(std::move(atlas), kAtlas, pageGlyph);
        }
        return *face_;
    }
    std::string name_ = kAtlas;
    std::unique_ptr<web::AtlasFace> face_;
};

}  // namespace

std::unique_ptr<TextFace> openTextFace() {
    return std::make_unique<LaterAtlasFace>();
}

}  // namespace korvane::forms
