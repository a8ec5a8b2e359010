#include "forms/Text.h"

#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>

namespace korvane::forms {

namespace {

constexpr const char* kFamily = "IPAPGothic";
constexpr const char* kPackage = "fonts-ipafont-gothic";

std::string findFontFile() {
    if (!FcInit()) throw FontError("fontconfig could not start; install " + std::string(kPackage));
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFamily));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    std::string file;
    bool right_family = false;
    if (match) {
        FcChar8* family = nullptr;
        FcChar8* path = nullptr;
        // fontconfig substitutes silently, so make sure the family is really the one asked for.
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i)
            if (std::string(reinterpret_cast<char*>(family)) == kFamily) right_family = true;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
            file = reinterpret_cast<char*>(path);
        FcPatternDestroy(match);
    }
    if (!right_family || file.empty())
        throw FontError(std::string("the font ") + kFamily + " is missing; install the package " +
                        kPackage);
    return file;
}

}  // namespace

struct TextRenderer::FontHandle {
    TTF_Font* font = nullptr;
    ~FontHandle() {
        if (font) TTF_CloseFont(font);
    }
};

TextRenderer::TextRenderer() {
    file_ = findFontFile();
    // SDL2_ttf counts its users: every renderer takes one reference and gives it back when it
    // goes, so one renderer going never pulls the library out from under another's fonts.
    if (TTF_Init() != 0)
        throw FontError(std::string("SDL2_ttf could not start: ") + TTF_GetError());
    try {
        // Open one size now so that an unreadable file is reported at start, not at the first
        // label.
        font(16, false);
    } catch (...) {
        fonts_.clear();
        TTF_Quit();
        throw;
    }
}

TextRenderer::~TextRenderer() {
    fonts_.clear();
    TTF_Quit();
}

TextRenderer::FontHandle& TextRenderer::font(int px, bool bold) {
    auto key = std::make_pair(px, bold);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return *it->second;
    auto handle = std::make_unique<FontHandle>();
    // At 72 points per inch a point size equals the em size in pixels.
    handle->font = TTF_OpenFont(file_.c_str(), px);
    if (!handle->font)
        throw FontError("the font file " + file_ + " cannot be read; reinstall the package " +
                        kPackage);
    if (bold) TTF_SetFontStyle(handle->font, TTF_STYLE_BOLD);
    return *fonts_.emplace(key, std::move(handle)).first->second;
}

int TextRenderer::lineHeight(int px, bool bold) {
    return TTF_FontHeight(font(px, bold).font);
}

int TextRenderer::textWidth(const std::string& text, int px, bool bold) {
    return render(text, px, bold).width;
}

const TextImage& TextRenderer::render(const std::string& text, int px, bool bold) {
    auto key = std::make_tuple(text, px, bold);
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    TextImage image;
    image.height = lineHeight(px, bold);
    if (!text.empty()) {
        SDL_Color white{255, 255, 255, 255};
        SDL_Surface* s = TTF_RenderUTF8_Blended(font(px, bold).font, text.c_str(), white);
        if (s) {
            SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(s);
            if (conv) {
                image.width = conv->w;
                image.height = std::max(image.height, conv->h);
                image.coverage.assign(static_cast<size_t>(image.width * image.height), 0);
                for (int y = 0; y < conv->h; ++y) {
                    auto* row = reinterpret_cast<const uint32_t*>(
                        static_cast<const uint8_t*>(conv->pixels) + y * conv->pitch);
                    for (int x = 0; x < conv->w; ++x)
                        image.coverage[static_cast<size_t>(y * image.width + x)] =
                            static_cast<uint8_t>(row[x] >> 24);
                }
                SDL_FreeSurface(conv);
            }
        }
    }
    return cache_.emplace(key, std::move(image)).first->second;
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
            if (ox < clipX || ox >= clipX + clipW || !out.contains(ox, oy)) continue;
            const int a = img.coverage[static_cast<size_t>(j * img.width + i)];
            if (a == 0) continue;
            const uint32_t bg = out.pixel(ox, oy);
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
        size_t n = c < 0x80           ? 1
                   : (c >> 5) == 0x6  ? 2
                   : (c >> 4) == 0xE  ? 3
                   : (c >> 3) == 0x1E ? 4
                                      : 1;
        n = std::min(n, text.size() - i);
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace korvane::forms
