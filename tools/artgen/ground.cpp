// The six ground tiles (picZimen). Every tile is a function of position that
// repeats every 30 pixels, so a board of them shows no seams.
#include <cmath>
#include <functional>

#include "pictures.h"

namespace artgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kTile = 30;

using Shader = std::function<Col(double x, double y)>;

// Distance from x to the nearest multiple of `period`.
double distToGrid(double x, double period) {
    // fmod keeps the sign of x, so negative input is shifted into [0, period): for x = -4 and
    // period 15, m goes from -4 to 11, and the result is min(11, 4) = 4.
    double m = std::fmod(x, period);
    if (m < 0) m += period;
    return std::min(m, period - m);
}

double smoothstep(double e0, double e1, double x) {
    double t = std::min(1.0, std::max(0.0, (x - e0) / (e1 - e0)));
    return t * t * (3 - 2 * t);
}

// Periodic pixel hash for flecks: a value in [0, 1) per whole pixel.
double fleck(int x, int y, uint32_t seed) {
    // The double modulo wraps negative coordinates as well: x = -1 gives (-1 + 30) % 30 = 29, so
    // flecks repeat every tile.
    x = ((x % kTile) + kTile) % kTile;
    y = ((y % kTile) + kTile) % kTile;
    // The seed and the wrapped pixel index, which runs 0 to 899, are combined into one Rng seed.
    Rng r(static_cast<uint64_t>(seed) * 1000003u + static_cast<uint64_t>(y * kTile + x));
    return r.uniform();
}

void shadeTile(Image& img, int oy, const Shader& f) {
    // Each pixel averages a 4 by 4 grid of samples at offsets 0.125, 0.375, 0.625 and 0.875, which
    // smooths the hard edges.
    const int ss = 4;
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            Col acc;
            for (int j = 0; j < ss; ++j)
                for (int i = 0; i < ss; ++i) {
                    Col c = f(x + (i + 0.5) / ss, y + (j + 0.5) / ss);
                    acc.r += c.r;
                    acc.g += c.g;
                    acc.b += c.b;
                }
            // Tile rows land at oy, so each tile is stacked below the one before it.
            img.setCol(x, oy + y, scale(acc, 1.0 / (ss * ss)));
        }
}

// 0: orange floor with a pale diamond lattice.
Col orangeFloor(double x, double y) {
    double n = periodicFbm(x, y, kTile, 2, 4, 11) - 0.5;
    Col c = scale(Col{184, 98, 36}, 1.0 + 0.18 * n);
    // Lines where x + y or x - y is a multiple of 15 form the diamonds. Dividing by the square
    // root of 2 turns a step in x + y into a perpendicular distance. Because 15 divides 30, the
    // pattern repeats within the tile.
    double d1 = distToGrid(x + y, 15) / std::sqrt(2.0);
    double d2 = distToGrid(x - y, 15) / std::sqrt(2.0);
    // A darker groove just below each line gives the lattice some depth.
    double s1 = distToGrid(x + y - 1.6, 15) / std::sqrt(2.0);
    double s2 = distToGrid(x - y + 1.6, 15) / std::sqrt(2.0);
    double shadow = std::max(1 - smoothstep(0.2, 0.9, s1), 1 - smoothstep(0.2, 0.9, s2));
    c = mix(c, scale(c, 0.72), shadow * 0.8);
    double line = std::max(1 - smoothstep(0.25, 0.85, d1), 1 - smoothstep(0.25, 0.85, d2));
    c = mix(c, Col{246, 214, 160}, line * 0.85);
    return c;
}

// 1: grey marble with soft clouds and dark veins.
Col marble(double x, double y) {
    double n = periodicFbm(x, y, kTile, 2, 4, 21);
    double warp = periodicFbm(x, y, kTile, 3, 3, 23);
    // Adding 30 to x or 15 to y adds whole turns of the sine, so the veins wrap. The value pow(1 -
    // |v|, 7) is close to 1 only near the zeros of v.
    double v = std::sin(2 * kPi * (x + 2 * y) / kTile + 7.0 * warp);
    double vein = std::pow(1 - std::fabs(v), 7);
    double v2 = std::sin(2 * kPi * (2 * x - y) / kTile + 5.0 * n);
    // The exponent of 18 makes the second set of veins thinner than the first.
    double vein2 = std::pow(1 - std::fabs(v2), 18);
    Col c = mix(Col{118, 118, 124}, Col{176, 176, 182}, n);
    c = mix(c, Col{56, 56, 64}, vein * 0.9);
    c = mix(c, Col{90, 90, 98}, vein2 * 0.55);
    // The exponent of 40 leaves only a thin bright edge along each main vein.
    c = mix(c, Col{214, 214, 220}, std::pow(1 - std::fabs(v), 40) * 0.3);
    return c;
}

