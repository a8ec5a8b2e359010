// korvane-glyphs OUT SOURCE...: rasterises, with the desktop's own face, every character that the
// string literals of SOURCE use and printable ASCII, at each size and weight the windows use, into
// the glyph atlas that the browser build draws its text from. It then lays out every literal both
// ways and prints how many text pixels differ.
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <set>

#include "forms/Text.h"
#include "platform/web/GlyphAtlas.h"

namespace {

using korvane::web::Glyph;
using korvane::web::GlyphAtlas;

// The sizes and weights of the labels and the text box (assets/Layouts.cpp).
struct Size {
    int px;
    bool bold;
    bool itemsOnly;  // only what the items can show (kItemCharacters)
};
// The bold of the menu's and the dialogs' items (32, 24 and 19), which the pointer over an item
// turns bold, needs only the characters their captions use; so does the stage editor's plain 16
// (its buttons and messages, ASCII throughout).
constexpr Size kSizes[] = {{32, false, false}, {24, false, false}, {64, true, false},
                           {21, true, false},  {16, true, false},  {12, false, false},
                           {15, false, false}, {19, false, false}, {32, true, true},
                           {24, true, true},   {19, true, true},   {16, false, true}};
// Printable ASCII and the stage menu's arrows.
bool itemCharacter(char32_t c) {
    return (c >= 0x20 && c < 0x7F) || c == U'\u226A' || c == U'\u226B';
}

std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// The string literals of a source file, with \r\n splitting lines as a label does.
std::vector<std::string> literals(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::string> out;
    static const std::regex lit("\"((?:[^\"\\\\\\n]|\\\\.)*)\"");
    for (std::sregex_iterator it(text.begin(), text.end(), lit), end; it != end; ++it) {
        // A label breaks its caption at "\r\n"; every line is measured apart.
        const std::string s = (*it)[1];
        std::string line;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s.compare(i, 4, "\\r\\n") == 0) {
                out.push_back(line);
                line.clear();
                i += 3;
            } else {
                line.push_back(s[i]);
            }
        }
        out.push_back(line);
    }
    return out;
}

struct CloseFont {
    void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};

Glyph rasterise(korvane::forms::TextFace& face, char32_t c, int px, bool bold) {
    Glyph g;
    // The advance that a line really moves by (the bold style's metrics count its overhang,
    // its layout does not): one glyph more makes the line that much wider.
    const auto image = face.render(utf8(c), px, bold);
    g.advance = face.render(utf8(c) + utf8(c), px, bold).width - image.width;
    g.lineBelow = image.height;
    // The pen stands at the image's left edge unless the ink starts left of it. After an "m"
    // (whose ink starts right of its pen) the line's width is the m's advance and the
    // glyph's reach right of its pen; alone, the glyph's image is that reach and what lies left
    // of the pen.
    const int mWidth = face.render("m", px, bold).width;
    const int mAdvance = face.render("mm", px, bold).width - mWidth;
    const int reach = face.render("m" + utf8(c), px, bold).width - mAdvance;
    const int pen = reach - image.width;
    g.boxLeft = pen, g.boxRight = reach;
    int x0 = image.width, x1 = 0, y0 = image.height, y1 = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.coverage[static_cast<size_t>(y * image.width + x)]) {
                x0 = std::min(x0, x), x1 = std::max(x1, x + 1);
                y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
            }
    if (x0 >= x1) return g;
    g.left = x0 + pen, g.top = y0, g.width = x1 - x0, g.height = y1 - y0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            g.coverage.push_back(image.coverage[static_cast<size_t>(y * image.width + x)]);
    return g;
}

// Prints how near the atlas comes to the face, over every literal at every size.
void compare(korvane::forms::TextFace& face, const GlyphAtlas& atlas,
             const std::set<std::string>& lines, size_t characters, size_t bytes) {
    korvane::web::AtlasFace web(atlas, "atlas");
    long differ = 0, total = 0, wider = 0;
    for (const auto& s : lines)
        for (auto [px, bold, itemsOnly] : kSizes) {
            if (itemsOnly) {
                const auto cs = korvane::web::codePoints(s);
                if (!std::all_of(cs.begin(), cs.end(), itemCharacter)) continue;
            }
            const auto a = face.render(s, px, bold), b = web.render(s, px, bold);
            if (a.width != b.width || a.height != b.height) {
                ++wider;
                continue;
            }
            for (size_t i = 0; i < a.coverage.size(); ++i) {
                if (a.coverage[i] || b.coverage[i]) ++total;
                if (a.coverage[i] != b.coverage[i]) ++differ;
            }
        }
    std::cout << characters << " characters, " << bytes << " bytes; " << differ << " of " << total
              << " text pixels differ; " << wider << " lines of another size\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: korvane-glyphs OUT SOURCE...\n";
        return 2;
    }
    std::set<std::string> lines;
    std::set<char32_t> chars;
    for (char32_t c = 0x20; c < 0x7F; ++c)
        chars.insert(c);
    for (int i = 2; i < argc; ++i) {
        std::ifstream probe(argv[i]);
        if (!probe) {
            std::cerr << "korvane-glyphs: cannot read " << argv[i] << "\n";
            return 1;
        }
        for (const auto& s : literals(argv[i])) {
            if (s.empty()) continue;
            lines.insert(s);
            for (char32_t c : korvane::web::codePoints(s))
                if (c >= 0x20) chars.insert(c);
        }
    }
    try {
        auto face = korvane::forms::openTextFace();
        if (TTF_Init() != 0) throw korvane::forms::FontError(TTF_GetError());
        GlyphAtlas atlas;
        for (auto [px, bold, itemsOnly] : kSizes) {
            std::unique_ptr<TTF_Font, CloseFont> font(TTF_OpenFont(face->fontFile().c_str(), px));
            if (!font) throw korvane::forms::FontError("cannot open " + face->fontFile());
            if (bold) TTF_SetFontStyle(font.get(), TTF_STYLE_BOLD);
            atlas.addSize(px, bold, face->lineHeight(px, bold), TTF_FontAscent(font.get()));
            for (char32_t c : chars)
                if ((!itemsOnly || itemCharacter(c)) && TTF_GlyphIsProvided32(font.get(), c))
                    atlas.addGlyph(px, bold, c, rasterise(*face, c, px, bold));
        }
        TTF_Quit();
        const auto bytes = atlas.save();
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::cerr << "korvane-glyphs: cannot write " << argv[1] << "\n";
            return 1;
        }
        compare(*face, atlas, lines, chars.size(), bytes.size());
        return 0;
    } catch (const korvane::forms::FontError& e) {
        std::cerr << "korvane-glyphs: " << e.what() << "\n";
        return 1;
    }
}
