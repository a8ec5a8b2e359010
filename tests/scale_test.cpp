// Whole-number scaling: the scale a window is shown at, where the pointer lands, where a
// changed rectangle goes; and the placement of the windows at a scale and with a frame that the
// window manager tells late.
#include "platform/Scale.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/headless/HeadlessPlatform.h"
#include "program/ProgramApp.h"

namespace korvane {
namespace {

TEST(Scale, WindowScaleIsTheLargestThatFitsNinetyFivePercentOfTheUsableArea) {
    const struct {
        int w, h;
        FrameExtents frame;
        int want;
    } cases[] = {
        {1024, 768, {}, 1},
        {1920, 1080, {}, 2},
        {1920, 1080, {1, 21, 1, 1}, 2},
        {2560, 1440, {}, 2},
        {3840, 2160, {}, 4},
        {3840, 2160, {4, 40, 4, 4}, 4},
        {7680, 4320, {}, 8},
        // 960 + 22 is more than 95% of 1024 rows: the frame decides.
        {1400, 1024, {}, 2},
        {1400, 1024, {1, 21, 1, 1}, 1},
        {1280, 1024, {}, 1},
        // A panel that takes 60 rows of a 1080-row screen leaves no room for 2x.
        {1920, 1020, {1, 21, 1, 1}, 1},
        // Exactly 95%: 1280 + 0 = 0.95 * 1347.37..; 20 * 1280 <= 19 * 1348.
        {1348, 1011, {}, 2},
        {1347, 1011, {}, 1},
        // Smaller than the window itself: 1x all the same.
        {600, 400, {}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scale::windowScale(c.w, c.h, c.frame, 640, 480), c.want)
            << c.w << "x" << c.h << " frame top " << c.frame.top;
}

TEST(Scale, FullscreenScaleFillsTheWholeScreen) {
    const struct {
        int w, h, want;
    } cases[] = {
        {1024, 768, 1}, {1920, 1080, 2}, {2560, 1440, 3}, {3840, 2160, 4}, {600, 400, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scale::fullscreenScale(c.w, c.h, 640, 480), c.want) << c.w << "x" << c.h;
    // Centred with black bars: 2x on 1920 by 1080 leaves 320 at each side and 60 above.
    const scale::View v = scale::centred(2, 1920, 1080, 640, 480);
    EXPECT_EQ(v.x, 320);
    EXPECT_EQ(v.y, 60);
}

TEST(Scale, ParseScaleTakesWholeNumbersFromOneToTheMaximum) {
    const struct {
        const char* text;
        std::optional<int> want;
    } cases[] = {
        {"1", 1},
        {"2", 2},
        {"4", 4},
        {"02", 2},
        {"16", 16},
        {"17", std::nullopt},
        {"0", std::nullopt},
        {"-2", std::nullopt},
        {"2x", std::nullopt},
        {" 2", std::nullopt},
        {"1.5", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scale::parseScale(c.text), c.want) << c.text;
}

TEST(Scale, EveryWindowPixelOfABlockLandsOnItsImagePixel) {
    for (const scale::View v : {scale::View{1, 0, 0}, scale::View{2, 0, 0}, scale::View{4, 0, 0},
                                scale::View{3, 320, 60}, scale::View{2, -5, 7}}) {
        SCOPED_TRACE("factor " + std::to_string(v.factor) + " at " + std::to_string(v.x));
        for (int ix = -2; ix < 12; ++ix) {
            const forms::Rect block = scale::toWindow(v, {ix, ix + 1, 1, 1});
            EXPECT_EQ(block.w, v.factor);
            EXPECT_EQ(block.h, v.factor);
            for (int dx = 0; dx < v.factor; ++dx)
                for (int dy = 0; dy < v.factor; ++dy)
                    EXPECT_EQ(scale::toImage(v, block.x + dx, block.y + dy),
                              (scale::Point{ix, ix + 1}));
        }
    }
    // The last screen pixel of a 2x window is the image's last pixel; the bar left of a
    // centred image lies left of it.
    EXPECT_EQ(scale::toImage({2, 0, 0}, 1279, 959), (scale::Point{639, 479}));
    EXPECT_EQ(scale::toImage({2, 320, 60}, 319, 59), (scale::Point{-1, -1}));
    EXPECT_EQ(scale::toWindow({2, 320, 60}, {3, 4, 5, 6}), (forms::Rect{326, 68, 10, 12}));
}

// A screen of any size at a given scale, whose window manager tells the frame only later.
struct ScaledPlatform : HeadlessPlatform {
    int w, h, factor;
    FrameExtents frame;
    ScaledPlatform(int w_, int h_, int f, FrameExtents fr) : w(w_), h(h_), factor(f), frame(fr) {}
    int screenWidth() override { return w; }
    int screenHeight() override { return h; }
    FrameExtents frameExtents() override { return frame; }
    int clientScale() override { return factor; }
    const Window& window(int id) const { return windows().at(id); }
};

TEST(ScaledPlacement, TheWholeWindowIsCentredAtTheScaleAndWithTheFrameLearntLater) {
    // 2560 by 1440 at 2x with openbox's frame: the outer window is 1282 by 982.
    ScaledPlatform platform(2560, 1440, 2, {});
    ProgramApp app(platform, AppOptions{"/nowhere", std::nullopt});
    // A window's id is its place in the program's list.
    constexpr int kTitleWindow = 0, kGameWindow = 1;
    app.start();
    EXPECT_EQ(platform.window(kTitleWindow).left, 640);  // (2560 - 1280) / 2, no frame yet
    EXPECT_EQ(platform.window(kTitleWindow).top, 240);
    // The window manager frames the window after it is shown, and the scale may follow.
    platform.frame = {1, 21, 1, 1};
    platform.factor = 1;
    app.frameChanged();
    EXPECT_EQ(platform.window(kTitleWindow).left, (2560 - 642) / 2);
    EXPECT_EQ(platform.window(kTitleWindow).top, (1440 - 502) / 2);
    platform.factor = 2;
    app.frameChanged();
    EXPECT_EQ(platform.window(kTitleWindow).left, 639);
    EXPECT_EQ(platform.window(kTitleWindow).top, 229);

    // The game window takes the same place; leaving it brings the title back where it was.
    app.openWindow("game");
    app.settle();
    EXPECT_EQ(platform.window(kGameWindow).left, 639);
    EXPECT_EQ(platform.window(kGameWindow).top, 229);
    app.windowMoved(100, 50);
    app.closeWindow();
    EXPECT_EQ(platform.window(kTitleWindow).left, 100);
    EXPECT_EQ(platform.window(kTitleWindow).top, 50);
    // Moved by the player (or by the way back from the game): a late frame moves it no more.
    platform.frame = {2, 30, 2, 2};
    app.frameChanged();
    EXPECT_EQ(platform.window(kTitleWindow).left, 100);
    EXPECT_EQ(platform.window(kTitleWindow).top, 50);
}

}  // namespace
}  // namespace korvane
