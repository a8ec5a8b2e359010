// Blocks, elbows and orbs (picIsi) and their bursts (picBakuhatu).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pictures.h"

namespace artgen {

namespace {

// Used as a full turn of 2 * kPi, by the coil angles, the orb splash angles and the spark and ball
// arcs.
constexpr double kPi = 3.14159265358979323846;
// Side of one board cell in pixels. Every tile in the picIsi sheet and every shard's block
// coordinates (0..30) use it.
constexpr int kCell = 30;

const Col kWhite{255, 255, 255};
const Col kSand{212, 180, 124};
const Col kStone{82, 82, 88};
const Col kBand{250, 250, 244};
const Col kBandEdge{62, 62, 66};

// A plain 2D point or vector in pixels, used for both positions and directions.
struct Pt {
    double x, y;
};
Pt operator+(Pt a, Pt b) {
    return {a.x + b.x, a.y + b.y};
}
Pt operator-(Pt a, Pt b) {
    return {a.x - b.x, a.y - b.y};
}
Pt operator*(Pt a, double k) {
    return {a.x * k, a.y * k};
}
double len(Pt a) {
    return std::sqrt(a.x * a.x + a.y * a.y);
}

// Kinds: 1..3 blocks, 4..7 elbows, 8..10 orbs.
bool isBlock(int k) {
    return k >= 1 && k <= 3;
}
bool isElbow(int k) {
    return k >= 4 && k <= 7;
}
// Blocks 1..3 and orbs 8..10 both map onto hue 0..2, so kind 1 and kind 8 share a colour; for
// example, kind 9 gives 9 - 8 = 1.
Hue kindHue(int k) {
    return static_cast<Hue>(isBlock(k) ? k - 1 : k - 8);
}

// Edge midpoints an elbow joins: 0 top, 1 right, 2 bottom, 3 left.
Pt edgeMid(int edge) {
    // Indexed by edge number, so edgeMid(1) is the middle of the right edge, (30, 15).
    static const Pt mids[4] = {{15, 0}, {30, 15}, {15, 30}, {0, 15}};
    return mids[edge];
}
void elbowEdges(int k, int& a, int& b) {
    // Indexed by k - 4, so it is defined only for elbow kinds 4..7: kind 4 joins edges 0 and 3, 5
    // joins 0 and 1, 6 joins 1 and 2, and 7 joins 3 and 2.
    static const int ea[4] = {0, 0, 1, 3}, eb[4] = {3, 1, 2, 2};
    a = ea[k - 4];
    b = eb[k - 4];
}

// The settled band: from one edge midpoint through the centre to the other,
// with a gently rounded corner, as an evenly spaced polyline.
std::vector<Pt> resample(const std::vector<Pt>& in, int n) {
    // acc[i] is the arc length from in[0] to in[i], so acc.back() is the whole length.
    std::vector<double> acc{0};
    for (size_t i = 1; i < in.size(); ++i)
        acc.push_back(acc.back() + len(in[i] - in[i - 1]));
    std::vector<Pt> out;
    // j is the end of the current segment. Targets only grow, so j is carried across iterations
    // and never moves back.
    size_t j = 1;
    for (int i = 0; i < n; ++i) {
        // Targets are spaced evenly from 0 up to the full length inclusive, which needs n >= 2.
        // With n = 3 on a path 20 long they are 0, 10 and 20.
        double d = acc.back() * i / (n - 1);
        // The loop stops at the last segment, so rounding at the far end still leaves a valid j.
        while (j + 1 < in.size() && acc[j] < d)
            ++j;
        double seg = acc[j] - acc[j - 1];
        // A zero-length segment, from repeated input points, gives t = 0 instead of a division by
        // zero.
        double t = seg > 0 ? (d - acc[j - 1]) / seg : 0;
        out.push_back(in[j - 1] + (in[j] - in[j - 1]) * t);
    }
    return out;
}

// Builds a straight run from edge midpoint a to p1, then a quadratic curve from p1 to p2 with the
// centre as its control point, then a straight run from p2 to b, each in 40 steps. It then
// resamples them to n evenly spaced points.
std::vector<Pt> bandPath(int k, int n) {
    int ea, eb;
    elbowEdges(k, ea, eb);
    Pt a = edgeMid(ea), b = edgeMid(eb), c{15, 15};
    const double rc = 6;
    // Each arm is 15 long, so p1 and p2 sit rc = 6 pixels from the centre. For kind 5, a = (15, 0)
    // gives p1 = (15, 15) + (0, -15) * 0.4 = (15, 9).
    Pt p1 = c + (a - c) * (rc / 15), p2 = c + (b - c) * (rc / 15);
    std::vector<Pt> pts;
    for (int i = 0; i <= 40; ++i)
        pts.push_back(a + (p1 - a) * (i / 40.0));
    // The later pieces start at i = 1 so their first point does not repeat the previous piece's
    // last point. That makes 121 points in all.
    for (int i = 1; i <= 40; ++i) {
        double t = i / 40.0;
        pts.push_back(p1 * ((1 - t) * (1 - t)) + c * (2 * t * (1 - t)) + p2 * (t * t));
    }
    for (int i = 1; i <= 40; ++i)
        pts.push_back(p2 + (b - p2) * (i / 40.0));
    return resample(pts, n);
}

// An appearing band: the arm towards the first edge wound into a spiral of
// `turns` turns that ends in the centre, and the arm towards the second edge
// growing straight out of the centre to radius `rb`. With no turns and full
// radii this is the settled band.
std::vector<Pt> coilPath(int k, int n, double turns, double ra, double rb) {
    int ea, eb;
    elbowEdges(k, ea, eb);
    Pt c{15, 15};
    Pt da = edgeMid(ea) - c, db = edgeMid(eb) - c;
    // These are the angles of the two arms seen from the cell centre.
    double phiA = std::atan2(da.y, da.x), phiB = std::atan2(db.y, db.x);
    // The sign of the cross product of the two arm vectors makes the spiral wind the same way as
    // the turn from arm a to arm b.
    double dir = (da.x * db.y - da.y * db.x) > 0 ? 1 : -1;
    std::vector<Pt> pts;
    for (int i = 0; i < n; ++i) {
        // s runs from 0 to 1, so the radius falls linearly from ra to 0. The 0.85 power makes the
        // angle advance faster early in the spiral than late.
        double s = static_cast<double>(i) / (n - 1);
        double r = ra * (1 - s);
        double phi = phiA + dir * turns * 2 * kPi * std::pow(s, 0.85);
        pts.push_back(c + Pt{std::cos(phi), std::sin(phi)} * r);
    }
    // Arm b adds n/3 - 1 points out to radius rb. For n = 160 that is 52 points, the last at rb.
    // With rb = 0, as drawElbow passes at t = 0, they all sit on the centre.
    for (int i = 1; i < n / 3; ++i) {
        double r = rb * i / (n / 3 - 1);
        pts.push_back(c + Pt{std::cos(phiB), std::sin(phiB)} * r);
    }
    return pts;
}

// Starts a fresh path so nothing from an earlier path is stroked again. It needs at least one
// point.
void polyline(cairo_t* cr, const std::vector<Pt>& p) {
    cairo_new_path(cr);
    cairo_move_to(cr, p[0].x, p[0].y);
    for (size_t i = 1; i < p.size(); ++i)
        cairo_line_to(cr, p[i].x, p[i].y);
}

// Pixel textures for the two tile materials.
Col sandAt(int x, int y, uint32_t seed) {
    // The noise is offset by 0.5 before it scales kSand by 1 + 0.16n + 0.10grain, so noise values
    // of exactly 0.5 leave kSand unchanged.
    double n = periodicFbm(x, y, 30, 3, 3, seed) - 0.5;
    double grain = periodicNoise(x, y, 30, 15, seed + 11) - 0.5;
    Col c = scale(kSand, 1.0 + 0.16 * n + 0.10 * grain);
    return c;
}

Col stoneAt(int x, int y, uint32_t seed) {
    double n = periodicFbm(x, y, 30, 3, 3, seed) - 0.5;
    // A fleck value above 0.82 brightens the pixel by 18%, one below 0.12 darkens it by 16%, and
    // values between leave it untouched.
    double fleck = periodicNoise(x, y, 30, 15, seed + 5);
    Col c = scale(kStone, 1.0 + 0.22 * n);
    if (fleck > 0.82) c = scale(c, 1.18);
    if (fleck < 0.12) c = scale(c, 0.84);
    return c;
}

// A square tile of one material with a bevel: light top and left edges,
// dark bottom and right edges, inside a near-black outline. The outline
// parts the tile from a light ground, the lit bevel from a dark one.
void tile(Image& img, int ox, int oy, bool sand, uint32_t seed) {
    const Col outline = sand ? Col{46, 34, 20} : Col{14, 14, 18};
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x) {
            Col c = sand ? sandAt(x, y, seed) : stoneAt(x, y, seed);
            // m is the distance to the nearest edge: ring 0 is the outline, rings 1 and 2 are the
            // bevel, and deeper pixels keep the texture.
            int dl = x, dt = y, dr = kCell - 1 - x, db = kCell - 1 - y;
            int m = std::min(std::min(dl, dt), std::min(dr, db));
            if (m == 0) {
                c = outline;
            } else if (m < 3) {
                // This decides which side owns a corner pixel. At (28, 1), dt and dr are both 1
                // and the tie goes to the lit top edge. At (28, 2), only dr equals m, so the pixel
                // stays dark.
                bool lit = (dt == m || dl == m) && !(dr == m && dr < dt) && !(db == m && db < dl);
                // The outer bevel ring gets the full effect and the inner ring gets 60% of it.
                double k = m == 1 ? 1.0 : 0.6;
                // Lit rings are mixed toward white. Sand's other rings are darkened, while stone's
                // other rings are mixed slightly toward white instead.
                c = lit    ? mix(c, kWhite, k * (sand ? 0.4 : 0.5))
                    : sand ? scale(c, 1.0 - k * 0.3)
                           : mix(c, kWhite, k * 0.12);
            }
            img.setCol(ox + x, oy + y, c);
        }
}

void drawBlock(Image& img, int ox, int oy, Hue h) {
    Col base = hueColour(h);
    Col hi = mix(base, kWhite, 0.55), lo = scale(base, 0.7), half = scale(base, 0.86);
    Canvas cv(kCell, kCell);
    cairo_t* cr = cv.cr();
    setSource(cr, base);
    cairo_paint(cr);
    // Darker lower-right half of the face.
    cairo_move_to(cr, 30, 0);
    cairo_line_to(cr, 30, 30);
    cairo_line_to(cr, 0, 30);
    cairo_close_path(cr);
    setSource(cr, half);
    cairo_fill(cr);
    // Bevel: four trapezoids.
    const double b = 3.5;
    // Fills one four-cornered polygon in a single colour. Each bevel trapezoid reaches b = 3.5
    // pixels in from its edge.
    auto quad = [&](Pt a, Pt c, Pt d, Pt e, Col col) {
        cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, c.x, c.y);
        cairo_line_to(cr, d.x, d.y);
        cairo_line_to(cr, e.x, e.y);
        cairo_close_path(cr);
        setSource(cr, col);
        cairo_fill(cr);
    };
    // The top bevel is brightest, the left slightly toward base, the right darker and the bottom
    // darkest, so the block reads as lit from the upper left.
    quad({0, 0}, {30, 0}, {30 - b, b}, {b, b}, hi);
    quad({0, 0}, {b, b}, {b, 30 - b}, {0, 30}, mix(hi, base, 0.3));
    quad({30, 0}, {30, 30}, {30 - b, 30 - b}, {30 - b, b}, lo);
    quad({0, 30}, {b, 30 - b}, {30 - b, 30 - b}, {30, 30}, scale(lo, 0.85));
    // A soft gleam on the upper-left face.
    cairo_pattern_t* g = cairo_pattern_create_radial(10, 9, 0, 10, 9, 9);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.45);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
    cairo_set_source(cr, g);
    cairo_rectangle(cr, b, b, 30 - 2 * b, 30 - 2 * b);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // A near-black outline keeps neighbouring blocks apart and the block off a light ground.
    cairo_rectangle(cr, 0.5, 0.5, 29, 29);
    setSource(cr, Col{16, 14, 20});
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    img.blit(cv.toImage(base), ox, oy);
}

