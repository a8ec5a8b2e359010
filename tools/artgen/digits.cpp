// Score digits and captions (picSuzi), written with a brush face.
#include <cmath>
#include <string>

#include "fonts.h"
#include "pictures.h"

namespace artgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Put `text` as a path centred in the box, its ink scaled to fit `maxW` by
// `maxH`. Returns the ink box actually used (x, y, w, h).
void fittedTextPath(cairo_t* cr, const std::string& text, double bx, double by, double bw,
                    double bh, double maxW, double maxH, double size, double ext[4]) {
    useFont(cr, Face::Brush, size);
    cairo_text_extents_t te;
    cairo_text_extents(cr, text.c_str(), &te);
    double k = std::min(maxW / te.width, maxH / te.height);
    useFont(cr, Face::Brush, size * k);
    cairo_text_extents(cr, text.c_str(), &te);
    double x = bx + (bw - te.width) / 2 - te.x_bearing;
    double y = by + (bh - te.height) / 2 - te.y_bearing;
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, text.c_str());
    ext[0] = x + te.x_bearing;
    ext[1] = y + te.y_bearing;
    ext[2] = te.width;
    ext[3] = te.height;
}

// A brush dash: a stroke that swells in the middle and tapers at both ends,
// following y = amp * sin over its length.
void brushDash(cairo_t* cr, double x0, double x1, double y, double amp, double waves,
               double thick) {
    const int n = 60;
    for (int i = 0; i <= n; ++i) {
        double t = static_cast<double>(i) / n;
        double x = x0 + (x1 - x0) * t;
        double yy = y + amp * std::sin(t * waves * 2 * kPi);
        double r = thick * (0.35 + 0.65 * std::sin(t * kPi)) * (1.0 - 0.25 * t);
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, yy, r, 0, 2 * kPi);
    }
    cairo_fill(cr);
}

// The brush face's 7 carries a hooked serif on its bar that, at 25 pixels, reads
// as a T. This one is painted as two brush strokes: a bar running right, then a
// long diagonal falling back to the left, with nothing left of the bar's start.
void sevenPath(cairo_t* cr, double ox, double ext[4]) {
    auto stroke = [&](double x0, double y0, double cx, double cy, double x1, double y1, double r0,
                      double r1) {
        const int n = 48;
        for (int i = 0; i <= n; ++i) {
            double t = static_cast<double>(i) / n, u = 1 - t;
            double x = u * u * x0 + 2 * u * t * cx + t * t * x1;
            double y = u * u * y0 + 2 * u * t * cy + t * t * y1;
            cairo_new_sub_path(cr);
            cairo_arc(cr, ox + x, y, r0 + (r1 - r0) * t, 0, 2 * kPi);
        }
    };
    cairo_new_path(cr);
    stroke(4.5, 7.8, 12, 6.2, 20.0, 5.6, 1.6, 2.0);
    stroke(20.0, 5.6, 15.5, 18, 11.0, 34.5, 2.0, 1.6);
    ext[0] = ox + 2.5;
    ext[1] = 3.1;
    ext[2] = 20;
    ext[3] = 33.5;
}

}  // namespace

Image makeSuzi() {
    Canvas cv(250, 70);
    cairo_t* cr = cv.cr();
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    for (int d = 0; d < 10; ++d) {
        std::string s(1, static_cast<char>('0' + d));
        double ext[4];
        if (d == 7)
            sevenPath(cr, 25 * d, ext);
        else
            fittedTextPath(cr, s, 25 * d, 0, 25, 40, 21, 33, 36, ext);
        cairo_path_t* path = cairo_copy_path(cr);
        // A dark red shadow behind, then the ink lit from above.
        cairo_save(cr);
        cairo_translate(cr, 1.0, 1.2);
        cairo_new_path(cr);
        cairo_append_path(cr, path);
        cairo_set_source_rgb(cr, 0.32, 0.02, 0.02);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke_preserve(cr);
        cairo_fill(cr);
        cairo_restore(cr);
        cairo_new_path(cr);
        cairo_append_path(cr, path);
        cairo_pattern_t* g = cairo_pattern_create_linear(0, ext[1], 0, ext[1] + ext[3]);
        cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.42, 0.3);
        cairo_pattern_add_color_stop_rgb(g, 0.35, 0.93, 0.12, 0.08);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.62, 0.02, 0.02);
        cairo_set_source(cr, g);
        // A light stroke round the glyph fattens the thin brush lines.
        cairo_set_line_width(cr, 1.1);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        cairo_path_destroy(path);
    }
    const Col pale{236, 230, 206};
    // "Score" between two wavy dashes.
    double ext[4];
    fittedTextPath(cr, "Score", 0, 40, 125, 30, 60, 22, 24, ext);
    setSource(cr, pale);
    cairo_fill(cr);
    setSource(cr, pale);
    brushDash(cr, 8, 27, 56, 2.2, 1.0, 1.5);
    brushDash(cr, 99, 118, 56, 2.2, 1.0, 1.5);
    // "Stage" between two short straight dashes.
    fittedTextPath(cr, "Stage", 125, 40, 125, 30, 60, 22, 24, ext);
    setSource(cr, pale);
    cairo_fill(cr);
    brushDash(cr, 125 + 16, 125 + 27, 56, 0, 0, 1.5);
    brushDash(cr, 125 + 98, 125 + 109, 56, 0, 0, 1.5);
    return cv.toImage(Col{0, 0, 0});
}

}  // namespace artgen
