#include "forms/Picture.h"

#include <algorithm>

namespace korvane::forms {

Picture::Picture(int width, int height, uint32_t fill)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      data_(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill) {}

void Picture::fill(uint32_t c) { std::fill(data_.begin(), data_.end(), c); }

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
    auto& out = dst.data();
    const auto& in = from->data();
    for (int j = j0; j < j1; ++j) {
        const size_t d = static_cast<size_t>(y + j) * static_cast<size_t>(dst.width()) +
                         static_cast<size_t>(x + i0);
        const size_t s = static_cast<size_t>(ys + j) * static_cast<size_t>(from->width()) +
                         static_cast<size_t>(xs + i0);
        const int n = i1 - i0;
        switch (rop) {
            case Rop::SrcCopy:
                std::copy_n(in.begin() + static_cast<long>(s), n, out.begin() + static_cast<long>(d));
                break;
            case Rop::SrcPaint:
                for (int i = 0; i < n; ++i) out[d + static_cast<size_t>(i)] |= in[s + static_cast<size_t>(i)];
                break;
            case Rop::SrcAnd:
                for (int i = 0; i < n; ++i) out[d + static_cast<size_t>(i)] &= in[s + static_cast<size_t>(i)];
                break;
            case Rop::Blackness:
                std::fill_n(out.begin() + static_cast<long>(d), n, kBlack);
                break;
        }
    }
    return 1;
}

}  // namespace korvane::forms