// The appearing frames are flat, with no bevel or gleam. Each is one colour between white and the
// hue set by t, plus a border 18% darker.
void drawAppearingBlock(Image& img, int ox, int oy, Hue h, double t) {
    Col c = mix(kWhite, hueColour(h), t);
    Col edge = scale(c, 0.82);
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x) {
            bool border = x == 0 || y == 0 || x == kCell - 1 || y == kCell - 1;
            img.setCol(ox + x, oy + y, border ? edge : c);
        }
}

// Draws the rim colour first at width + 2 * edge, then the band colour at width along the same
// path, leaving an edge-wide rim on each side. For example, width 4.2 with edge 1.25 gives a rim
// stroke of 6.7.
void strokeBand(cairo_t* cr, const std::vector<Pt>& path, double width, double edge) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    polyline(cr, path);
    setSource(cr, kBandEdge);
    cairo_set_line_width(cr, width + 2 * edge);
    cairo_stroke(cr);
    polyline(cr, path);
    setSource(cr, kBand);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// Extend both ends of the settled band past the tile so it meets the edges.
std::vector<Pt> extendEnds(std::vector<Pt> p, double by) {
    // Each end is pushed out by `by` pixels along its last segment. This needs at least two points
    // and non-zero end segments.
    Pt d0 = p[0] - p[1], d1 = p.back() - p[p.size() - 2];
    p.insert(p.begin(), p[0] + d0 * (by / len(d0)));
    p.push_back(p.back() + d1 * (by / len(d1)));
    return p;
}

