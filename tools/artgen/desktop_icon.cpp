// The desktop icons: the window icon's face, drawn afresh at each size for the
// desktop's icon theme, as PNG files with a transparent corner and as SVG.
//
// The face is the one of icon.png, painted in its 29 by 29 design space and
// scaled as vectors, so the large icons are sharp and the small ones keep the
// same shapes. The ground is a dark tile with rounded corners, which sits well
// on light and dark menus alike.
#include "desktop_icon.h"

#include <cairo-svg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "raster.h"

namespace artgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDesign = 29.0;  // the face's own design space

struct Pt {
    double x, y;
};

void roundedSquare(cairo_t* cr, double size, double radius) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, size - radius, radius, radius, -kPi / 2, 0);
    cairo_arc(cr, size - radius, size - radius, radius, 0, kPi / 2);
    cairo_arc(cr, radius, size - radius, radius, kPi / 2, kPi);
    cairo_arc(cr, radius, radius, radius, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

void ellipse(cairo_t* cr, double x, double y, double rx, double ry, double rot) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, rot);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
}

// A warped head: a wobbling oval, pulled long at the jaw, sheared and tilted
// as if seen through a shock, with crooked eyes and a gaping mouth.
void paintHead(cairo_t* cr, double cx, double cy) {
    cairo_new_path(cr);
    for (int i = 0; i <= 72; ++i) {
        const double a = 2 * kPi * i / 72;
        const double r = 8.4 + 0.9 * std::sin(3 * a + 0.6) + 0.6 * std::sin(5 * a);
        const double sy = std::sin(a) > 0 ? 1.22 : 1.0;
        const double x = cx + r * 0.86 * std::cos(a) + 0.9 * std::sin(2 * a);
        const double y = cy + r * sy * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    cairo_pattern_t* skin = cairo_pattern_create_radial(cx - 3, cy - 4, 1, cx, cy, 13);
    cairo_pattern_add_color_stop_rgb(skin, 0, 0.92, 0.95, 0.96);
    cairo_pattern_add_color_stop_rgb(skin, 0.6, 0.62, 0.7, 0.76);
    cairo_pattern_add_color_stop_rgb(skin, 1, 0.3, 0.36, 0.46);
    cairo_set_source(cr, skin);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(skin);
    cairo_set_source_rgb(cr, 0.35, 0.9, 1.0);
    cairo_set_line_width(cr, 0.9);
    cairo_stroke(cr);
}

// Eyes of different sizes, set crooked, with a cyan glint; the mouth; frown lines.
void paintFeatures(cairo_t* cr) {
    cairo_set_source_rgb(cr, 0.05, 0.05, 0.1);
    ellipse(cr, 10.8, 12.6, 2.6, 3.3, 0.35);
    cairo_fill(cr);
    ellipse(cr, 18.6, 11.8, 2.0, 2.5, -0.3);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.5, 1.0, 1.0);
    ellipse(cr, 11.2, 13.2, 0.9, 0.9, 0);
    cairo_fill(cr);
    ellipse(cr, 18.3, 12.2, 0.7, 0.7, 0);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.08, 0.02, 0.06);
    ellipse(cr, 15.6, 20.8, 2.2, 3.6, 0.28);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0.2, 0.25, 0.35, 0.8);
    cairo_set_line_width(cr, 0.8);
    cairo_move_to(cr, 8.5, 8.8);
    cairo_line_to(cr, 12.5, 9.6);
    cairo_move_to(cr, 16.8, 9.2);
    cairo_line_to(cr, 20.5, 7.8);
    cairo_stroke(cr);
}

