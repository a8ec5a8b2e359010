// Checks the pictures built into the game: that each one is the committed PNG
// at its designed size, the exact black-and-white masks of the bursts and the
// bolts, that masked sprites leave the ground alone around them, and that the
// cells a player must tell apart really differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assets/Pictures.h"
#include "core/Tiles.h"
#include "forms/Picture.h"
#include "forms/Png.h"

#ifndef KORVANE_SOURCE_DIR
#error "KORVANE_SOURCE_DIR must name the repository root"
#endif

namespace {

using korvane::assets::Pic;
using korvane::assets::picture;
using korvane::forms::BitBlt;
using korvane::forms::Picture;
using korvane::forms::Rop;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

struct Sheet {
    Pic id;
    const char* file;
    int width, height;
    bool palette;  // at most 256 distinct colours
};

const Sheet kSheets[] = {
    {Pic::Title0, "picTitle0.png", 640, 480, true},
    {Pic::Title1, "picTitle1.png", 640, 480, true},
    {Pic::Isi, "picIsi.png", 300, 150, false},
    {Pic::Bakuhatu, "picBakuhatu.png", 660, 300, true},
    {Pic::Zimen, "picZimen.png", 30, 180, false},
    {Pic::Denkyu0, "picDenkyu0.png", 60, 90, false},
    {Pic::Denkyu1, "picDenkyu1.png", 90, 60, false},
    {Pic::Inazuma0, "picInazuma0.png", 60, 270, false},
    {Pic::Inazuma1, "picInazuma1.png", 270, 60, false},
    {Pic::Suzi, "picSuzi.png", 250, 70, false},
    {Pic::Nokori, "picNokori.png", 45, 45, false},
    {Pic::Icon, "icon.png", 29, 29, false},
    {Pic::IsiSymbols, "picIsiSymbols.png", 300, 150, false},
    {Pic::BakuhatuSymbols, "picBakuhatuSymbols.png", 660, 300, true},
    {Pic::WindowIcon, "icon64.png", 64, 64, false},
};

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A copy of one rectangle of a sheet.
Picture cell(const Picture& sheet, int x, int y, int w, int h) {
    Picture out(w, h);
    BitBlt(out, 0, 0, w, h, sheet, x, y, Rop::SrcCopy);
    return out;
}

// A w by h area covered with ground tile n, as the board paints empty cells.
Picture groundArea(int n, int w, int h) {
    Picture out(w, h);
    for (int y = 0; y < h; y += 30)
        for (int x = 0; x < w; x += 30)
            BitBlt(out, x, y, 30, 30, picture(Pic::Zimen), 0, 30 * n, Rop::SrcCopy);
    return out;
}

// Draws a masked sprite over a copy of `ground` and checks every pixel: the
// ground where the mask is black, the sprite's own colour where it is white.
void expectMaskedSprite(const Picture& ground, const Picture& sheet, int mx, int my, int px, int py,
                        int w, int h, const std::string& what) {
    Picture dst = ground;
    BitBlt(dst, 0, 0, w, h, sheet, mx, my, Rop::SrcPaint);
    BitBlt(dst, 0, 0, w, h, sheet, px, py, Rop::SrcAnd);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool in = sheet.pixel(mx + x, my + y) == kWhite;
            uint32_t want = in ? sheet.pixel(px + x, py + y) : ground.pixel(x, y);
            if (dst.pixel(x, y) != want && wrong++ == 0)
                ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << std::hex
                              << dst.pixel(x, y) << ", expected " << want;
        }
    EXPECT_EQ(wrong, 0) << what;
}

// CIE L* (D65) of one sRGB pixel: 0 black, 100 white. What a viewer without
// colour, or a washed-out screen, still tells apart.
double lightness(uint32_t p) {
    auto linear = [](uint32_t v) {
        double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    double y = 0.2126 * linear(p >> 16 & 0xFF) + 0.7152 * linear(p >> 8 & 0xFF) +
               0.0722 * linear(p & 0xFF);
    double f = y > 216.0 / 24389.0 ? std::cbrt(y) : (24389.0 / 27.0 * y + 16.0) / 116.0;
    return 116.0 * f - 16.0;
}

// Mean L* of the pixels of a 30 by 30 cell at (ox, oy) that `keep(x, y)` picks.
template <class Keep>
double meanLightness(const Picture& sheet, int ox, int oy, Keep keep) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            if (keep(x, y)) {
                sum += lightness(sheet.pixel(ox + x, oy + y));
                ++n;
            }
    return n ? sum / n : 0;
}

