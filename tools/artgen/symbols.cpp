// The colour-symbol set: picIsi and picBakuhatu again with a small shape on
// every colour, for players who cannot tell the colours apart: a circle on
// red, a triangle on green, a square on blue. The shapes are stamped on the
// finished sheets, so every other pixel, every cell and every mask stays as
// it is in the plain set.
//
// Each shape is a hand-set bitmap, white with a black outline, without
// antialiasing: it reads at 1x on any colour, and the bursts keep to the
// colours their palette already holds.
#include <algorithm>
#include <array>
#include <vector>

#include "pictures.h"

namespace artgen {

namespace {

constexpr int kCell = 30, kFrame = 60;
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

struct Shape {
    int size;
    std::vector<const char*> rows;
};

// Full size, for the blocks, the orbs and the compact bursts.
const std::array<Shape, 3> kLarge{{
    {9,
     {"...XXX...", ".XXXXXXX.", ".XXXXXXX.", "XXXXXXXXX", "XXXXXXXXX", "XXXXXXXXX", ".XXXXXXX.",
      ".XXXXXXX.", "...XXX..."}},
    {9,
     {"....X....", "...XXX...", "...XXX...", "..XXXXX..", "..XXXXX..", ".XXXXXXX.", ".XXXXXXX.",
      "XXXXXXXXX", "XXXXXXXXX"}},
    {9,
     {".........", ".XXXXXXX.", ".XXXXXXX.", ".XXXXXXX.", ".XXXXXXX.", ".XXXXXXX.", ".XXXXXXX.",
      ".XXXXXXX.", "........."}},
}};

// Small, for the fragments of a scattered burst.
const std::array<Shape, 3> kSmall{{
    {5, {".XXX.", "XXXXX", "XXXXX", "XXXXX", ".XXX."}},
    {5, {"..X..", ".XXX.", ".XXX.", "XXXXX", "XXXXX"}},
    {5, {"XXXX.", "XXXX.", "XXXX.", "XXXX.", "....."}},
}};

bool inShape(const Shape& s, int x, int y) {
    return x >= 0 && y >= 0 && x < s.size && y < s.size && s.rows[static_cast<size_t>(y)][x] == 'X';
}

// Stamps shape `s` with its centre at (cx, cy): white inside, black on the
// ring of pixels round it; only where `allowed(x, y)` says so.
template <class Allowed>
void stamp(Image& img, const Shape& s, int cx, int cy, Allowed allowed) {
    const int x0 = cx - s.size / 2, y0 = cy - s.size / 2;
    for (int y = -1; y <= s.size; ++y)
        for (int x = -1; x <= s.size; ++x) {
            bool inside = inShape(s, x, y), edge = false;
            for (int dy = -1; dy <= 1 && !inside && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx)
                    edge = inShape(s, x + dx, y + dy);
            const int px = x0 + x, py = y0 + y;
            if ((inside || edge) && allowed(px, py)) img.set(px, py, inside ? kWhite : kBlack);
        }
}

// The colours of the kinds: blocks 1..3 and orbs 8..10 are red, green, blue.
int hueOf(int kind) {
    if (kind >= 1 && kind <= 3) return kind - 1;
    if (kind >= 8 && kind <= 10) return kind - 8;
    return -1;
}

// A fragment pixel of a colour, not of the grey stone or the white.
bool coloured(uint32_t p) {
    const int r = static_cast<int>(p >> 16 & 0xFF), g = static_cast<int>(p >> 8 & 0xFF),
              b = static_cast<int>(p & 0xFF);
    return std::max({r, g, b}) - std::min({r, g, b}) > 40;
}

// How many pixels of shape `s` (outline included) centred at (cx, cy) fall
// on `fits(x, y)`, and how many it has.
template <class Fits>
int cover(const Shape& s, int cx, int cy, Fits fits, int& total) {
    const int x0 = cx - s.size / 2, y0 = cy - s.size / 2;
    int n = 0;
    total = 0;
    for (int y = -1; y <= s.size; ++y)
        for (int x = -1; x <= s.size; ++x) {
            bool on = false;
            for (int dy = -1; dy <= 1 && !on; ++dy)
                for (int dx = -1; dx <= 1 && !on; ++dx)
                    on = inShape(s, x + dx, y + dy);
            if (!on) continue;
            ++total;
            if (fits(x0 + x, y0 + y)) ++n;
        }
    return n;
}

struct Spot {
    int cx, cy;
    double share;  // of the shape's pixels on the colour
};

// Where in a burst frame the shape sits best on the fragments of its colour.
template <class Fits>
Spot bestSpot(const Shape& s, int left, int top, Fits fits) {
    Spot best{left + kFrame / 2, top + kFrame / 2, -1};
    for (int cy = top + s.size / 2; cy < top + kFrame - s.size / 2; ++cy)
        for (int cx = left + s.size / 2; cx < left + kFrame - s.size / 2; ++cx) {
            int total = 0;
            const int n = cover(s, cx, cy, fits, total);
            const double share = static_cast<double>(n) / total;
            if (share > best.share) best = {cx, cy, share};
        }
    return best;
}

}  // namespace

Image addSymbolsToIsi(const Image& isi) {
    Image out = isi;
    for (int kind = 1; kind <= 10; ++kind) {
        const int hue = hueOf(kind);
        if (hue < 0) continue;
        for (int row = 0; row < 5; ++row) {
            const int ox = kCell * (kind - 1), oy = kCell * row;
            stamp(out, kLarge[static_cast<size_t>(hue)], ox + kCell / 2, oy + kCell / 2,
                  [](int, int) { return true; });
        }
    }
    return out;
}

Image addSymbolsToBakuhatu(const Image& bakuhatu) {
    Image out = bakuhatu;
    for (int row = 0; row < 5; ++row) {
        const int top = kFrame * row;
        for (int kind = 1; kind <= 10; ++kind) {
            const int hue = hueOf(kind);
            if (hue < 0) continue;
            const int left = kFrame * kind;
            auto onMask = [&](int x, int y) {
                return x >= left && x < left + kFrame && y >= top && y < top + kFrame &&
                       bakuhatu.at(x - left, y) == kWhite;
            };
            auto onColour = [&](int x, int y) {
                return onMask(x, y) && coloured(bakuhatu.at(x, y));
            };
            // The full shape where a fragment has room for it, else the small one. Only on
            // the fragments: outside the mask every picture stays white.
            const Shape* shape = &kLarge[static_cast<size_t>(hue)];
            Spot spot = bestSpot(*shape, left, top, onColour);
            if (spot.share < 0.85) {
                shape = &kSmall[static_cast<size_t>(hue)];
                spot = bestSpot(*shape, left, top, onColour);
            }
            stamp(out, *shape, spot.cx, spot.cy, onMask);
        }
    }
    return out;
}

}  // namespace artgen
