/*
 * Stores pre-rasterised glyphs and per-size line metrics in two maps keyed by pixel size and
 * boldness, reads and writes them as KGLY records, and lays out a line of text from them. load
 * parses records with a little-endian Reader whose failure flag sticks and stores each through
 * addSize or addGlyph; save writes the same records back. AtlasFace::render turns text into code
 * points, looks each up through find, which asks the fallback on a miss and remembers the answer,
 * then measures the line's extent and adds every glyph's coverage into one image.
 */
#include "platform/web/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

namespace korvane::web {

namespace {

// Reads little-endian fields from data. Once a read runs past the end, ok stays false and every
// later read returns 0, so a caller can read a whole record and check ok once.
struct Reader {
    std::span<const uint8_t> data;
    size_t pos = 0;
    bool ok = true;
    uint32_t get(int bytes) {
        if (!ok || data.size() - pos < static_cast<size_t>(bytes)) {
            ok = false;
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<uint32_t>(data[pos + static_cast<size_t>(i)]) << (8 * i);
        pos += static_cast<size_t>(bytes);
        return v;
    }
    // Reads the two bytes as two's complement: 0xFFFF gives -1, which matches save writing
    // negative values through uint16_t.
    int getSigned16() { return static_cast<int16_t>(static_cast<uint16_t>(get(2))); }
};

void put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

bool GlyphAtlas::load(std::span<const uint8_t> data) {
    if (data.size() < 4 || std::memcmp(data.data(), "KGLY", 4) != 0) return false;
    Reader r{data, 4};
    // Ends cleanly when the data stops exactly at a record boundary; data of just the four magic
    // bytes loads nothing and returns true.
    while (r.ok && r.pos < data.size()) {
        const int px = static_cast<int>(r.get(1));
        const bool bold = r.get(1) != 0;
        const auto code = static_cast<char32_t>(r.get(4));
        if (code == 0) {
            const int height = r.getSigned16(), ascent = r.getSigned16();
            if (r.ok) addSize(px, bold, height, ascent);
            continue;
        }
        Glyph g;
        g.advance = r.getSigned16();
        g.left = r.getSigned16();
        g.top = r.getSigned16();
        g.boxLeft = r.getSigned16();
        g.boxRight = r.getSigned16();
        g.lineBelow = r.getSigned16();
        g.width = static_cast<int>(r.get(2));
        g.height = static_cast<int>(r.get(2));
        const size_t n = static_cast<size_t>(g.width) * static_cast<size_t>(g.height);
        // Checks that the coverage fits before copying it; a field that already read past the end
        // also returns here, so the half-read glyph is not added.
        if (!r.ok || data.size() - r.pos < n) return false;
        g.coverage.assign(data.begin() + static_cast<std::ptrdiff_t>(r.pos),
                          data.begin() + static_cast<std::ptrdiff_t>(r.pos + n));
        r.pos += n;
        addGlyph(px, bold, code, std::move(g));
    }
    return r.ok;
}

std::vector<uint8_t> GlyphAtlas::save() const {
    // Every size record is written before any glyph, each map in its key order, so loading this
    // output rebuilds the same maps.
    std::vector<uint8_t> out{'K', 'G', 'L', 'Y'};
    for (const auto& [key, metrics] : sizes_) {
        put(out, static_cast<uint32_t>(key.first), 1);
        put(out, key.second ? 1 : 0, 1);
        put(out, 0, 4);
        put(out, static_cast<uint16_t>(metrics.first), 2);
        put(out, static_cast<uint16_t>(metrics.second), 2);
    }
    for (const auto& [key, g] : glyphs_) {
        put(out, static_cast<uint32_t>(std::get<0>(key)), 1);
        put(out, std::get<1>(key) ? 1 : 0, 1);
        put(out, static_cast<uint32_t>(std::get<2>(key)), 4);
        put(out, static_cast<uint16_t>(g.advance), 2);
        put(out, static_cast<uint16_t>(g.left), 2);
        put(out, static_cast<uint16_t>(g.top), 2);
        put(out, static_cast<uint16_t>(g.boxLeft), 2);
        put(out, static_cast<uint16_t>(g.boxRight), 2);
        put(out, static_cast<uint16_t>(g.lineBelow), 2);
        put(out, static_cast<uint32_t>(g.width), 2);
        put(out, static_cast<uint32_t>(g.height), 2);
        out.insert(out.end(), g.coverage.begin(), g.coverage.end());
    }
    return out;
}

// Map assignment: a size or glyph already stored under the same key is overwritten, so among
// duplicate records the last one read wins.
void GlyphAtlas::addSize(int px, bool bold, int lineHeight, int ascent) {
    sizes_[{px, bold}] = {lineHeight, ascent};
}

void GlyphAtlas::addGlyph(int px, bool bold, char32_t code, Glyph glyph) {
    glyphs_[{px, bold, code}] = std::move(glyph);
}

const Glyph* GlyphAtlas::glyph(int px, bool bold, char32_t code) const {
    auto it = glyphs_.find({px, bold, code});
    return it == glyphs_.end() ? nullptr : &it->second;
}

std::optional<std::pair<int, int>> GlyphAtlas::size(int px, bool bold) const {
    auto it = sizes_.find({px, bold});
    if (it == sizes_.end()) return std::nullopt;
    return it->second;
}

std::vector<char32_t> codePoints(const std::string& text) {
    std::vector<char32_t> out;
    for (const auto& ch : forms::utf8Chars(text)) {
        const auto b0 = static_cast<unsigned char>(ch[0]);
        char32_t c = b0;
        if (ch.size() > 1) {
            // The lead byte keeps 7 minus the sequence length of its bits. For the bytes C3 A9, c
            // starts as 0xC3 & 0x1F = 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
            c = b0 & (0x7F >> ch.size());
            for (size_t i = 1; i < ch.size(); ++i)
                c = (c << 6) | (static_cast<unsigned char>(ch[i]) & 0x3F);
        }
        out.push_back(c);
    }
    return out;
}

AtlasFace::AtlasFace(GlyphAtlas atlas, std::string name, Fallback fallback)
    : atlas_(std::move(atlas)), name_(std::move(name)), fallback_(std::move(fallback)) {}

int AtlasFace::lineHeight(int px, bool bold) {
    if (auto s = atlas_.size(px, bold)) return s->first;
    return px;
}

// Atlas glyphs come first; a miss is looked up in fallen_, and only the first miss asks the
// fallback. An empty answer, or having no fallback, is stored too, so an absent glyph is not asked
// for again. Pointers into fallen_ stay valid until render erases provisional entries.
const Glyph* AtlasFace::find(int px, bool bold, char32_t code) {
    if (const Glyph* g = atlas_.glyph(px, bold, code)) return g;
    const auto key = std::make_tuple(px, bold, code);
    auto it = fallen_.find(key);
    if (it == fallen_.end()) {
        std::optional<Glyph> g;
        if (fallback_) {
            const auto s = atlas_.size(px, bold);
            // Without an atlas size, the ascent is taken as seven eighths of px: 16 px gives 14.
            g = fallback_(code, px, bold, s ? s->second : px * 7 / 8);
        }
        it = fallen_.emplace(key, std::move(g)).first;
    }
    return it->second ? &*it->second : nullptr;
}

forms::TextImage AtlasFace::render(const std::string& text, int px, bool bold) {
    forms::TextImage image;
    image.height = lineHeight(px, bold);
    if (text.empty()) return image;
    // Done before this call's first find, so every pointer later kept in placed refers to an entry
    // that survives until the image is filled.
    std::erase_if(fallen_, [](const auto& f) { return f.second && f.second->provisional; });
    // First the extent: the line starts at its leftmost ink or the first pen, whichever is less,
    // and ends at the last pen or the rightmost ink, whichever is more.
    struct Placed {
        const Glyph* g;
        int x;
    };
    std::vector<Placed> placed;
    int pen = 0, minX = 0, maxX = 0;
    for (char32_t c : codePoints(text)) {
        const Glyph* g = find(px, bold, c);
        if (!g) continue;
        placed.push_back({g, pen});
        image.height = std::max(image.height, g->lineBelow);
        minX = std::min(minX, pen + g->boxLeft);
        maxX = std::max(maxX, pen + g->boxRight);
        pen += g->advance;
        maxX = std::max(maxX, pen);
    }
    // Example: one glyph with boxLeft -1, boxRight 7 and advance 8 gives minX -1, maxX 8 and width
    // 9; its ink at left 0 then starts at column 1.
    image.width = maxX - minX;
    image.coverage.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
    for (const auto& p : placed) {
        for (int j = 0; j < p.g->height; ++j) {
            const int y = p.g->top + j;
            if (y < 0 || y >= image.height) continue;
            for (int i = 0; i < p.g->width; ++i) {
                const int x = p.x + p.g->left + i - minX;
                if (x < 0 || x >= image.width) continue;
                auto& dst = image.coverage[static_cast<size_t>(y * image.width + x)];
                const int src = p.g->coverage[static_cast<size_t>(j * p.g->width + i)];
                dst = static_cast<uint8_t>(std::min(255, dst + src));
            }
        }
    }
    return image;
}

}  // namespace korvane::web
