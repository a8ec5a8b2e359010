#include "forms/Picture.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace korvane::forms {

// ---- rectangles and damage ----

Rect intersect(const Rect& a, const Rect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.right(), b.right()), y1 = std::min(a.bottom(), b.bottom());
    if (x0 >= x1 || y0 >= y1) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect unite(const Rect& a, const Rect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.right(), b.right()), y1 = std::max(a.bottom(), b.bottom());
    return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

long long area(const Rect& r) {
    return r.empty() ? 0 : static_cast<long long>(r.w) * r.h;
}

bool overlaps(const Rect& a, const Rect& b) {
    return !intersect(a, b).empty();
}

}  // namespace

void Damage::add(Rect r) {
    if (r.empty()) return;
    // Swallow every rectangle that overlaps the new one, growing it, until none does.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rects_.size(); ++i) {
            if (rects_[i].contains(r)) return;
            if (r.contains(rects_[i]) || overlaps(rects_[i], r)) {
                r = unite(r, rects_[i]);
                rects_.erase(rects_.begin() + static_cast<long>(i));
                merged = true;
                break;
            }
        }
    }
    rects_.push_back(r);
    while (rects_.size() > kMost) {
        size_t bi = 0, bj = 1;
        long long best = std::numeric_limits<long long>::max();
        for (size_t i = 0; i < rects_.size(); ++i)
            for (size_t j = i + 1; j < rects_.size(); ++j) {
                const long long waste =
                    area(unite(rects_[i], rects_[j])) - area(rects_[i]) - area(rects_[j]);
                if (waste < best) best = waste, bi = i, bj = j;
            }
        const Rect u = unite(rects_[bi], rects_[bj]);
        rects_.erase(rects_.begin() + static_cast<long>(bj));
        rects_.erase(rects_.begin() + static_cast<long>(bi));
        add(u);
    }
}

// ---- pictures ----

Picture::Picture(int width, int height, uint32_t fill)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      data_(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill) {}

void Picture::watch(int log) {
    watched_ |= 1u << log;
    logs_[static_cast<size_t>(log)].clear();
    logs_[static_cast<size_t>(log)].add(bounds());
}

void Picture::markDamage(Rect r) {
    if (!watched_) return;
    r = intersect(r, bounds());
    for (int log = 0; log < kLogs; ++log)
        if (watching(log)) logs_[static_cast<size_t>(log)].add(r);
}

void Picture::fill(uint32_t c) {
    fillRect(0, 0, width_, height_, c);
}

namespace {

// Where a row of n pixels changes: [first, last) of the pixels that differ, or first == last
// when none does.
struct Span {
    int first = 0, last = 0;
};

Span differing(const uint32_t* d, const uint32_t* s, int n) {
    if (std::memcmp(d, s, static_cast<size_t>(n) * sizeof *d) == 0) return {};
    int a = 0;
    while (a < n && d[a] == s[a])
        ++a;
    int b = n;
    while (b > a && d[b - 1] == s[b - 1])
        --b;
    return {a, b};
}

Span differing(const uint32_t* d, uint32_t c, int n) {
    int a = 0;
    while (a < n && d[a] == c)
        ++a;
    if (a == n) return {};
    int b = n;
    while (b > a && d[b - 1] == c)
        --b;
    return {a, b};
}

// Collects the rows a drawing call changed into rectangles: consecutive changed rows make
// one rectangle round their spans, and a row left alone closes it.
class RowDamage {
  public:
    RowDamage(Picture& p, int x0) : p_(p), x0_(x0) {}
    ~RowDamage() { flush(); }
    RowDamage(const RowDamage&) = delete;
    RowDamage& operator=(const RowDamage&) = delete;
    void row(int y, Span s) {
        if (s.first >= s.last) {
            flush();
            return;
        }
        open_ = unite(open_, Rect{x0_ + s.first, y, s.last - s.first, 1});
    }

