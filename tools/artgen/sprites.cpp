// Bulbs (picDenkyu), bolts (picInazuma), the strike icon (picNokori) and the
// window icon.
#include <cmath>
#include <vector>

#include "desktop_icon.h"
#include "pictures.h"

namespace artgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// ------------------------------------------------------------------ bulbs

// The outline of the glass: a round bulb narrowing into a neck at the socket.
void glassPath(cairo_t* cr) {
    cairo_new_path(cr);
    cairo_move_to(cr, 10.5, 25.5);
    cairo_curve_to(cr, 10.5, 21.5, 5, 19.5, 5, 13);
    cairo_curve_to(cr, 5, 7, 9.5, 3, 15, 3);
    cairo_curve_to(cr, 20.5, 3, 25, 7, 25, 13);
    cairo_curve_to(cr, 25, 19.5, 19.5, 21.5, 19.5, 25.5);
    cairo_close_path(cr);
}

// The cable: a dark rubber lead with a faint sheen, slightly curved.
void drawCable(cairo_t* cr) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_move_to(cr, 15, 33);
    cairo_curve_to(cr, 15, 37, 13.2, 39, 14, 42);
    cairo_line_to(cr, 15, 46);
    cairo_set_source_rgb(cr, 0.22, 0.22, 0.25);
    cairo_set_line_width(cr, 4.2);
    cairo_stroke_preserve(cr);
    cairo_set_source_rgba(cr, 0.62, 0.62, 0.7, 0.7);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
}

// The glow of a lit bulb and the glass.
void drawGlass(cairo_t* cr, bool lit) {
    if (lit) radialGlow(cr, 15, 13, 17, Col{255, 214, 60}, 0.75);

    // Glass.
    glassPath(cr);
    cairo_pattern_t* g = cairo_pattern_create_radial(12, 9, 1, 15, 13, 13);
    if (lit) {
        cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 1.0, 0.9);
        cairo_pattern_add_color_stop_rgb(g, 0.5, 1.0, 0.93, 0.5);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.95, 0.72, 0.18);
    } else {
        cairo_pattern_add_color_stop_rgb(g, 0, 0.42, 0.46, 0.52);
        cairo_pattern_add_color_stop_rgb(g, 0.55, 0.2, 0.22, 0.27);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.12, 0.13, 0.17);
    }
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    if (lit)
        cairo_set_source_rgba(cr, 1.0, 0.82, 0.35, 1.0);
    else
        cairo_set_source_rgba(cr, 0.6, 0.64, 0.72, 1.0);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
}

void drawFilament(cairo_t* cr, bool lit) {
    // Stem and filament.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 13, 25);
    cairo_line_to(cr, 12.5, 15);
    cairo_move_to(cr, 17, 25);
    cairo_line_to(cr, 17.5, 15);
    if (lit)
        cairo_set_source_rgba(cr, 0.85, 0.55, 0.2, 0.9);
    else
        cairo_set_source_rgba(cr, 0.5, 0.5, 0.55, 0.9);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    cairo_move_to(cr, 12.5, 15);
    for (int i = 1; i <= 6; ++i)
        cairo_line_to(cr, 12.5 + i * 5.0 / 6, i % 2 ? 12.8 : 14.8);
    if (lit) {
        radialGlow(cr, 15, 14, 6, Col{255, 255, 230}, 0.5);
        cairo_move_to(cr, 12.5, 15);
        for (int i = 1; i <= 6; ++i)
            cairo_line_to(cr, 12.5 + i * 5.0 / 6, i % 2 ? 12.8 : 14.8);
        cairo_set_source_rgb(cr, 0.95, 0.36, 0.0);
        cairo_set_line_width(cr, 1.7);
        cairo_stroke_preserve(cr);
        cairo_set_source_rgb(cr, 1.0, 0.62, 0.1);
        cairo_set_line_width(cr, 0.7);
        cairo_stroke(cr);
    } else {
        cairo_set_source_rgb(cr, 0.5, 0.38, 0.3);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
    }
}