// 2: black with a grey four-armed swirl.
Col swirl(double x, double y) {
    double n = periodicFbm(x, y, kTile, 3, 3, 31) - 0.5;
    Col c = scale(Col{18, 18, 21}, 1.0 + 0.6 * n);
    double dx = x - 15, dy = y - 15;
    double r = std::sqrt(dx * dx + dy * dy);
    double th = std::atan2(dy, dx);
    // Subtracting 0.42 r from the angle twists the four arms as they move outward from the centre
    // at (15, 15).
    double arm = std::cos(4 * th - r * 0.42);
    double body = smoothstep(0.45, 0.85, arm);
    // The arms fade in between r = 0.5 and 2.5 and out between 9.5 and 13.5, so the swirl stays
    // inside the tile and never crosses a seam.
    double fade = (1 - smoothstep(9.5, 13.5, r)) * smoothstep(0.5, 2.5, r);
    double hub = 1 - smoothstep(1.5, 3.2, r);
    double k = std::max(body * fade, hub);
    // Lit on the leading edge of each arm.
    double lit = smoothstep(0.2, 0.9, std::sin(4 * th - r * 0.42)) * 0.35;
    Col grey = mix(Col{118, 118, 126}, Col{184, 184, 192}, lit + 0.3 * hub);
    return mix(c, grey, k);
}

// 3: dark ground with a blue five-pointed star outline.
double segDist(double px, double py, double ax, double ay, double bx, double by) {
    double vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
    double t = std::min(1.0, std::max(0.0, (wx * vx + wy * vy) / (vx * vx + vy * vy)));
    double dx = px - (ax + t * vx), dy = py - (ay + t * vy);
    return std::sqrt(dx * dx + dy * dy);
}

Col starTile(double x, double y) {
    double n = periodicFbm(x, y, kTile, 3, 3, 41) - 0.5;
    Col c = scale(Col{22, 24, 38}, 1.0 + 0.5 * n);
    double pts[10][2];
    for (int i = 0; i < 10; ++i) {
        // The points alternate between an outer radius of 12.5 and an inner radius of 5.2,
        // stepping 36 degrees from the top, which gives five points.
        double a = -kPi / 2 + i * kPi / 5;
        double r = (i % 2 == 0) ? 12.5 : 5.2;
        pts[i][0] = 15 + r * std::cos(a);
        pts[i][1] = 15.8 + r * std::sin(a);
    }
    double d = 1e9;
    for (int i = 0; i < 10; ++i) {
        // j wraps from 9 back to 0, so the last edge closes the star.
        int j = (i + 1) % 10;
        d = std::min(d, segDist(x, y, pts[i][0], pts[i][1], pts[j][0], pts[j][1]));
    }
    // The glow is Gaussian: at d = 2.45 it is exp(-1) times 0.45, about 0.17.
    double glow = std::exp(-d * d / 6.0) * 0.45;
    double line = 1 - smoothstep(0.45, 1.05, d);
    c = mix(c, Col{40, 70, 170}, glow);
    c = mix(c, Col{96, 140, 255}, line);
    return c;
}

// 4: speckled dark green moss.
Col moss(double x, double y) {
    double n = periodicFbm(x, y, kTile, 3, 4, 51);
    Col c = mix(Col{14, 34, 14}, Col{44, 78, 32}, n);
    double s = fleck(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)), 53);
    // About the top 12 percent of pixel hashes become pale flecks and the bottom 12 percent dark
    // ones.
    if (s > 0.88)
        c = mix(c, Col{110, 150, 64}, 0.5);
    else if (s < 0.12)
        c = scale(c, 0.6);
    return c;
}

// 5: slate blue with a red lattice.
Col slate(double x, double y) {
    double n = periodicFbm(x, y, kTile, 2, 4, 61) - 0.5;
    // The layer term gives three bands per tile height, bent by noise.
    double layer = std::sin(2 * kPi * (y + 3 * n) * 3 / kTile) * 0.5 + 0.5;
    Col c = scale(Col{76, 94, 124}, 1.0 + 0.2 * n + 0.06 * layer);
    // Lines run at 7.5 and 22.5 on both axes, and their shadow sits 1.1 pixels further right and
    // down.
    double dx = distToGrid(x - 7.5, 15), dy = distToGrid(y - 7.5, 15);
    double sh = std::max(1 - smoothstep(0.6, 1.6, distToGrid(x - 8.6, 15)),
                         1 - smoothstep(0.6, 1.6, distToGrid(y - 8.6, 15)));
    c = mix(c, scale(c, 0.6), sh * 0.7);
    double line = std::max(1 - smoothstep(0.55, 1.15, dx), 1 - smoothstep(0.55, 1.15, dy));
    // Knots swell where both distances are small, at each line crossing.
    double knot = (1 - smoothstep(1.2, 2.2, std::sqrt(dx * dx + dy * dy)));
    Col red = mix(Col{168, 40, 36}, Col{212, 84, 70}, knot);
    return mix(c, red, std::max(line, knot));
}

}  // namespace

Image makeZimen() {
    Image img(kTile, kTile * 6);
    // The array order sets the placement: tile n fills rows 30n to 30n + 29 of the 30 by 180
    // image.
    const Shader shaders[6] = {orangeFloor, marble, swirl, starTile, moss, slate};
    for (int n = 0; n < 6; ++n)
        shadeTile(img, n * kTile, shaders[n]);
    return img;
}

}  // namespace artgen
