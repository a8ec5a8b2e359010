// Text drawn from glyphs rasterised ahead of time by the desktop's own face: the page lays out a
// line as SDL2_ttf does (pen moved by each glyph's whole-pixel advance) and asks the browser only
// for a glyph the atlas lacks (text typed into the name box).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "forms/Text.h"

namespace korvane::web {

struct Glyph {
    int advance = 0;
    int left = 0;  // where the image starts, from the pen
    int top = 0;   // where the image starts, from the top of the line
    // The box a line gives it, from the pen (blank columns included): a line spans the boxes
    // of its glyphs and its pens. And how far down a line holding it reaches.
    int boxLeft = 0, boxRight = 0, lineBelow = 0;
    // Drawn in a stand-in face until the real one arrives: asked again for the next line.
    bool provisional = false;
    int width = 0, height = 0;
    std::vector<uint8_t> coverage;
};

class GlyphAtlas {
  public:
    // The file: "KGLY", then records of little-endian fields. A size record: u8 px, u8 bold,
    // u32 0, i16 line height, i16 ascent. A glyph record: u8 px, u8 bold, u32 code point,
    // i16 advance, i16 left, i16 top, i16 box left, i16 box right, i16 line below, u16 width, u16
    // height, width*height coverage bytes. Returns false on malformed data (what was read before
    // stays).
    bool load(std::span<const uint8_t> data);
    std::vector<uint8_t> save() const;

    void addSize(int px, bool bold, int lineHeight, int ascent);
    void addGlyph(int px, bool bold, char32_t code, Glyph glyph);
    const Glyph* glyph(int px, bool bold, char32_t code) const;
    // Line height and ascent of a size, if the atlas has it.
    std::optional<std::pair<int, int>> size(int px, bool bold) const;

  private:
    std::map<std::pair<int, bool>, std::pair<int, int>> sizes_;
    std::map<std::tuple<int, bool, char32_t>, Glyph> glyphs_;
};

// Code points of UTF-8 text; a malformed byte stands for itself.
std::vector<char32_t> codePoints(const std::string& text);

// A face over an atlas. A glyph it lacks comes from `fallback` (px, bold, ascent), once; without
// one it is left out.
class AtlasFace final : public forms::TextFace {
  public:
    using Fallback = std::function<std::optional<Glyph>(char32_t, int, bool, int)>;
    AtlasFace(GlyphAtlas atlas, std::string name, Fallback fallback = {});

    const std::string& fontFile() const override { return name_; }
    int lineHeight(int px, bool bold) override;
    forms::TextImage render(const std::string& text, int px, bool bold) override;

  private:
    const Glyph* find(int px, bool bold, char32_t code);
    GlyphAtlas atlas_;
    std::string name_;
    Fallback fallback_;
    std::map<std::tuple<int, bool, char32_t>, std::optional<Glyph>> fallen_;
};

}  // namespace korvane::web
