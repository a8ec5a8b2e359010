// The two title pictures: the name in dripping brush ink on a dark blue brick
// wall lit from the upper right, and the same scene lit by a lightning flash.
#include <cmath>
#include <vector>

#include "fonts.h"
#include "pictures.h"

namespace artgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kW = 640, kH = 480;

// Plain (non-repeating) value noise over the picture.
double noise(double x, double y, double cell, uint32_t seed) {
    return periodicNoise(x, y, 4096, static_cast<int>(4096 / cell), seed);
}

double fbm(double x, double y, double cell, int oct, uint32_t seed) {
    double s = 0, a = 1, n = 0;
    for (int i = 0; i < oct; ++i) {
        s += a * noise(x, y, cell, seed + 97u * i);
        n += a;
        a *= 0.5;
        cell *= 0.5;
    }
    return s / n;
}

// Light falling from the upper right, fading towards the lower left.
double wallLight(double x, double y) {
    double dx = (kW + 60 - x) / kW, dy = (y + 40) / kH;
    double d = std::sqrt(dx * dx * 0.8 + dy * dy);
    return 1.15 * std::exp(-d * d * 0.8) + 0.42;
}

Image brickWall() {
    const int bw = 64, bh = 30, mortar = 4;
    Image img(kW, kH);
    Rng rng(2024);
    // Per-brick tint, chosen row by row so the pattern is fixed.
    const int rows = kH / bh + 2, cols = kW / bw + 2;
    std::vector<double> tint(rows * cols), hueShift(rows * cols);
    for (int i = 0; i < rows * cols; ++i) {
        tint[i] = rng.range(0.78, 1.18);
        hueShift[i] = rng.range(-0.08, 0.08);
    }
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            int row = y / bh;
            int off = (row % 2) ? bw / 2 : 0;
            int bx = (x + off) / bw, lx = (x + off) % bw, ly = y % bh;
            double light = wallLight(x, y);
            double grain = fbm(x, y, 24, 4, 7) - 0.5;
            double fine = noise(x, y, 2.5, 9) - 0.5;
            Col c;
            bool inMortar = lx < mortar || ly < mortar;
            if (inMortar) {
                c = scale(Col{26, 30, 44}, 0.8 + 0.6 * grain + 0.3 * fine);
                // Mortar is set back: darker still just under the brick above
                // and left of the brick to its right (light comes from there).
                if (ly < mortar && ly >= 1 && lx >= mortar) c = scale(c, 0.75);
            } else {
                int idx = (row % rows) * cols + (bx % cols);
                Col base = Col{40 + 60 * hueShift[idx], 58, 112 - 60 * hueShift[idx]};
                double pits = noise(x, y, 3.0, 13) > 0.8 ? 0.78 : 1.0;
                c = scale(base, tint[idx] * (1 + 0.35 * grain + 0.16 * fine) * pits);
                // Worn bevel: top and right faces catch the light.
                int fx = lx - mortar, fy = ly - mortar;
                int fw = bw - mortar, fh = bh - mortar;
                if (fy < 2) c = mix(c, Col{120, 150, 210}, fy == 0 ? 0.35 : 0.18);
                if (fw - 1 - fx < 2) c = mix(c, Col{120, 150, 210}, fw - 1 - fx == 0 ? 0.3 : 0.15);
                if (fh - 1 - fy < 2) c = scale(c, fh - 1 - fy == 0 ? 0.55 : 0.72);
                if (fx < 2) c = scale(c, fx == 0 ? 0.6 : 0.78);
            }
            img.setCol(x, y, scale(c, light));
        }
    return img;
}

// An ink splat: an irregular blob with spikes and thrown droplets.
void splat(cairo_t* cr, double cx, double cy, double r, uint64_t seed) {
    Rng rng(seed);
    const int n = 90;
    double ph[4];
    for (double& p : ph)
        p = rng.range(0, 2 * kPi);
    cairo_new_path(cr);
    for (int i = 0; i <= n; ++i) {
        double a = 2 * kPi * i / n;
        double k = 1 + 0.13 * std::sin(3 * a + ph[0]) + 0.09 * std::sin(5 * a + ph[1]) +
                   0.06 * std::sin(9 * a + ph[2]) + 0.04 * std::sin(13 * a + ph[3]);
        cairo_line_to(cr, cx + r * k * std::cos(a), cy + r * k * std::sin(a));
    }
    cairo_close_path(cr);
    cairo_fill(cr);
    int spikes = 14;
    for (int i = 0; i < spikes; ++i) {
        double a = 2 * kPi * (i + rng.range(-0.3, 0.3)) / spikes;
        double l = r * rng.range(1.25, 2.3);
        double w = rng.range(0.1, 0.22);
        double tipx = cx + l * std::cos(a), tipy = cy + l * std::sin(a);
        cairo_move_to(cr, cx + r * 0.7 * std::cos(a - w), cy + r * 0.7 * std::sin(a - w));
        cairo_line_to(cr, tipx, tipy);
        cairo_line_to(cr, cx + r * 0.7 * std::cos(a + w), cy + r * 0.7 * std::sin(a + w));
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_arc(cr, tipx + 3 * std::cos(a), tipy + 3 * std::sin(a), rng.range(1.5, 3.5), 0,
                  2 * kPi);
        cairo_fill(cr);
    }
    for (int i = 0; i < 22; ++i) {
        double a = rng.range(0, 2 * kPi);
        double d = r * rng.range(1.3, 3.2);
        cairo_arc(cr, cx + d * std::cos(a), cy + d * std::sin(a),
                  rng.range(0.8, 3.6) * (1.6 - d / (3.2 * r)), 0, 2 * kPi);
        cairo_fill(cr);
    }
}