void drawElbow(Image& img, int ox, int oy, int k, double t, uint32_t seed) {
    tile(img, ox, oy, true, seed);
    Canvas cv(kCell, kCell);
    cairo_t* cr = cv.cr();
    // The sand tile just painted into img is copied in as the canvas background, so the band is
    // drawn over it before the square is copied back.
    cv.putImage(img.sub(ox, oy, kCell, kCell), 0, 0);
    const int n = 160;
    std::vector<Pt> fin = bandPath(k, n);
    if (t >= 1) {
        // Soft shadow below the band, then the band itself.
        std::vector<Pt> ext = extendEnds(fin, 4);
        cairo_save(cr);
        // The shadow is offset down and to the right and stroked 11 wide at 35% opacity.
        // cairo_save and cairo_restore keep that offset away from the band strokes.
        cairo_translate(cr, 0.8, 1.2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        polyline(cr, ext);
        setSource(cr, Col{90, 70, 40}, 0.35);
        cairo_set_line_width(cr, 11);
        cairo_stroke(cr);
        cairo_restore(cr);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        polyline(cr, ext);
        setSource(cr, kBandEdge);
        // The 10-wide rim under the 7-wide band leaves a rim 1.5 pixels wide on each side.
        cairo_set_line_width(cr, 10);
        cairo_stroke(cr);
        polyline(cr, ext);
        setSource(cr, kBand);
        cairo_set_line_width(cr, 7);
        cairo_stroke(cr);
    } else {
        // Turns fall from 2.4 at t = 0 to none at t = 1. Over the same span arm a's radius goes
        // from 11.5 to 14.5, arm b's from 0 to 15.5, and the width from 2.2 to 6.2.
        double turns = 2.4 * (1 - t) * (1 - t);
        std::vector<Pt> p = coilPath(k, n, turns, 11.5 + 3 * t, 15.5 * t);
        double w = 2.2 + 4.0 * t;
        strokeBand(cr, p, w, 1.0 + 0.5 * t);
    }
    img.blit(cv.toImage(kWhite), ox, oy);
}

// Draws an optional shadow disc down and to the right, then a radial gradient from light near the
// upper left through base to dark at the rim, then a glint.
void ball(cairo_t* cr, Pt c, double r, Col base, bool shadow) {
    if (shadow) {
        cairo_arc(cr, c.x + 1.2, c.y + 1.8, r + 0.6, 0, 2 * kPi);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
        cairo_fill(cr);
    }
    cairo_pattern_t* g =
        cairo_pattern_create_radial(c.x - r * 0.35, c.y - r * 0.4, r * 0.05, c.x, c.y, r);
    Col light = mix(base, kWhite, 0.45), dark = scale(base, 0.42);
    cairo_pattern_add_color_stop_rgb(g, 0, light.r / 255, light.g / 255, light.b / 255);
    cairo_pattern_add_color_stop_rgb(g, 0.45, base.r / 255, base.g / 255, base.b / 255);
    cairo_pattern_add_color_stop_rgb(g, 1, dark.r / 255, dark.g / 255, dark.b / 255);
    cairo_arc(cr, c.x, c.y, r, 0, 2 * kPi);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // Bright glint.
    if (r > 2.5) {
        cairo_save(cr);
        // Scaling and rotating before an arc of radius 1 gives a tilted ellipse. The path stays in
        // that shape after cairo_restore, so only the fill source is set in the untransformed
        // state.
        cairo_translate(cr, c.x - r * 0.38, c.y - r * 0.42);
        cairo_scale(cr, r * 0.34, r * 0.22);
        cairo_rotate(cr, -0.6);
        cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
        cairo_restore(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
        cairo_fill(cr);
    }
}

void drawOrb(Image& img, int ox, int oy, Hue h, double t, uint32_t seed) {
    tile(img, ox, oy, false, seed);
    Canvas cv(kCell, kCell);
    cairo_t* cr = cv.cr();
    cv.putImage(img.sub(ox, oy, kCell, kCell), 0, 0);
    Col base = hueColour(h);
    Pt c{15, 15};
    if (t >= 1) {
        ball(cr, c, 11, base, true);
    } else {
        // Splashes flying in from all round and merging into the ball.
        Rng rng(4242);
        // The central ball grows from 0 to radius 11 and is drawn only once its radius passes 0.8.
        double core = 11 * std::pow(t, 1.15);
        for (int i = 0; i < 9; ++i) {
            double ang = 2 * kPi * (i + rng.range(-0.3, 0.3)) / 9;
            double d0 = rng.range(9.5, 13.0);
            double r0 = rng.range(1.5, 2.5);
            double r = r0 * (1 + 0.5 * t);
            // Each splash moves from d0 at t = 0 to the core's rim at t = 1. For t = 0.3, d0 = 11
            // and core ≈ 2.75, it gives d ≈ 2.75 + 8.25 × 0.779 ≈ 9.2.
            double d = core + (d0 - core) * std::pow(1 - t, 0.7);
            Pt u{std::cos(ang), std::sin(ang)};
            Pt p = c + u * d;
            // Two specks thrown off each splash, left behind as it flies in.
            for (int j = 1; j <= 2; ++j) {
                // Specks sit outward past the splash along u, with some sideways jitter. The
                // random draws happen before the distance check, so a dropped speck does not shift
                // the later draws.
                Pt q =
                    p + u * ((r + 1.2 * j) * (1 - t * 0.6)) + Pt{-u.y, u.x} * rng.range(-1.2, 1.2);
                // Specks more than 14 pixels from the centre are dropped, keeping them inside the
                // 30-pixel cell.
                if (len(q - c) > 14) continue;
                cairo_arc(cr, q.x, q.y, r * (0.5 - 0.12 * j), 0, 2 * kPi);
                setSource(cr, base);
                cairo_fill(cr);
            }
            ball(cr, p, r, base, true);
        }
        if (core > 0.8) ball(cr, c, core, base, true);
    }
    img.blit(cv.toImage(kWhite), ox, oy);
}

}  // namespace

// Any hue other than Red or Green falls through to the Blue colour.
Col hueColour(Hue h) {
    switch (h) {
        case Hue::Red:
            return Col{246, 86, 66};
        case Hue::Green:
            return Col{128, 232, 110};
        case Hue::Blue:
        default:
            return Col{34, 62, 186};
    }
}

// Builds a 300 by 150 sheet: one 30-pixel column per kind 1..10 and five rows, with row 0
// finished. Seed 100 + k gives each kind its own texture but the same one in every row, so the
// ground does not change between frames.
Image makeIsi() {
    Image img(300, 150);
    // Progress of the appearing frames: row 4 first (0), row 1 last.
    const double blockT[5] = {1, 0.88, 0.66, 0.42, 0.2};
    const double elbowT[5] = {1, 0.82, 0.56, 0.3, 0.0};
    const double orbT[5] = {1, 0.8, 0.56, 0.3, 0.06};
    for (int k = 1; k <= 10; ++k)
        for (int row = 0; row < 5; ++row) {
            int ox = (k - 1) * kCell, oy = row * kCell;
            uint32_t seed = 100 + k;
            if (isBlock(k)) {
                if (row == 0)
                    drawBlock(img, ox, oy, kindHue(k));
                else
                    drawAppearingBlock(img, ox, oy, kindHue(k), blockT[row]);
            } else if (isElbow(k)) {
                drawElbow(img, ox, oy, k, elbowT[row], seed);
            } else {
                drawOrb(img, ox, oy, kindHue(k), orbT[row], seed);
            }
        }
    return img;
}

// ---------------------------------------------------------------- bursts

namespace {

struct Shard {
    // Being in block coordinates, the shard's position is measured from the same origin as the
    // centre (15, 15) that placeShard subtracts.
    std::vector<Pt> poly;  // in block coordinates, 0..30
    Pt centroid;
    // The flight direction is a unit vector.
    Pt dir;
    // Scales the row's spread distance in placeShard.
    double speed;
    double spin;
    int shade;  // 0 light, 1 mid, 2 dark
    // Sparks are left out of the most compact row, are not shrunk and get no rim.
    bool spark;
};

// One piece of the block, flying out from the centre with a little jitter.
Shard debrisShard(const std::vector<Pt>& t, Rng& rng) {
    // The centroid is the plain average of the vertices. Flight points from the cell centre to it,
    // turned by up to ±0.45 radians, and a piece within 0.01 of the centre flies toward negative
    // y.
    Shard s;
    s.poly = t;
    s.centroid = {0, 0};
    for (Pt q : t)
        s.centroid = s.centroid + q;
    s.centroid = s.centroid * (1.0 / t.size());
    Pt off = s.centroid - Pt{15, 15};
    double l = len(off);
    Pt dir = l > 0.01 ? off * (1 / l) : Pt{0, -1};
    double jit = rng.range(-0.45, 0.45);
    double ca = std::cos(jit), sa = std::sin(jit);
    s.dir = {dir.x * ca - dir.y * sa, dir.x * sa + dir.y * ca};
    // Farther pieces fly faster. At l = 9 the base factor is 0.6 + 0.5 = 1.1, times a random
    // 0.75..1.25.
    s.speed = rng.range(0.75, 1.25) * (0.6 + l / 18);
    s.spin = rng.range(-1.6, 1.6);
    // shade indexes Material::face, which has three entries.
    s.shade = rng.below(3);
    s.spark = false;
    return s;
}

std::vector<Shard> makeShards() {
    // The fixed seed makes the shard layout the same on every run, and the same for all five rows
    // and all ten kinds.
    Rng rng(777);
    // Jittered 4x4 lattice over the block, split into triangles.
    const int n = 3;
    Pt v[n + 1][n + 1];
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            double x = 30.0 * i / n, y = 30.0 * j / n;
            if (i > 0 && i < n) x += rng.range(-3.0, 3.0);
            if (j > 0 && j < n) y += rng.range(-3.0, 3.0);
            v[j][i] = {x, y};
        }
    std::vector<Shard> shards;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            Pt a = v[j][i], b = v[j][i + 1], c = v[j + 1][i + 1], d = v[j + 1][i];
            std::vector<std::vector<Pt>> tris;
            // Each lattice cell stays whole 30% of the time, or is split along one diagonal or the
            // other (35% each). That gives 9 to 18 debris pieces, plus the eight sparks below.
            double u = rng.uniform();
            if (u < 0.3)
                tris = {{a, b, c, d}};
            else if (u < 0.65)
                tris = {{a, b, c}, {a, c, d}};
            else
                tris = {{a, b, d}, {b, c, d}};
            for (auto& t : tris)
                shards.push_back(debrisShard(t, rng));
        }
    // A few small sparks thrown out ahead of the debris.
    for (int i = 0; i < 8; ++i) {
        Shard s;
        // One spark per eighth of the circle, 4 to 10 pixels from the centre, shaped as a diamond
        // 1.6 times taller than wide.
        double ang = 2 * kPi * (i + rng.range(0, 0.8)) / 8;
        Pt c = Pt{15, 15} + Pt{std::cos(ang), std::sin(ang)} * rng.range(4, 10);
        double r = rng.range(1.3, 1.9);
        s.poly = {c + Pt{0, -r * 1.6}, c + Pt{r, 0}, c + Pt{0, r * 1.6}, c + Pt{-r, 0}};
        s.centroid = c;
        s.dir = Pt{std::cos(ang), std::sin(ang)};
        s.speed = rng.range(1.4, 1.9);
        s.spin = rng.range(-1, 1);
        s.shade = 0;
        s.spark = true;
        shards.push_back(s);
    }
    return shards;
}