// The one-pixel ring `r` steps in from the edge of a 30 by 30 cell.
auto ring(int r) {
    return [r](int x, int y) { return std::min(std::min(x, y), std::min(29 - x, 29 - y)) == r; };
}

TEST(Artwork, EmbeddedPicturesAreTheCommittedFilesAtTheirSizes) {
    for (const Sheet& s : kSheets) {
        SCOPED_TRACE(s.file);
        std::vector<uint8_t> bytes =
            readFile(std::string(KORVANE_SOURCE_DIR) + "/assets/" + s.file);
        ASSERT_GT(bytes.size(), 33u);
        // IHDR: 8-bit depth, colour type 2 (RGB, no alpha, no palette).
        EXPECT_EQ(bytes[24], 8);
        EXPECT_EQ(bytes[25], 2);
        auto decoded = korvane::forms::decodePng(bytes);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->width(), s.width);
        EXPECT_EQ(decoded->height(), s.height);
        const Picture& p = picture(s.id);
        EXPECT_EQ(p.width(), s.width);
        EXPECT_EQ(p.height(), s.height);
        // A picture that failed to decode would be plain black at its size.
        EXPECT_TRUE(p == *decoded);
        std::set<uint32_t> colours(p.data().begin(), p.data().end());
        EXPECT_GT(colours.size(), 2u);
        if (s.palette) {
            EXPECT_LE(colours.size(), 256u);
        }
    }
}

TEST(Artwork, BurstMasksAreExactAndPicturesWhiteOutsideThem) {
    // The symbol set keeps every rule of the plain one.
    for (bool symbols : {false, true}) {
        SCOPED_TRACE(symbols ? "symbol set" : "plain set");
        const Picture& b = picture(Pic::Bakuhatu, symbols);
        for (int row = 0; row < 5; ++row) {
            int covered = 0;
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 60; ++x) {
                    uint32_t m = b.pixel(x, 60 * row + y);
                    ASSERT_TRUE(m == kWhite || m == kBlack)
                        << "mask row " << row << " at (" << x << ", " << y << ")";
                    if (m == kBlack) {
                        for (const korvane::tiles::Kind& k : korvane::tiles::kKinds)
                            ASSERT_EQ(b.pixel(60 * k.burstCell + x, 60 * row + y), kWhite)
                                << "kind " << k.code << " row " << row << " at (" << x << ", " << y
                                << ")";
                    } else {
                        ++covered;
                    }
                }
            EXPECT_GT(covered, 40) << "mask row " << row << " is nearly empty";
        }
    }
}

TEST(Artwork, BurstGoesFromCompactOverTheCellToScatteredOverTheFrame) {
    const Picture& b = picture(Pic::Bakuhatu);
    auto bounds = [&](int row, int& x0, int& y0, int& x1, int& y1) {
        x0 = y0 = 60;
        x1 = y1 = -1;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                if (b.pixel(x, 60 * row + y) == kWhite) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
    };
    int x0, y0, x1, y1;
    // The first frame shown sits over the block's own cell: x 15..44, y 10..39.
    bounds(4, x0, y0, x1, y1);
    EXPECT_GE(x0, 12);
    EXPECT_GE(y0, 7);
    EXPECT_LE(x1, 47);
    EXPECT_LE(y1, 42);
    // The last one reaches out over most of the 60 by 60 frame.
    bounds(0, x0, y0, x1, y1);
    EXPECT_GE(x1 - x0, 48);
    EXPECT_GE(y1 - y0, 48);
}

