// In-memory RGB images and the rectangle copy that every drawing in the game goes through.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane::forms {

// Colours are 0x00RRGGBB.
constexpr uint32_t rgb(int r, int g, int b) {
    return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
           static_cast<uint32_t>(b);
}
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    int right() const { return x + w; }
    int bottom() const { return y + h; }
    bool contains(const Rect& o) const {
        return o.x >= x && o.y >= y && o.right() <= right() && o.bottom() <= bottom();
    }
    bool operator==(const Rect&) const = default;
};
Rect intersect(const Rect& a, const Rect& b);
// The smallest rectangle holding both (an empty one adds nothing).
Rect unite(const Rect& a, const Rect& b);

// A few rectangles that together hold every pixel changed since the list was last cleared.
// Overlapping rectangles are merged; past a handful, the two whose union wastes the least
// are, so the list stays short whatever is drawn.
class Damage {
  public:
    static constexpr size_t kMost = 8;
    void add(Rect r);
    void add(const Damage& other) {
        for (const Rect& r : other.rects_)
            add(r);
    }
    bool empty() const { return rects_.empty(); }
    const std::vector<Rect>& rects() const { return rects_; }
    void clear() { rects_.clear(); }

  private:
    std::vector<Rect> rects_;
};

class Picture {
  public:
    // A picture keeps up to two damage logs: log 0 belongs to the picture box showing it
    // (what the screen has not shown yet), log 1 to the program (what changed since some copy
    // of its own). A picture with no log open, like the sheets, pays nothing for them.
    static constexpr int kLogs = 2;

    Picture() = default;
    Picture(int width, int height, uint32_t fill = kBlack);

    int width() const { return width_; }
    int height() const { return height_; }
    Rect bounds() const { return {0, 0, width_, height_}; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    // Reading or writing outside the image is ignored (reads give black).
    uint32_t pixel(int x, int y) const { return contains(x, y) ? data_[index(x, y)] : kBlack; }
    void setPixel(int x, int y, uint32_t c) {
        if (!contains(x, y) || data_[index(x, y)] == c) return;
        data_[index(x, y)] = c;
        if (watched_) markDamage({x, y, 1, 1});
    }
    void fill(uint32_t c);
    void fillRect(int x, int y, int w, int h, uint32_t c);
    // Resizing keeps the pixels that still fit and fills the rest with `fill`.
    void resize(int width, int height, uint32_t fill = kBlack);

    const std::vector<uint32_t>& data() const { return data_; }
    // Writing through here is invisible to the damage logs: mark what was changed.
    std::vector<uint32_t>& data() { return data_; }
    // Same size, same pixels; the logs do not count.
    bool operator==(const Picture& o) const {
        return width_ == o.width_ && height_ == o.height_ && data_ == o.data_;
    }

    // ---- damage ----
    // Opens a log that starts with the whole picture in it: its reader has seen nothing yet.
    void watch(int log);
    bool watching(int log) const { return (watched_ >> log) & 1u; }
    bool watched() const { return watched_ != 0; }
    const Damage& damage(int log) const { return logs_[static_cast<size_t>(log)]; }
    void clearDamage(int log) { logs_[static_cast<size_t>(log)].clear(); }
    // Adds the rectangle (clipped to the picture) to every open log.
    void markDamage(Rect r);

  private:
    size_t index(int x, int y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
    }
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> data_;
    unsigned watched_ = 0;
    std::array<Damage, kLogs> logs_{};
};

enum class Rop { SrcCopy, SrcPaint, SrcAnd, Blackness };

// Copies the w by h rectangle at (xs, ys) of src onto (x, y) of dst, combined by rop.
// Only pixels that lie inside both images are touched; everything else is skipped. A watched
// destination logs the rectangle round the pixels that really changed, so a copy that writes
// the pixels already there logs nothing.
// Returns 1 like the platform call it stands for; nothing reads the result.
int BitBlt(Picture& dst, int x, int y, int w, int h, const Picture& src, int xs, int ys, Rop rop);

}  // namespace korvane::forms