// Where a shard sits in frame row `row` (4 compact .. 0 scattered), in the
// 60 x 60 burst frame whose cell occupies x 15..44, y 10..39.
std::vector<Pt> placeShard(const Shard& s, int row) {
    static const double spread[5] = {24, 16, 9.5, 4.5, 1.2};
    static const double shrink[5] = {0.6, 0.7, 0.8, 0.9, 0.95};
    static const double fall[5] = {7, 4, 2, 0.6, 0};
    // p runs from 1 at row 0 to 0 at row 4, so spin grows as the pieces scatter.
    double p = (4 - row) / 4.0;
    // An empty polygon means the shard is absent; callers skip it.
    if (s.spark && row == 4) return {};
    // The cell's centre (15, 15) maps to (30, 25). A centroid at (25, 15) with dir (1, 0) and
    // speed 1 in row 0 lands at (64, 25), then (64, 32) after the fall, and is then shifted left
    // by the clamp below.
    Pt pos = Pt{30, 25} + (s.centroid - Pt{15, 15}) + s.dir * (spread[row] * s.speed);
    pos.y += fall[row];
    double ang = s.spin * p * 1.4;
    double k = s.spark ? 1.0 : shrink[row];
    double ca = std::cos(ang), sa = std::sin(ang);
    std::vector<Pt> out;
    for (Pt q : s.poly) {
        Pt d = (q - s.centroid) * k;
        out.push_back(pos + Pt{d.x * ca - d.y * sa, d.x * sa + d.y * ca});
    }
    // Keep every fragment wholly inside the frame.
    double minx = 1e9, maxx = -1e9, miny = 1e9, maxy = -1e9;
    for (Pt q : out) {
        minx = std::min(minx, q.x);
        maxx = std::max(maxx, q.x);
        miny = std::min(miny, q.y);
        maxy = std::max(maxy, q.y);
    }
    // The box shifts back so it lies within 1..59. The right and bottom checks come second, so
    // they win when a shape is too big for both.
    Pt shift{0, 0};
    if (minx < 1) shift.x = 1 - minx;
    if (maxx > 59) shift.x = 59 - maxx;
    if (miny < 1) shift.y = 1 - miny;
    if (maxy > 59) shift.y = 59 - maxy;
    for (Pt& q : out)
        q = q + shift;
    return out;
}

