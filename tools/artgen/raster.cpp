/*
 * Implements the raster toolkit: colour arithmetic on double channels packed as 0x00RRGGBB, a
 * splitmix-style generator feeding hashed lattice noise, an RGB Image with clipped copying, a
 * Cairo ARGB Canvas read back un-premultiplied and composited onto Images, and median-cut palette
 * reduction. Painting happens on a Canvas through cr(), then over or toImage flattens it onto an
 * Image, which writePng saves. Canvas reads flush the surface first, and putImage marks it dirty
 * after writing raw memory, so Cairo drawing and direct pixel access can be interleaved. quantize
 * reorders a copy of the pixels while cutting boxes, builds a palette from it, then maps the
 * source.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace artgen {

// t is not clamped, so t outside 0..1 extrapolates and channels may leave 0..255 until packed.
Col mix(Col a, Col b, double t) {
    return Col{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Col scale(Col c, double k) {
    return Col{c.r * k, c.g * k, c.b * k};
}

Col clampCol(Col c) {
    auto cl = [](double v) { return std::min(255.0, std::max(0.0, v)); };
    return Col{cl(c.r), cl(c.g), cl(c.b)};
}

// Clamps, then rounds half away from zero: Col{300, 127.5, -4} packs to 0xFF8000.
uint32_t pack(Col c) {
    c = clampCol(c);
    auto q = [](double v) { return static_cast<uint32_t>(std::lround(v)); };
    return (q(c.r) << 16) | (q(c.g) << 8) | q(c.b);
}

Col unpack(uint32_t p) {
    return Col{static_cast<double>((p >> 16) & 255), static_cast<double>((p >> 8) & 255),
               static_cast<double>(p & 255)};
}

// state_ advances by a fixed odd step each call and two multiply-xorshift rounds scramble it, so
// equal seeds always give equal sequences.
uint64_t Rng::next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits and divides by 2^53, so results are multiples of 2^-53 in [0, 1) and never
// reach 1.
double Rng::uniform() {
    return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

namespace {

// Hashes corner and seed into the seed of a fresh Rng, so a given corner always yields the same
// value in [0, 1) without any stored table.
double latticeValue(int ix, int iy, uint32_t seed) {
    uint64_t h = static_cast<uint64_t>(static_cast<uint32_t>(ix)) * 0x9E3779B1ULL ^
                 static_cast<uint64_t>(static_cast<uint32_t>(iy)) * 0x85EBCA77ULL ^
                 static_cast<uint64_t>(seed) * 0xC2B2AE3DULL;
    Rng r(h);
    return r.uniform();
}

// Quintic fade: 0 at 0, 1 at 1, with flat first and second derivatives at both ends, so cell
// borders show no creases.
double smooth(double t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}

// Modulo that stays non-negative: wrap(-1, 4) = ((-1 % 4) + 4) % 4 = 3, where plain % gives -1.
int wrap(int v, int n) {
    return ((v % n) + n) % n;
}

}  // namespace

// Scales pixels into lattice units so `period` pixels span `cells` cells; wrapping corner indices
// makes lattice column `cells` equal column 0. Example: period 30, cells 3, x = 29 gives fx 2.9,
// corners 2 and wrap(3) = 0, blending back toward x = 0. `cells` must be positive.
double periodicNoise(double x, double y, int period, int cells, uint32_t seed) {
    double fx = x * cells / period, fy = y * cells / period;
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    double tx = smooth(fx - x0), ty = smooth(fy - y0);
    double v00 = latticeValue(wrap(x0, cells), wrap(y0, cells), seed);
    double v10 = latticeValue(wrap(x0 + 1, cells), wrap(y0, cells), seed);
    double v01 = latticeValue(wrap(x0, cells), wrap(y0 + 1, cells), seed);
    double v11 = latticeValue(wrap(x0 + 1, cells), wrap(y0 + 1, cells), seed);
    double a = v00 + (v10 - v00) * tx, b = v01 + (v11 - v01) * tx;
    return a + (b - a) * ty;
}

// Each octave doubles the cell count, halves the weight and offsets the seed by 7919 so layers
// differ; dividing by the summed weights (1.75 for three octaves) keeps the result in [0, 1).
double periodicFbm(double x, double y, int period, int baseCells, int octaves, uint32_t seed) {
    double sum = 0, amp = 1, norm = 0;
    int cells = baseCells;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * periodicNoise(x, y, period, cells, seed + 7919u * o);
        norm += amp;
        amp *= 0.5;
        cells *= 2;
    }
    return sum / norm;
}

// px_ holds w * h pixels row by row, each set to fill.
Image::Image(int w, int h, uint32_t fill) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, fill) {}

void Image::blit(const Image& src, int dx, int dy) {
    blitRect(src, 0, 0, src.width(), src.height(), dx, dy);
}

// Clipping is against this image only; the caller must keep the source rectangle inside src.
void Image::blitRect(const Image& src, int sx, int sy, int w, int h, int dx, int dy) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int tx = dx + x, ty = dy + y;
            if (tx < 0 || ty < 0 || tx >= w_ || ty >= h_) continue;
            set(tx, ty, src.at(sx + x, sy + y));
        }
}

// The rectangle must lie inside this image; the copy is always w x h.
Image Image::sub(int x, int y, int w, int h) const {
    Image out(w, h);
    out.blitRect(*this, x, y, w, h, 0, 0);
    return out;
}

// Each output pixel reads source (x / k, y / k), so every source pixel becomes a k x k block: k =
// 2 turns 30 x 30 into 60 x 60.
Image Image::scaledNearest(int k) const {
    Image out(w_ * k, h_ * k);
    for (int y = 0; y < out.h_; ++y)
        for (int x = 0; x < out.w_; ++x)
            out.set(x, y, at(x / k, y / k));
    return out;
}

size_t Image::distinctColours() const {
    std::unordered_set<uint32_t> s(px_.begin(), px_.end());
    return s.size();
}

bool Image::writePng(const std::string& path) const {
    // An RGB24 surface makes Cairo write a plain 8-bit RGB PNG with no alpha.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w_, h_);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h_; ++y) {
        // Rows start stride bytes apart, which may exceed 4 * width; the top byte is set opaque
        // though RGB24 ignores it.
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w_; ++x)
            row[x] = 0xFF000000u | at(x, y);
    }
    // Marking the surface dirty after the direct writes, like the flush before them, is what Cairo
    // requires around raw pixel access.
    cairo_surface_mark_dirty(s);
    cairo_status_t st = cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
    return st == CAIRO_STATUS_SUCCESS;
}

Canvas::Canvas(int w, int h) : w_(w), h_(h) {
    // The Canvas owns both handles; copying is deleted so the destructor releases them once,
    // context before surface.
    surf_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cr_ = cairo_create(surf_);
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surf_);
}

void Canvas::rgba(int x, int y, Col& c, double& a) const {
    cairo_surface_flush(surf_);
    const unsigned char* data = cairo_image_surface_get_data(surf_);
    int stride = cairo_image_surface_get_stride(surf_);
    uint32_t p = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x];
    double al = ((p >> 24) & 255);
    a = al / 255.0;
    if (al <= 0) {
        c = Col{0, 0, 0};
        return;
    }
    // Cairo stores premultiplied colour; dividing by alpha recovers it, e.g. alpha 128 with stored
    // red 64 gives 64 * 255 / 128 = 127.5 at a of about 0.502. Zero alpha returns black above to
    // avoid dividing by zero.
    c = Col{((p >> 16) & 255) * 255.0 / al, ((p >> 8) & 255) * 255.0 / al, (p & 255) * 255.0 / al};
    c = clampCol(c);
}

double Canvas::alpha(int x, int y) const {
    Col c;
    double a;
    rgba(x, y, c, a);
    return a;
}

// Overwrites canvas pixels with opaque image colours, no blending; parts outside the canvas are
// skipped.
void Canvas::putImage(const Image& img, int x, int y) {
    cairo_surface_flush(surf_);
    unsigned char* data = cairo_image_surface_get_data(surf_);
    int stride = cairo_image_surface_get_stride(surf_);
    for (int j = 0; j < img.height(); ++j)
        for (int i = 0; i < img.width(); ++i) {
            int tx = x + i, ty = y + j;
            if (tx < 0 || ty < 0 || tx >= w_ || ty >= h_) continue;
            reinterpret_cast<uint32_t*>(data + static_cast<size_t>(ty) * stride)[tx] =
                0xFF000000u | img.at(i, j);
        }
    cairo_surface_mark_dirty(surf_);
}

void Canvas::over(Image& dst, int x, int y) const {
    for (int j = 0; j < h_; ++j)
        for (int i = 0; i < w_; ++i) {
            int tx = x + i, ty = y + j;
            if (tx < 0 || ty < 0 || tx >= dst.width() || ty >= dst.height()) continue;
            Col c;
            double a;
            rgba(i, j, c, a);
            if (a <= 0) continue;
            // Straight alpha blend of the canvas colour over the existing pixel; fully transparent
            // pixels are skipped above.
            dst.setCol(tx, ty, mix(dst.col(tx, ty), c, a));
        }
}

Image Canvas::toImage(Col background) const {
    // Areas the canvas left transparent show the background colour.
    Image out(w_, h_, pack(background));
    over(out, 0, 0);
    return out;
}

void setSource(cairo_t* cr, Col c, double a) {
    // Col channels are 0..255; Cairo takes 0..1.
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, a);
}

void radialGlow(cairo_t* cr, double x, double y, double r, Col c, double a) {
    constexpr double kPi = 3.14159265358979323846;
    // Stops: alpha a at the centre, 0.4 * a at 45% of the radius, zero at the rim; the pattern is
    // released after the fill.
    cairo_pattern_t* g = cairo_pattern_create_radial(x, y, 0, x, y, r);
    cairo_pattern_add_color_stop_rgba(g, 0, c.r / 255, c.g / 255, c.b / 255, a);
    cairo_pattern_add_color_stop_rgba(g, 0.45, c.r / 255, c.g / 255, c.b / 255, a * 0.4);
    cairo_pattern_add_color_stop_rgba(g, 1, c.r / 255, c.g / 255, c.b / 255, 0);
    cairo_set_source(cr, g);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

namespace {

struct Box {
    // Boxes are half-open ranges that together partition the one pixel vector.
    size_t begin, end;  // range in the pixel list
};

int channel(uint32_t p, int ch) {
    // ch 0, 1, 2 select red, green, blue via shifts 16, 8, 0.
    return (p >> (16 - 8 * ch)) & 255;
}

// The box with the widest channel range, weighted by population so busy
// regions get more colours; -1 when no box can be split.
int widestBox(const std::vector<uint32_t>& pixels, const std::vector<Box>& boxes, int& bestCh) {
    int best = -1, bestRange = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i].end - boxes[i].begin < 2) continue;
        for (int ch = 0; ch < 3; ++ch) {
            int lo = 255, hi = 0;
            for (size_t k = boxes[i].begin; k < boxes[i].end; ++k) {
                int v = channel(pixels[k], ch);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            // Range times floor(sqrt(count)): range 40 over 100 pixels scores 400 and beats range
            // 100 over 9 pixels at 300. Only a strictly higher score wins, so ties keep the
            // earlier box and channel.
            int score =
                (hi - lo) * static_cast<int>(std::sqrt(double(boxes[i].end - boxes[i].begin)));
            if (hi > lo && score > bestRange) {
                bestRange = score;
                best = static_cast<int>(i);
                bestCh = ch;
            }
        }
    }
    return best;
}

// Median cut: split the box with the widest channel range at its median,
// until there are `target` boxes or none can be split.
std::vector<Box> medianCut(std::vector<uint32_t>& pixels, int target) {
    std::vector<Box> boxes{{0, pixels.size()}};
    // With a target of 1 or less the single box covering every pixel is returned.
    while (static_cast<int>(boxes.size()) < target) {
        int bestCh = 0;
        const int best = widestBox(pixels, boxes, bestCh);
        if (best < 0) break;
        Box b = boxes[best];
        auto first = pixels.begin() + b.begin, last = pixels.begin() + b.end;
        // Stable sorting keeps equal-channel pixels in their prior order, so the cut depends only
        // on the input.
        std::stable_sort(first, last, [bestCh](uint32_t a, uint32_t c) {
            return channel(a, bestCh) < channel(c, bestCh);
        });
        size_t mid = b.begin + (b.end - b.begin) / 2;
        // Keep equal values together so both halves are non-empty and distinct.
        int mv = channel(pixels[mid], bestCh);
        size_t m = mid;
        // Channel values 10,20,20,20,30: mid value 20, walk back to index 1, split {10} |
        // {20,20,20,30}. For 20,20,20,30 the walk back hits begin, so the forward walk splits
        // {20,20,20} | {30}.
        while (m > b.begin && channel(pixels[m - 1], bestCh) == mv)
            --m;
        if (m == b.begin) {
            m = mid;
            while (m < b.end && channel(pixels[m], bestCh) == mv)
                ++m;
        }
        if (m == b.begin || m == b.end) break;
        // Lower half replaces the box in place and the upper half is appended, so ranges stay
        // contiguous.
        boxes[best] = Box{b.begin, m};
        boxes.push_back(Box{m, b.end});
    }
    return boxes;
}

// The colours to keep, then the mean colour of every box.
std::vector<Col> paletteOf(const std::vector<uint32_t>& pixels, const std::vector<Box>& boxes,
                           const std::vector<uint32_t>& keep) {
    std::vector<Col> palette;
    // Kept colours come first; a pixel equal to one has distance 0, and ties in nearestIn favour
    // earlier entries.
    for (uint32_t k : keep)
        palette.push_back(unpack(k));
    for (const Box& b : boxes) {
        double r = 0, g = 0, bl = 0;
        for (size_t k = b.begin; k < b.end; ++k) {
            r += channel(pixels[k], 0);
            g += channel(pixels[k], 1);
            bl += channel(pixels[k], 2);
        }
        double n = static_cast<double>(b.end - b.begin);
        // The box mean is rounded through pack so every palette entry is an exact 8-bit colour.
        palette.push_back(unpack(pack(Col{r / n, g / n, bl / n})));
    }
    return palette;
}

int nearestIn(const std::vector<Col>& palette, Col c) {
    int best = 0;
    double bd = 1e18;
    for (size_t i = 0; i < palette.size(); ++i) {
        double dr = palette[i].r - c.r, dg = palette[i].g - c.g, db = palette[i].b - c.b;
        // Weighted by each channel's share of brightness, so green differences count most.
        double d = 0.30 * dr * dr + 0.59 * dg * dg + 0.11 * db * db;
        if (d < bd) {
            bd = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Every pixel to its nearest palette colour, with Floyd-Steinberg error
// diffusion when `dither` is set.
Image mapToPalette(const Image& src, const std::vector<Col>& palette, bool dither) {
    Image out(src.width(), src.height());
    // cur holds error carried into this row, nxt gathers error for the row below; they swap after
    // each row and nxt is cleared first.
    std::vector<Col> cur(static_cast<size_t>(src.width())), nxt(static_cast<size_t>(src.width()));
    auto add = [](Col& t, Col e, double k) {
        t.r += e.r * k;
        t.g += e.g * k;
        t.b += e.b * k;
    };
    for (int y = 0; y < src.height(); ++y) {
        std::fill(nxt.begin(), nxt.end(), Col{});
        for (int x = 0; x < src.width(); ++x) {
            Col c = src.col(x, y);
            // Clamping after adding carried error stops accumulated error from pushing values
            // outside 0..255.
            if (dither) c = clampCol(Col{c.r + cur[x].r, c.g + cur[x].g, c.b + cur[x].b});
            Col p = palette[nearestIn(palette, c)];
            out.setCol(x, y, p);
            if (!dither) continue;
            Col e{c.r - p.r, c.g - p.g, c.b - p.b};
            // Weights 7, 3, 5, 1 sixteenths sum to one; shares that would fall outside the image
            // at the edges are dropped.
            if (x + 1 < src.width()) add(cur[x + 1], e, 7.0 / 16);
            if (x > 0) add(nxt[x - 1], e, 3.0 / 16);
            add(nxt[x], e, 5.0 / 16);
            if (x + 1 < src.width()) add(nxt[x + 1], e, 1.0 / 16);
        }
        std::swap(cur, nxt);
    }
    return out;
}

}  // namespace

Image quantize(const Image& src, int maxColours, bool dither, const std::vector<uint32_t>& keep) {
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(src.width()) * src.height());
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            pixels.push_back(src.at(x, y));
    // The cut gets the colours left after the kept ones: maxColours 16 with 2 kept allows up to 14
    // box means. medianCut reorders this copy, while mapToPalette reads the untouched src.
    const std::vector<Box> boxes = medianCut(pixels, maxColours - static_cast<int>(keep.size()));
    return mapToPalette(src, paletteOf(pixels, boxes, keep), dither);
}

}  // namespace artgen