// Sparks round the head: thin jagged arcs with a faint glow.
void paintSparks(cairo_t* cr, double cx, double cy) {
    Rng rng(29);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 8; ++i) {
        const double a = 2 * kPi * (i + rng.range(0.0, 0.5)) / 8;
        const double r0 = 10.2 + (std::sin(a) > 0 ? 1.6 : 0.0);
        std::vector<Pt> p;
        for (int j = 0; j < 4; ++j) {
            const double r = std::min(r0 + j * 1.3, 14.0);
            const double aa = a + (j % 2 ? 0.2 : -0.12);
            p.push_back({cx + r * std::cos(aa), cy + r * std::sin(aa)});
        }
        const auto spark = [&] {
            cairo_new_path(cr);
            cairo_move_to(cr, p[0].x, p[0].y);
            for (size_t k = 1; k < p.size(); ++k)
                cairo_line_to(cr, p[k].x, p[k].y);
        };
        spark();
        cairo_set_source_rgba(cr, 0.1, 0.7, 1.0, 0.4);
        cairo_set_line_width(cr, 1.8);
        cairo_stroke(cr);
        spark();
        cairo_set_source_rgb(cr, 0.55, 0.98, 1.0);
        cairo_set_line_width(cr, 0.75);
        cairo_stroke(cr);
    }
}

// The whole icon on a size by size surface: the rounded tile, then the face
// scaled to fill it.
void paintIcon(cairo_t* cr, double size) {
    roundedSquare(cr, size, size * 0.16);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_fill_preserve(cr);
    cairo_clip(cr);
    cairo_scale(cr, size / kDesign, size / kDesign);
    paintIconFace(cr);
}

bool writePngIcon(const std::string& path, int size) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(s);
    paintIcon(cr, size);
    cairo_destroy(cr);
    const cairo_status_t st = cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
    return st == CAIRO_STATUS_SUCCESS;
}

bool writeSvgIcon(const std::string& path) {
    constexpr double kSize = 512;
    cairo_surface_t* s = cairo_svg_surface_create(path.c_str(), kSize, kSize);
    cairo_svg_surface_restrict_to_version(s, CAIRO_SVG_VERSION_1_1);
    cairo_t* cr = cairo_create(s);
    paintIcon(cr, kSize);
    cairo_destroy(cr);
    cairo_surface_finish(s);
    const cairo_status_t st = cairo_surface_status(s);
    cairo_surface_destroy(s);
    return st == CAIRO_STATUS_SUCCESS;
}

}  // namespace

void paintIconFace(cairo_t* cr) {
    const double cx = 14.5, cy = 15;
    radialGlow(cr, cx, cy, 14, Col{40, 200, 255}, 0.22);
    cairo_save(cr);
    cairo_matrix_t shear;
    cairo_matrix_init(&shear, 1, 0.1, -0.22, 1, 0, 0);
    cairo_translate(cr, cx, cy);
    cairo_transform(cr, &shear);
    cairo_rotate(cr, 0.12);
    cairo_translate(cr, -cx, -cy);
    paintHead(cr, cx, cy);
    paintFeatures(cr);
    cairo_restore(cr);
    paintSparks(cr, cx, cy);
}

Image makeWindowIcon(int size) {
    Canvas cv(size, size);
    paintIcon(cv.cr(), size);
    return cv.toImage(Col{0, 0, 0});
}

const std::vector<int>& desktopIconSizes() {
    static const std::vector<int> sizes{32, 48, 64, 128, 256};
    return sizes;
}

bool writeDesktopIcons(const std::string& themeDir, const std::string& name) {
    std::error_code ec;
    for (int size : desktopIconSizes()) {
        char dir[64];
        std::snprintf(dir, sizeof dir, "/%dx%d/apps", size, size);
        std::filesystem::create_directories(themeDir + dir, ec);
        const std::string path = themeDir + dir + "/" + name + ".png";
        if (!writePngIcon(path, size)) {
            std::fprintf(stderr, "korvane-artgen: cannot write %s\n", path.c_str());
            return false;
        }
    }
    std::filesystem::create_directories(themeDir + "/scalable/apps", ec);
    const std::string svg = themeDir + "/scalable/apps/" + name + ".svg";
    if (!writeSvgIcon(svg)) {
        std::fprintf(stderr, "korvane-artgen: cannot write %s\n", svg.c_str());
        return false;
    }
    return true;
}

}  // namespace artgen