// What a fragment looks like for each kind: its face colour and outline.
struct Material {
    Col face[3];
    Col outline;
};

Material materialFor(int k, const Shard& s) {
    Material m;
    auto fromBase = [&](Col base) {
        m.face[0] = mix(base, kWhite, 0.3);
        m.face[1] = base;
        m.face[2] = scale(base, 0.72);
        m.outline = scale(base, 0.45);
    };
    if (isBlock(k)) {
        fromBase(hueColour(kindHue(k)));
        if (s.spark) m.face[0] = mix(hueColour(kindHue(k)), kWhite, 0.6);
    } else if (isElbow(k)) {
        // Fragments that lay on the band keep its white.
        std::vector<Pt> band = bandPath(k, 60);
        double best = 1e9;
        for (Pt q : band)
            best = std::min(best, len(q - s.centroid));
        bool onBand = best < 4.5;
        if (onBand || s.spark) {
            m.face[0] = kBand;
            m.face[1] = Col{236, 236, 230};
            m.face[2] = Col{214, 214, 210};
            m.outline = kBandEdge;
        } else {
            fromBase(kSand);
        }
    } else {
        // An orb shard whose centroid lies within 9.5 of the centre takes the ball colour; any
        // other takes stone.
        bool onBall = len(s.centroid - Pt{15, 15}) < 9.5;
        if (onBall || s.spark)
            fromBase(hueColour(kindHue(k)));
        else
            fromBase(kStone);
        if (s.spark) m.face[0] = mix(hueColour(kindHue(k)), kWhite, 0.5);
    }
    return m;
}

