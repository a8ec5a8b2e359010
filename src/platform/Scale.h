// Whole-number scaling of a window's image on the screen: which scale to show it at, where a
// screen point lands in the image, where a changed part of the image lands on the screen.
// Pure arithmetic, shared by the edge and its tests.
#pragma once

#include <algorithm>
#include <optional>
#include <string_view>

#include "forms/Picture.h"
#include "platform/Platform.h"

namespace korvane::scale {

// The most a window is ever enlarged by, also for KORVANE_SCALE.
constexpr int kMaxScale = 16;

// The largest whole scale at which a client area of `client_w` by `client_h`, frame included,
// fits within 95% of the usable width and height of the display; 1 when even that does not fit.
constexpr int windowScale(int usable_w, int usable_h, FrameExtents frame, int client_w,
                          int client_h) {
    int n = 1;
    // 95% without rounding: 20 * size <= 19 * room.
    while (n < kMaxScale && 20 * ((n + 1) * client_w + frame.left + frame.right) <= 19 * usable_w &&
           20 * ((n + 1) * client_h + frame.top + frame.bottom) <= 19 * usable_h)
        ++n;
    return n;
}

// The largest whole scale at which the image fits the whole screen (fullscreen); at least 1.
constexpr int fullscreenScale(int screen_w, int screen_h, int client_w, int client_h) {
    if (client_w <= 0 || client_h <= 0) return 1;
    return std::clamp(std::min(screen_w / client_w, screen_h / client_h), 1, kMaxScale);
}

// KORVANE_SCALE's value: a whole number from 1 to kMaxScale, or nothing.
constexpr std::optional<int> parseScale(std::string_view text) {
    if (text.empty() || text.size() > 2) return std::nullopt;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > kMaxScale) return std::nullopt;
    return n;
}

// How one window shows its image: each image pixel is a `factor` by `factor` block, the image's
// top-left corner at (x, y) of the window (not 0 in fullscreen, where the image is centred).
struct View {
    int factor = 1;
    int x = 0, y = 0;
};

// Integer division rounding down, also for points left of or above the image.
constexpr int floorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The image pixel under window pixel (x, y): every window pixel of a block lands on its pixel.
struct Point {
    int x = 0, y = 0;
    constexpr bool operator==(const Point&) const = default;
};
constexpr Point toImage(const View& v, int x, int y) {
    return {floorDiv(x - v.x, v.factor), floorDiv(y - v.y, v.factor)};
}

// Where a rectangle of the image lies in the window.
constexpr forms::Rect toWindow(const View& v, const forms::Rect& r) {
    return {v.x + r.x * v.factor, v.y + r.y * v.factor, r.w * v.factor, r.h * v.factor};
}

// The view of an image of `image_w` by `image_h` at `factor`, centred in a window of
// `window_w` by `window_h` (the same size as the scaled image outside fullscreen).
constexpr View centred(int factor, int window_w, int window_h, int image_w, int image_h) {
    return {factor, (window_w - image_w * factor) / 2, (window_h - image_h * factor) / 2};
}

}  // namespace korvane::scale