TEST(Artwork, BoltMasksAreExactAndTheBoltRunsUnbroken) {
    struct Strip {
        Pic id;
        bool horizontal;
    };
    for (Strip s : {Strip{Pic::Inazuma0, false}, Strip{Pic::Inazuma1, true}}) {
        SCOPED_TRACE(s.horizontal ? "horizontal" : "vertical");
        const Picture& p = picture(s.id);
        // (along, across) to picture and mask pixels.
        auto pic = [&](int a, int c) { return s.horizontal ? p.pixel(a, c) : p.pixel(c, a); };
        auto mask = [&](int a, int c) {
            return s.horizontal ? p.pixel(a, c + 30) : p.pixel(c + 30, a);
        };
        for (int a = 0; a < 270; ++a) {
            bool any = false;
            for (int c = 0; c < 30; ++c) {
                uint32_t m = mask(a, c);
                ASSERT_TRUE(m == kWhite || m == kBlack) << "mask at " << a << ", " << c;
                if (m == kBlack)
                    ASSERT_EQ(pic(a, c), kWhite) << "picture at " << a << ", " << c;
                else
                    ASSERT_NE(pic(a, c), kWhite) << "picture at " << a << ", " << c;
                any = any || m == kWhite;
            }
            // Every line across the strip meets the bolt, so no prefix ends in a gap.
            EXPECT_TRUE(any) << "bolt broken at " << a;
        }
        // At each cell border the bolt passes near the middle of the strip, so
        // a bolt cut after any cell, or turned by an elbow, joins up.
        for (int n = 0; n <= 9; ++n) {
            int a = std::min(30 * n, 269);
            bool middle = false;
            for (int c = 11; c <= 18; ++c)
                middle = middle || mask(a, c) == kWhite;
            EXPECT_TRUE(middle) << "cell border " << n;
        }
    }
}

TEST(Artwork, MaskedSpritesKeepTheGroundAroundThemAndTheirOwnColours) {
    // The symbol set keeps every rule of the plain one.
    for (bool symbols : {false, true}) {
        SCOPED_TRACE(symbols ? "symbol set" : "plain set");
        const Picture& b = picture(Pic::Bakuhatu, symbols);
        const Picture& v = picture(Pic::Inazuma0);
        const Picture& h = picture(Pic::Inazuma1);
        for (int g = 0; g < 6; ++g) {
            Picture ground60 = groundArea(g, 60, 60);
            for (int row = 0; row < 5; ++row)
                for (const korvane::tiles::Kind& k : korvane::tiles::kKinds)
                    expectMaskedSprite(ground60, b, 0, 60 * row, 60 * k.burstCell, 60 * row, 60, 60,
                                       "burst kind " + std::to_string(k.code) + " row " +
                                           std::to_string(row) + " on ground " + std::to_string(g));
            // Full-length bolts and a bolt only four cells long.
            for (int cells : {9, 4}) {
                std::string what =
                    std::to_string(cells) + "-cell bolt on ground " + std::to_string(g);
                expectMaskedSprite(groundArea(g, 30, 30 * cells), v, 30, 0, 0, 0, 30, 30 * cells,
                                   "vertical " + what);
                expectMaskedSprite(groundArea(g, 30 * cells, 30), h, 0, 30, 0, 0, 30 * cells, 30,
                                   "horizontal " + what);
            }
        }
    }
}

// Green, red and blue blocks and orbs differ in lightness, not only in hue, and
// the appearing frames keep the same order.
TEST(Artwork, ColoursDifferInLightness) {
    const Picture& isi = picture(Pic::Isi);
    auto whole = [](int, int) { return true; };
    // The ball of an orb, inside its shadow and away from the stone.
    auto ball = [](int x, int y) {
        double dx = x + 0.5 - 15, dy = y + 0.5 - 15;
        return dx * dx + dy * dy <= 81;
    };
    const char* names[3] = {"red", "green", "blue"};
    for (bool orbs : {false, true}) {
        SCOPED_TRACE(orbs ? "orbs" : "blocks");
        // The sheet column of the block or the orb of each colour.
        auto column = [orbs](int h) {
            return 30 * korvane::tiles::kind(orbs ? korvane::tiles::orbOf(h)
                                                  : korvane::tiles::blockOf(h))
                            .blockCell;
        };
        double l[3];
        for (int h = 0; h < 3; ++h)
            l[h] = orbs ? meanLightness(isi, column(h), 0, ball)
                        : meanLightness(isi, column(h), 0, whole);
        std::ostringstream figures;
        for (int h = 0; h < 3; ++h)
            figures << names[h] << " L* " << l[h] << "  ";
        SCOPED_TRACE(figures.str());
        std::cout << (orbs ? "orbs:   " : "blocks: ") << figures.str() << "\n";
        EXPECT_GE(l[1] - l[0], 15) << "green over red";
        EXPECT_GE(l[0] - l[2], 15) << "red over blue";
        for (int row = 1; row <= 4; ++row) {
            double a[3];
            for (int h = 0; h < 3; ++h)
                a[h] = meanLightness(isi, column(h), 30 * row, whole);
            EXPECT_GT(a[1], a[0]) << "appearing row " << row << ": green over red";
            EXPECT_GT(a[0], a[2]) << "appearing row " << row << ": red over blue";
        }
    }
}

