// The desktop's face: SDL2_ttf over the file that fontconfig names for the family.
#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>

#include "forms/Text.h"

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

struct CloseFont {
    void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};

class TtfFace final : public TextFace {
  public:
    TtfFace() {
        file_ = findFontFile();
        // SDL2_ttf counts its users: every face takes one reference and gives it back when it
        // goes, so one face going never pulls the library out from under another's fonts.
        if (TTF_Init() != 0)
            throw FontError(std::string("SDL2_ttf could not start: ") + TTF_GetError());
        try {
            // Open one size now so that an unreadable file is reported at start, not at the
            // first label.
            font(16, false);
        } catch (...) {
            fonts_.clear();
            TTF_Quit();
            throw;
        }
    }
    ~TtfFace() override {
        fonts_.clear();
        TTF_Quit();
    }

    const std::string& fontFile() const override { return file_; }
    int lineHeight(int px, bool bold) override { return TTF_FontHeight(font(px, bold)); }
    TextImage render(const std::string& text, int px, bool bold) override;

  private:
    TTF_Font* font(int px, bool bold) {
        auto key = std::make_pair(px, bold);
        auto it = fonts_.find(key);
        if (it != fonts_.end()) return it->second.get();
        // At 72 points per inch a point size equals the em size in pixels.
        std::unique_ptr<TTF_Font, CloseFont> f(TTF_OpenFont(file_.c_str(), px));
        if (!f)
            throw FontError("the font file " + file_ + " cannot be read; reinstall the package " +
                            kPackage);
        if (bold) TTF_SetFontStyle(f.get(), TTF_STYLE_BOLD);
        return fonts_.emplace(key, std::move(f)).first->second.get();
    }

    std::string file_;
    std::map<std::pair<int, bool>, std::unique_ptr<TTF_Font, CloseFont>> fonts_;
};

TextImage TtfFace::render(const std::string& text, int px, bool bold) {
    TextImage image;
    image.height = lineHeight(px, bold);
    if (text.empty()) return image;
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* s = TTF_RenderUTF8_Blended(font(px, bold), text.c_str(), white);
    if (!s) return image;
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!conv) return image;
    image.width = conv->w;
    image.height = std::max(image.height, conv->h);
    image.coverage.assign(static_cast<size_t>(image.width * image.height), 0);
    for (int y = 0; y < conv->h; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(conv->pixels) +
                                                      y * conv->pitch);
        for (int x = 0; x < conv->w; ++x)
            image.coverage[static_cast<size_t>(y * image.width + x)] =
                static_cast<uint8_t>(row[x] >> 24);
    }
    SDL_FreeSurface(conv);
    return image;
}

}  // namespace

std::unique_ptr<TextFace> openTextFace() {
    return std::make_unique<TtfFace>();
}

}  // namespace korvane::forms