// The reflection on the glass, the screw socket and the cap over the cable.
void drawSocket(cairo_t* cr, bool lit) {
    // Reflection on the glass.
    cairo_save(cr);
    cairo_translate(cr, 10.3, 8.8);
    cairo_rotate(cr, -0.7);
    cairo_scale(cr, 2.6, 1.3);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, lit ? 0.9 : 0.55);
    cairo_fill(cr);

    // Screw socket: brass rings.
    for (int i = 0; i < 4; ++i) {
        double y = 25 + i * 2;
        cairo_rectangle(cr, 10, y, 10, 2);
        cairo_pattern_t* m = cairo_pattern_create_linear(10, 0, 20, 0);
        cairo_pattern_add_color_stop_rgb(m, 0, 0.42, 0.34, 0.18);
        cairo_pattern_add_color_stop_rgb(m, 0.35, 0.95, 0.84, 0.55);
        cairo_pattern_add_color_stop_rgb(m, 1, 0.36, 0.28, 0.14);
        cairo_set_source(cr, m);
        cairo_fill(cr);
        cairo_pattern_destroy(m);
        cairo_rectangle(cr, 10, y + 1.5, 10, 0.5);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
        cairo_fill(cr);
    }
    // Insulated cap where the cable enters.
    cairo_move_to(cr, 11, 33);
    cairo_line_to(cr, 19, 33);
    cairo_line_to(cr, 17.5, 35.5);
    cairo_line_to(cr, 12.5, 35.5);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.16, 0.16, 0.18);
    cairo_fill(cr);
}

// One bulb drawn upright in a 30 x 45 box: glass at the top (away from the
// board), screw socket, and the cable running down to the board at y = 45.
void drawBulb(cairo_t* cr, bool lit) {
    drawCable(cr);
    drawGlass(cr, lit);
    drawFilament(cr, lit);
    drawSocket(cr, lit);
}

// ------------------------------------------------------------------ bolts

struct P2 {
    double x, y;
};

// A jagged bolt down a strip 30 wide and 270 long, in strip coordinates
// (u across 0..30, v along 0..270). It crosses every cell border at the
// middle of the strip, so any number of leading cells still ends cleanly.
struct Bolt {
    std::vector<P2> trunk;
    std::vector<std::vector<P2>> forks;
};

Bolt makeBolt(uint64_t seed) {
    Rng rng(seed);
    Bolt b;
    for (int cell = 0; cell < 9; ++cell) {
        double v0 = cell * 30.0;
        b.trunk.push_back({15, v0});
        int steps = 5 + rng.below(2);
        double side = rng.uniform() < 0.5 ? -1 : 1;
        for (int i = 1; i < steps; ++i) {
            double v = v0 + 30.0 * i / steps + rng.range(-1.5, 1.5);
            double u = 15 + side * rng.range(1.5, 7.5);
            if (rng.uniform() < 0.8) side = -side;
            b.trunk.push_back({u, v});
            // Now and then a short fork, kept inside its own cell.
            if (rng.uniform() < 0.3) {
                std::vector<P2> f{{u, v}};
                double du = side * -1 * rng.range(3, 6);
                double fu = u + du, fv = v + rng.range(3, 6);
                fu = std::min(27.0, std::max(3.0, fu));
                fv = std::min(v0 + 28.0, fv);
                f.push_back({fu, fv});
                double gu = std::min(27.0, std::max(3.0, fu + du * 0.6));
                double gv = std::min(v0 + 29.0, fv + rng.range(2, 4));
                f.push_back({gu, gv});
                b.forks.push_back(f);
            }
        }
    }
    b.trunk.push_back({15, 270});
    return b;
}

void pathOf(cairo_t* cr, const std::vector<P2>& p, bool horizontal) {
    cairo_new_path(cr);
    for (size_t i = 0; i < p.size(); ++i) {
        double x = horizontal ? p[i].y : p[i].x, y = horizontal ? p[i].x : p[i].y;
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
}

}  // namespace

Image makeDenkyu(int orientation) {
    bool vertical = orientation == 0;
    int w = vertical ? 60 : 90, h = vertical ? 90 : 60;
    Canvas cv(w, h);
    cairo_t* cr = cv.cr();
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    for (int lit = 0; lit < 2; ++lit)
        for (int col = 0; col < 2; ++col) {
            cairo_save(cr);
            if (vertical) {
                cairo_translate(cr, col * 30, lit * 45);
                // Column 0: top edge, glass up. Column 1: bottom edge, turned over.
                if (col == 1) {
                    cairo_translate(cr, 30, 45);
                    cairo_rotate(cr, kPi);
                }
            } else {
                cairo_translate(cr, col * 45, lit * 30);
                if (col == 0) {
                    // Right edge: cable from the board on the left, glass right.
                    cairo_translate(cr, 45, 0);
                    cairo_rotate(cr, kPi / 2);
                } else {
                    // Left edge: glass left, cable right.
                    cairo_translate(cr, 0, 30);
                    cairo_rotate(cr, -kPi / 2);
                }
            }
            cairo_rectangle(cr, 0, 0, 30, 45);
            cairo_clip(cr);
            drawBulb(cr, lit == 1);
            cairo_restore(cr);
        }
    return cv.toImage(Col{0, 0, 0});
}