  private:
    void flush() {
        p_.markDamage(open_);
        open_ = {};
    }
    Picture& p_;
    int x0_;
    Rect open_;
};

}  // namespace

void Picture::fillRect(int x, int y, int w, int h, uint32_t c) {
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(width_, x + std::max(0, w)), y1 = std::min(height_, y + std::max(0, h));
    if (x0 >= x1 || y0 >= y1) return;
    const int n = x1 - x0;
    if (!watched_) {
        for (int yy = y0; yy < y1; ++yy)
            std::fill_n(data_.begin() + static_cast<long>(index(x0, yy)), n, c);
        return;
    }
    RowDamage damage(*this, x0);
    for (int yy = y0; yy < y1; ++yy) {
        uint32_t* row = data_.data() + index(x0, yy);
        const Span s = differing(row, c, n);
        std::fill(row + s.first, row + s.last, c);
        damage.row(yy, s);
    }
}

void Picture::resize(int width, int height, uint32_t fill) {
    // The same size keeps every pixel where it is: nothing to build again.
    if (std::max(0, width) == width_ && std::max(0, height) == height_) {
        markDamage(bounds());
        return;
    }
    Picture next(width, height, fill);
    BitBlt(next, 0, 0, width_, height_, *this, 0, 0, Rop::SrcCopy);
    next.watched_ = watched_;
    next.logs_ = std::move(logs_);
    *this = std::move(next);
    markDamage(bounds());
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

// The same for a watched destination, telling which pixels changed.
template <class Op>
Span combineRow(uint32_t* d, const uint32_t* s, int n, Op op) {
    Span span{n, 0};
    for (int i = 0; i < n; ++i) {
        const uint32_t v = op(d[i], s[i]);
        if (v == d[i]) continue;
        d[i] = v;
        span.first = std::min(span.first, i);
        span.last = i + 1;
    }
    return span.first < span.last ? span : Span{};
}

// One row of `n` pixels through the operation, into a picture whose changes are watched:
// returns the pixels that really changed.
Span watchedRow(uint32_t* d, const uint32_t* s, int n, Rop rop) {
    Span span;
    switch (rop) {
        case Rop::SrcCopy:
            span = differing(d, s, n);
            std::copy(s + span.first, s + span.last, d + span.first);
            break;
        case Rop::SrcPaint:
            span = combineRow(d, s, n, [](uint32_t a, uint32_t b) { return a | b; });
            break;
        case Rop::SrcAnd:
            span = combineRow(d, s, n, [](uint32_t a, uint32_t b) { return a & b; });
            break;
        case Rop::Blackness:
            break;
    }
    return span;
}

// The same into a picture nobody watches.
void plainRow(uint32_t* d, const uint32_t* s, int n, Rop rop) {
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
    if (rop == Rop::Blackness) {
        dst.fillRect(x + i0, y + j0, i1 - i0, j1 - j0, kBlack);
        return 1;
    }
    // Same image as source and destination: copy the source first so overlaps stay right.
    const Picture* from = &src;
    Picture copy;
    if (&src == &dst) {
        copy = src;
        from = &copy;
    }
    uint32_t* const out = dst.data().data();
    const uint32_t* const in = from->data().data();
    const int n = i1 - i0;
    const bool watched = dst.watched();
    RowDamage damage(dst, x + i0);
    for (int j = j0; j < j1; ++j) {
        uint32_t* d = out + static_cast<size_t>(y + j) * static_cast<size_t>(dst.width()) +
                      static_cast<size_t>(x + i0);
        const uint32_t* s = in + static_cast<size_t>(ys + j) * static_cast<size_t>(from->width()) +
                            static_cast<size_t>(xs + i0);
        if (watched)
            damage.row(y + j, watchedRow(d, s, n, rop));
        else
            plainRow(d, s, n, rop);
    }
    return 1;
}

}  // namespace korvane::forms