void shardPath(cairo_t* cr, const std::vector<Pt>& p) {
    cairo_new_path(cr);
    cairo_move_to(cr, p[0].x, p[0].y);
    for (size_t i = 1; i < p.size(); ++i)
        cairo_line_to(cr, p[i].x, p[i].y);
    cairo_close_path(cr);
}

// The mask: every fragment's exact pixel coverage, no antialiasing.
Image burstMask(const std::vector<std::vector<Pt>>& placed) {
    Canvas mcv(60, 60);
    cairo_t* mcr = mcv.cr();
    // With antialiasing off, each pixel is wholly in or out, so the mask can be compared exactly
    // with the painted frames.
    cairo_set_antialias(mcr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(mcr, 1, 1, 1);
    for (const auto& p : placed)
        if (!p.empty()) {
            shardPath(mcr, p);
            cairo_fill(mcr);
        }
    Image mask(60, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            mask.set(x, y, mcv.alpha(x, y) > 0.5 ? 0xFFFFFF : 0x000000);
    return mask;
}

}  // namespace

// Fills a white 660 by 300 sheet in five rows of 60. Column 0 holds each row's mask, and kind k is
// drawn at x = k * 60.
Image makeBakuhatu() {
    Image img(660, 300, 0xFFFFFF);
    std::vector<Shard> shards = makeShards();
    for (int row = 0; row < 5; ++row) {
        std::vector<std::vector<Pt>> placed;
        // Placement happens once per row and is shared by the mask and all ten kinds, so every
        // kind covers the same pixels.
        for (const Shard& s : shards)
            placed.push_back(placeShard(s, row));

        const Image mask = burstMask(placed);
        img.blit(mask, 0, row * 60);

        for (int k = 1; k <= 10; ++k) {
            Canvas cv(60, 60);
            cairo_t* cr = cv.cr();
            // Antialiasing is off here as in the mask, so painted coverage can match it pixel for
            // pixel; later shards overpaint earlier ones.
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
            for (size_t i = 0; i < shards.size(); ++i) {
                const auto& p = placed[i];
                if (p.empty()) continue;
                Material m = materialFor(k, shards[i]);
                // Face, then a one-pixel rim kept inside the fragment.
                shardPath(cr, p);
                setSource(cr, m.face[shards[i].shade]);
                cairo_fill_preserve(cr);
                cairo_save(cr);
                // Clipping to the fragment's own path cuts off the outer half of the stroke, so
                // the rim stays inside and coverage never grows past the mask. Sparks get a
                // zero-width stroke, so only their face shows.
                cairo_clip_preserve(cr);
                setSource(cr, m.outline);
                cairo_set_line_width(cr, shards[i].spark ? 0 : 1.6);
                cairo_stroke(cr);
                cairo_restore(cr);
            }
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 60; ++x) {
                    bool in = mask.at(x, y) != 0;
                    Col c;
                    double a;
                    cv.rgba(x, y, c, a);
                    bool painted = a > 0.5;
                    // If any pixel's painted coverage disagrees with the mask, the tool prints a
                    // message and aborts instead of writing the sheet.
                    if (in != painted) {
                        std::fprintf(stderr, "burst coverage differs from mask\n");
                        std::abort();
                    }
                    uint32_t p = in ? pack(c) : 0xFFFFFF;
                    // A fragment pixel that comes out pure white is nudged to 0xFEFEFE, so pure
                    // white appears only outside the fragments.
                    if (in && p == 0xFFFFFF) p = 0xFEFEFE;
                    img.set(k * 60 + x, row * 60 + y, p);
                }
        }
    }
    return img;
}

}  // namespace artgen
