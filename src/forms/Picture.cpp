#include "forms/Picture.h"

#include <algorithm>

namespace korvane::forms {

Picture::Picture(int width, int height, uint32_t fill)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      data_(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill) {}

void Picture::fill(uint32_t c) {
    std::fill(data_.begin(), data_.end(), c);
}

void Picture::fillRect(int x, int y, int w, int h, uint32_t c) {
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(width_, x + std::max(0, w)), y1 = std::min(height_, y + std::max(0, h));
    for (int yy = y0; yy < y1; ++yy)
        std::fill(data_.begin() + static_cast<long>(index(x0, yy)),
                  data_.begin() + static_cast<long>(index(x0, yy)) + std::max(0, x1 - x0), c);
}

void Picture::resize(int width, int height, uint32_t fill) {
    Picture next(width, height, fill);
    BitBlt(next, 0, 0, width_, height_, *this, 0, 0, Rop::SrcCopy);
    *this = std::move(next);
}

namespace {

// The row loops of the two combining operations. Source and destination never overlap here
// (a picture copied onto itself is copied aside first), so the compiler may work on several
// pixels at once; blocks of eight let it do so at every optimisation level.
void orRow(uint32_t* __restrict d, const uint32_t* __restrict s, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k)
            d[i + k] |= s[i + k];
    for (; i < n; ++i)
        d[i] |= s[i];
}

void andRow(uint32_t* __restrict d, const uint32_t* __restrict s, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k)
            d[i + k] &= s[i + k];
    for (; i < n; ++i)
        d[i] &= s[i];
}

}  // namespace

int BitBlt(Picture& dst, int x, int y, int w, int h, const Picture& src, int xs, int ys, Rop rop) {
    if (w <= 0 || h <= 0) return 1;
    // Clip the rectangle so that both the source and the destination stay inside their images.
    int i0 = 0, j0 = 0, i1 = w, j1 = h;
    i0 = std::max({i0, -x, rop == Rop::Blackness ? i0 : -xs});
    j0 = std::max({j0, -y, rop == Rop::Blackness ? j0 : -ys});
    i1 = std::min({i1, dst.width() - x, rop == Rop::Blackness ? i1 : src.width() - xs});
    j1 = std::min({j1, dst.height() - y, rop == Rop::Blackness ? j1 : src.height() - ys});
    if (i0 >= i1 || j0 >= j1) return 1;
    // Same image as source and destination: copy the source first so overlaps stay right.
    const Picture* from = &src;
    Picture copy;
    if (&src == &dst && rop != Rop::Blackness) {
        copy = src;
        from = &copy;
    }
    uint32_t* const out = dst.data().data();
    const uint32_t* const in = from->data().data();
    const int n = i1 - i0;
    for (int j = j0; j < j1; ++j) {
        uint32_t* d = out + static_cast<size_t>(y + j) * static_cast<size_t>(dst.width()) +
                      static_cast<size_t>(x + i0);
        if (rop == Rop::Blackness) {
            std::fill_n(d, n, kBlack);
            continue;
        }
        const uint32_t* s = in + static_cast<size_t>(ys + j) * static_cast<size_t>(from->width()) +
                            static_cast<size_t>(xs + i0);
        switch (rop) {
            case Rop::SrcCopy:
                std::copy_n(s, n, d);
                break;
            case Rop::SrcPaint:
                orRow(d, s, n);
                break;
            case Rop::SrcAnd:
                andRow(d, s, n);
                break;
            case Rop::Blackness:
                break;
        }
    }
    return 1;
}

}  // namespace korvane::forms
