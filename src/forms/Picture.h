// In-memory RGB images and the rectangle copy that every drawing in the game goes through.
#pragma once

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

class Picture {
  public:
    Picture() = default;
    Picture(int width, int height, uint32_t fill = kBlack);

    int width() const { return width_; }
    int height() const { return height_; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    // Reading or writing outside the image is ignored (reads give black).
    uint32_t pixel(int x, int y) const { return contains(x, y) ? data_[index(x, y)] : kBlack; }
    void setPixel(int x, int y, uint32_t c) {
        if (contains(x, y)) data_[index(x, y)] = c;
    }
    void fill(uint32_t c);
    void fillRect(int x, int y, int w, int h, uint32_t c);
    // Resizing keeps the pixels that still fit and fills the rest with `fill`.
    void resize(int width, int height, uint32_t fill = kBlack);

    const std::vector<uint32_t>& data() const { return data_; }
    std::vector<uint32_t>& data() { return data_; }
    bool operator==(const Picture&) const = default;

  private:
    size_t index(int x, int y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
    }
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> data_;
};

enum class Rop { SrcCopy, SrcPaint, SrcAnd, Blackness };

// Copies the w by h rectangle at (xs, ys) of src onto (x, y) of dst, combined by rop.
// Only pixels that lie inside both images are touched; everything else is skipped.
// Returns 1 like the platform call it stands for; nothing reads the result.
int BitBlt(Picture& dst, int x, int y, int w, int h, const Picture& src, int xs, int ys, Rop rop);

}  // namespace korvane::forms
