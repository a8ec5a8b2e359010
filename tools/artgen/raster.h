// Small raster toolkit shared by the artwork generator: an RGB image, a Cairo
// canvas with alpha, a seeded random source, periodic noise, palette
// reduction and PNG output. Everything here is deterministic.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace artgen {

// A colour with channels 0..255 kept as doubles while painting.
struct Col {
    double r = 0, g = 0, b = 0;
};

Col mix(Col a, Col b, double t);
Col scale(Col c, double k);
Col clampCol(Col c);
uint32_t pack(Col c);
Col unpack(uint32_t p);
inline Col rgb(double r, double g, double b) {
    return Col{r, g, b};
}

// splitmix64: a tiny, well-mixed generator so every picture is repeatable.
class Rng {
  public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t next();
    double uniform();  // [0, 1)
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }

  private:
    uint64_t state_;
};

// Value noise that repeats every `period` pixels in x and y, built from
// lattices whose cell counts divide the period, so tiles join seamlessly.
double periodicNoise(double x, double y, int period, int cells, uint32_t seed);
double periodicFbm(double x, double y, int period, int baseCells, int octaves, uint32_t seed);

// 24-bit image, pixels stored as 0x00RRGGBB.
class Image {
  public:
    Image() = default;
    Image(int w, int h, uint32_t fill = 0);
    int width() const { return w_; }
    int height() const { return h_; }
    uint32_t at(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x]; }
    void set(int x, int y, uint32_t p) { px_[static_cast<size_t>(y) * w_ + x] = p; }
    void setCol(int x, int y, Col c) { set(x, y, pack(c)); }
    Col col(int x, int y) const { return unpack(at(x, y)); }
    void blit(const Image& src, int dx, int dy);
    void blitRect(const Image& src, int sx, int sy, int w, int h, int dx, int dy);
    Image sub(int x, int y, int w, int h) const;
    Image scaledNearest(int k) const;
    size_t distinctColours() const;
    bool writePng(const std::string& path) const;

  private:
    int w_ = 0, h_ = 0;
    std::vector<uint32_t> px_;
};

// A Cairo ARGB surface to paint on with antialiasing and transparency.
class Canvas {
  public:
    Canvas(int w, int h);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    cairo_t* cr() const { return cr_; }
    int width() const { return w_; }
    int height() const { return h_; }
    // Un-premultiplied colour and coverage (0..1) of one pixel.
    void rgba(int x, int y, Col& c, double& a) const;
    double alpha(int x, int y) const;
    // Paint an image into the canvas at (x, y), fully opaque.
    void putImage(const Image& img, int x, int y);
    // Composite the canvas over `dst` at (x, y).
    void over(Image& dst, int x, int y) const;
    Image toImage(Col background) const;

  private:
    int w_, h_;
    cairo_surface_t* surf_;
    cairo_t* cr_;
};

void setSource(cairo_t* cr, Col c, double a = 1.0);

// A soft round glow of colour `c` centred on (x, y): alpha `a` at the middle, fading to
// nothing at radius `r`.
void radialGlow(cairo_t* cr, double x, double y, double r, Col c, double a);

// Reduce an image to at most `maxColours` colours by median cut, with
// Floyd-Steinberg error diffusion when `dither` is set. Colours listed in
// `keep` are placed in the palette and are reproduced exactly.
Image quantize(const Image& src, int maxColours, bool dither,
               const std::vector<uint32_t>& keep = {});

}  // namespace artgen