// Every settled tile stands out from every ground: one of its three outer rings
// differs from the ground's outer ring by at least 15 in L*.
TEST(Artwork, EverySettledTileStandsOutOnEveryGround) {
    // The symbol set keeps every rule of the plain one.
    for (bool symbols : {false, true}) {
        SCOPED_TRACE(symbols ? "symbol set" : "plain set");
        const Picture& isi = picture(Pic::Isi, symbols);
        const Picture& zimen = picture(Pic::Zimen);
        std::ostringstream table;
        table << "kind  ground 0..5 (largest ring difference in L*)\n";
        double lowest = 1e9;
        int under = 0;
        for (const korvane::tiles::Kind& kind : korvane::tiles::kKinds) {
            const int k = kind.code;
            table << (k < 10 ? " " : "") << k << "   ";
            for (int g = 0; g < 6; ++g) {
                double ground = meanLightness(zimen, 0, 30 * g, ring(0));
                double best = 0;
                for (int r = 0; r < 3; ++r)
                    best = std::max(
                        best,
                        std::fabs(meanLightness(isi, 30 * kind.blockCell, 0, ring(r)) - ground));
                table << " " << static_cast<int>(std::lround(best));
                lowest = std::min(lowest, best);
                if (best < 15) ++under;
            }
            table << "\n";
        }
        EXPECT_EQ(under, 0) << table.str();
        EXPECT_GE(lowest, 15) << table.str();
        std::cout << table.str() << "lowest " << lowest << "\n";
    }
}

TEST(Artwork, CellsThatMustBeToldApartDiffer) {
    // The symbol set keeps every rule of the plain one.
    for (bool symbols : {false, true}) {
        SCOPED_TRACE(symbols ? "symbol set" : "plain set");
        const Picture& isi = picture(Pic::Isi, symbols);
        std::vector<Picture> blocks;
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < korvane::tiles::kCount; ++col)
                blocks.push_back(cell(isi, 30 * col, 30 * row, 30, 30));
        for (size_t i = 0; i < blocks.size(); ++i)
            for (size_t j = i + 1; j < blocks.size(); ++j)
                EXPECT_FALSE(blocks[i] == blocks[j])
                    << "picIsi cells " << i << " and " << j << " (column, row = index % 10, / 10)";

        // Dark and lit bulb of each edge.
        const Picture& d0 = picture(Pic::Denkyu0);
        const Picture& d1 = picture(Pic::Denkyu1);
        EXPECT_FALSE(cell(d0, 0, 0, 30, 45) == cell(d0, 0, 45, 30, 45)) << "top bulb";
        EXPECT_FALSE(cell(d0, 30, 0, 30, 45) == cell(d0, 30, 45, 30, 45)) << "bottom bulb";
        EXPECT_FALSE(cell(d1, 0, 0, 45, 30) == cell(d1, 0, 30, 45, 30)) << "right bulb";
        EXPECT_FALSE(cell(d1, 45, 0, 45, 30) == cell(d1, 45, 30, 45, 30)) << "left bulb";

        const Picture& suzi = picture(Pic::Suzi);
        for (int a = 0; a < 10; ++a)
            for (int c = a + 1; c < 10; ++c)
                EXPECT_FALSE(cell(suzi, 25 * a, 0, 25, 40) == cell(suzi, 25 * c, 0, 25, 40))
                    << "digits " << a << " and " << c;
    }
}

}  // namespace