Image makeInazuma(int orientation) {
    bool horizontal = orientation == 1;
    int w = horizontal ? 270 : 30, h = horizontal ? 30 : 270;
    Bolt b = makeBolt(horizontal ? 9002 : 9001);
    Canvas cv(w, h);
    cairo_t* cr = cv.cr();
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    struct Layer {
        Col c;
        double trunkW, forkW;
    };
    // Pink outer stroke, yellow body, pale-yellow hot core.
    const Layer layers[3] = {
        {{255, 92, 190}, 5.0, 2.8}, {{255, 224, 36}, 2.8, 1.2}, {{255, 252, 196}, 1.0, 0.0}};
    for (const Layer& l : layers) {
        setSource(cr, l.c);
        if (l.forkW > 0)
            for (const auto& f : b.forks) {
                pathOf(cr, f, horizontal);
                cairo_set_line_width(cr, l.forkW);
                cairo_stroke(cr);
            }
        pathOf(cr, b.trunk, horizontal);
        cairo_set_line_width(cr, l.trunkW);
        cairo_stroke(cr);
    }
    // Picture strip and mask strip side by side (vertical) or stacked.
    Image img(horizontal ? 270 : 60, horizontal ? 60 : 270);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Col c;
            double a;
            cv.rgba(x, y, c, a);
            bool in = a >= 0.5;
            uint32_t pic = in ? pack(c) : 0xFFFFFF;
            if (in && pic == 0xFFFFFF) pic = 0xFFFFF0;
            img.set(x, y, pic);
            int mx = horizontal ? x : x + 30, my = horizontal ? y + 30 : y;
            img.set(mx, my, in ? 0xFFFFFF : 0x000000);
        }
    return img;
}

Image makeNokori() {
    Canvas cv(45, 45);
    cairo_t* cr = cv.cr();
    cairo_pattern_t* bg = cairo_pattern_create_radial(22.5, 22.5, 2, 22.5, 22.5, 32);
    cairo_pattern_add_color_stop_rgb(bg, 0, 0.12, 0.1, 0.2);
    cairo_pattern_add_color_stop_rgb(bg, 1, 0.02, 0.02, 0.05);
    cairo_set_source(cr, bg);
    cairo_paint(cr);
    cairo_pattern_destroy(bg);
    radialGlow(cr, 22.5, 22.5, 23, Col{255, 190, 30}, 0.8);
    radialGlow(cr, 22.5, 22.5, 14, Col{255, 240, 150}, 0.5);
    // The flash: a bold zig-zag bolt.
    const double pts[][2] = {{27, 3}, {12, 24}, {20.5, 24}, {14, 42}, {34, 18}, {25, 18}, {32, 3}};
    cairo_new_path(cr);
    for (const auto& p : pts)
        cairo_line_to(cr, p[0], p[1]);
    cairo_close_path(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(14, 4, 30, 40);
    cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 1.0, 0.78);
    cairo_pattern_add_color_stop_rgb(g, 0.5, 1.0, 0.9, 0.2);
    cairo_pattern_add_color_stop_rgb(g, 1, 1.0, 0.62, 0.05);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgb(cr, 0.85, 0.42, 0.02);
    cairo_set_line_width(cr, 1.1);
    cairo_stroke(cr);
    // Bright edge along the left of each leg.
    cairo_move_to(cr, 26.5, 5);
    cairo_line_to(cr, 14.5, 22.5);
    cairo_move_to(cr, 19.5, 26);
    cairo_line_to(cr, 16.5, 36);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.75);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    return cv.toImage(Col{0, 0, 0});
}

Image makeIcon() {
    Canvas cv(29, 29);
    cairo_t* cr = cv.cr();
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    paintIconFace(cr);
    return cv.toImage(Col{0, 0, 0});
}

}  // namespace artgen