// The name, set large in the brush face across the middle: one character
// at a time, each scaled to fill its own box and set a little crooked, then
// fattened so the strokes read as a loaded brush. Returns the first
// character's centre.
double paintName(cairo_t* cr) {
    const char* chars[4] = {"コ", "ル", "バ", "ネ"};
    const double tilt[4] = {-0.05, 0.03, -0.02, 0.05};
    const double lift[4] = {4, -6, 2, -3};
    double firstLeft = 0;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 4; ++i) {
        const double cxs = 98 + i * 148.0, cys = 238 + lift[i];
        useFont(cr, Face::Brush, 100);
        cairo_text_extents_t te;
        cairo_text_extents(cr, chars[i], &te);
        double k = std::min(118.0 / te.width, 150.0 / te.height);
        useFont(cr, Face::Brush, 100 * k);
        cairo_text_extents(cr, chars[i], &te);
        cairo_save(cr);
        cairo_translate(cr, cxs, cys);
        cairo_rotate(cr, tilt[i]);
        cairo_move_to(cr, -te.width / 2 - te.x_bearing, -te.height / 2 - te.y_bearing);
        cairo_text_path(cr, chars[i]);
        cairo_restore(cr);
        cairo_set_line_width(cr, 9);
        cairo_stroke_preserve(cr);
        cairo_fill(cr);
        if (i == 0) firstLeft = cxs;
    }
    return firstLeft;
}

// Ink running down: drips start at the lower edges of thick strokes.
void paintDrips(cairo_t* cr, const Canvas& ink) {
    Rng rng(31337);
    std::vector<std::pair<int, int>> starts;
    for (int x = 30; x < kW - 30; ++x)
        for (int y = 60; y < kH - 60; ++y) {
            if (ink.alpha(x, y) >= 0.5 && ink.alpha(x, y + 1) < 0.5 && ink.alpha(x, y - 5) > 0.9 &&
                ink.alpha(x - 2, y) > 0.4 && ink.alpha(x + 2, y) > 0.4)
                starts.push_back({x, y});
        }
    int lastX = -100;
    for (auto [x, y] : starts) {
        if (x - lastX < 11 || rng.uniform() > 0.3) continue;
        lastX = x;
        double len = rng.range(10, 85) * (rng.uniform() < 0.3 ? 0.35 : 1.0);
        double w = rng.range(2.6, 6.5);
        double y0 = y - 3, y1 = y + len;
        double sway = rng.range(-1.5, 1.5);
        cairo_move_to(cr, x - w / 2 - 1.5, y0);
        cairo_curve_to(cr, x - w / 2, y0 + 4, x - w * 0.35 + sway, y1 - len * 0.4,
                       x - w * 0.3 + sway, y1);
        cairo_line_to(cr, x + w * 0.3 + sway, y1);
        cairo_curve_to(cr, x + w * 0.35 + sway, y1 - len * 0.4, x + w / 2, y0 + 4, x + w / 2 + 1.5,
                       y0);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_arc(cr, x + sway, y1 + w * 0.2, w * 0.55, 0, 2 * kPi);
        cairo_fill(cr);
    }
}

// Both pictures from the wall and the ink: shadow, ink, and a wet sheen on the
// ink. The flash pales the wall but not the ink, which stays dark against it,
// as ink does.
void composeTitles(const Image& wall, const Canvas& ink, Image& base, Image& flash) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            double a = ink.alpha(x, y);
            // Shadow cast down and to the left.
            int sx = x + 4, sy = y - 5;
            double sa = (sx < kW && sy >= 0) ? ink.alpha(sx, sy) : 0;
            Col bare = mix(wall.col(x, y), scale(wall.col(x, y), 0.35), sa * 0.8);
            // Edge light: ink whose upper-right neighbour is bare wall.
            int ex = std::min(kW - 1, x + 2), ey = std::max(0, y - 2);
            double edge = a * (1 - ink.alpha(ex, ey));
            double grain = noise(x, y, 5, 77) - 0.5;
            Col inkCol = scale(Col{14, 12, 22}, 1 + 0.5 * grain);
            Col sheen = scale(Col{110, 140, 200}, wallLight(x, y) * 0.7);
            Col c = mix(bare, inkCol, a);
            c = mix(c, sheen, edge * 0.75);
            base.setCol(x, y, c);

            double l = (0.3 * bare.r + 0.59 * bare.g + 0.11 * bare.b) / 255.0;
            double t = std::min(1.0, std::pow(l * 2.0, 0.75));
            Col pale = t < 0.5 ? mix(Col{22, 70, 90}, Col{128, 214, 228}, t * 2)
                               : mix(Col{128, 214, 228}, Col{236, 255, 255}, t * 2 - 1);
            Col flashInk = scale(Col{10, 30, 46}, 1 + 0.5 * grain);
            Col f = mix(pale, flashInk, a);
            f = mix(f, Col{150, 224, 236}, edge * 0.5);
            flash.setCol(x, y, f);
        }
}

}  // namespace

void makeTitles(Image& dark, Image& lit) {
    Image wall = brickWall();
    Canvas ink(kW, kH);
    cairo_t* cr = ink.cr();
    const double firstLeft = paintName(cr);
    paintDrips(cr, ink);
    // Two splats: above the first character, and below right of the centre.
    splat(cr, firstLeft + 6, 112, 21, 501);
    splat(cr, 438, 392, 25, 502);
    Image base = wall;
    Image flash(kW, kH);
    composeTitles(wall, ink, base, flash);
    dark = quantize(base, 256, true);
    lit = quantize(flash, 256, true);
}

}  // namespace artgen
