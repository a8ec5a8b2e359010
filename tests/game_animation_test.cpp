// The board's clock: the five frames of an appearing block and of a burst, a cleared stage
// moving on (and wrapping to stage 0), and a full board running into the game-over bursts.
#include <string>
#include <vector>

#include "game_support.h"

namespace korvane::gametest {
namespace {

TEST(BoardClock, AppearingBlueBlockShowsItsFiveFramesThenSettles) {
    AppDir dir;
    dir.write(0, makeStage({{3, 4, 3}}, 4, 0, 0, 1));
    auto d = startStage(dir);
    FrmGame& g = game(*d);
    ASSERT_EQ(g.Board(3, 4), 35);
    const int codes[5] = {34, 33, 32, 31, 3};
    const int sourceY[5] = {120, 90, 60, 30, 0};
    for (int tick = 0; tick < 5; ++tick) {
        SCOPED_TRACE("tick " + std::to_string(tick + 1));
        run(*d, {"wait 100"});
        EXPECT_EQ(g.Board(3, 4), codes[tick]);
        EXPECT_TRUE(
            sameAsSheet(g.picSurface0->image(), 275, 225, 30, 30, Pic::Isi, 60, sourceY[tick]));
        // Only the settled block goes into the back buffer, on the fifth tick.
        if (tick < 4) {
            EXPECT_TRUE(showsGround(g.picSurface1, g, 3, 4));
            EXPECT_EQ(g.BlockCount, 0);
        } else {
            EXPECT_TRUE(showsBlock(g.picSurface1, 3, 4, 3));
            EXPECT_EQ(g.BlockCount, 1);
        }
        // Elsewhere the visible play area is the back buffer.
        forms::Picture shown = crop(g.picSurface0->image(), 140, 60, 360, 360);
        forms::Picture buffer = crop(g.picSurface1, 140, 60, 360, 360);
        paste(shown, 135, 165, 30, 30, Pic::Isi, 60, 0);
        paste(buffer, 135, 165, 30, 30, Pic::Isi, 60, 0);
        EXPECT_TRUE(samePicture(shown, buffer));
    }
}

// A red orb bursts at a corner of the board; the frame square reaches beyond the cell and
// is wiped by the copy of the play area on the next tick.
struct BurstCase {
    const char* name;
    int x, y;            // the orb
    int col, row, side;  // the bulb that fires through it
    int pressX, pressY;
    int left, top;  // where the 60 by 60 frame stands
};

const std::vector<BurstCase> kBursts = {
    {"TopLeft", 0, 0, 0, 0, 0, 195, 70, 170, 95},
    {"BottomRight", 8, 8, 0, 8, 3, 150, 355, 410, 335},
};

class BurstFrames : public ::testing::TestWithParam<BurstCase> {};

TEST_P(BurstFrames, ShowMaskThenFrameAtTheSourceRows) {
    const BurstCase& c = GetParam();
    AppDir dir;
    // A blue block out of the way keeps the stage from being cleared.
    dir.write(0, makeStage({{c.x, c.y, 8}, {4, 4, 3}}, c.col, c.row, c.side, 3));
    auto d = startStage(dir);
    FrmGame& g = game(*d);
    run(*d, {"wait 500", "click " + std::to_string(c.pressX) + " " + std::to_string(c.pressY)});
    ASSERT_EQ(g.Board(c.x, c.y), 185);
    ASSERT_EQ(g.BlockCount, 2);
    const int codes[5] = {184, 183, 182, 181, 0};
    const int sourceY[5] = {240, 180, 120, 60, 0};
    for (int tick = 0; tick < 5; ++tick) {
        SCOPED_TRACE("tick " + std::to_string(tick + 1));
        run(*d, {"wait 100"});
        EXPECT_EQ(g.Board(c.x, c.y), codes[tick]);
        EXPECT_EQ(g.BlockCount, tick < 4 ? 2 : 1);
        forms::Picture expected = g.picSurface0->image();
        for (int y = 60; y < 420; ++y)
            for (int x = 140; x < 500; ++x)
                expected.setPixel(x, y, g.picSurface1.pixel(x, y));
        overlay(expected, c.left, c.top, 60, 60, Pic::Bakuhatu, 0, sourceY[tick], 480,
                sourceY[tick]);
        EXPECT_TRUE(samePicture(g.picSurface0->image(), expected));
        EXPECT_TRUE(showsGround(g.picSurface1, g, c.x, c.y));
    }
    // Nothing is left of it on the next tick.
    run(*d, {"wait 100"});
    EXPECT_TRUE(playAreaShowsBackBuffer(g));
}

INSTANTIATE_TEST_SUITE_P(Board, BurstFrames, ::testing::ValuesIn(kBursts),
                         [](const auto& info) { return std::string(info.param.name); });

// The digits of the stage number on the visible surface, and black after them.
::testing::AssertionResult showsStageNumber(FrmGame& g, const std::string& digits) {
    const forms::Picture& s = g.picSurface0->image();
    for (size_t i = 0; i < 5; ++i) {
        const int x = 175 + 25 * static_cast<int>(i);
        ::testing::AssertionResult r =
            i < digits.size()
                ? sameAsSheet(s, x, 430, 25, 40, Pic::Suzi, 25 * (digits[i] - '0'), 0)
                : samePicture(crop(s, x, 430, 25, 40), forms::Picture(25, 40, forms::kBlack));
        if (!r) return r << " (digit place " << i << ")";
    }
    return ::testing::AssertionSuccess();
}

TEST(BoardClock, ClearingTheLastStageWrapsToStageZero) {
    AppDir dir;
    for (int n = 0; n < 10; ++n)
        dir.write(n, makeStage({{0, 0, 3}, {1, 0, 3}, {2, 0, 3}}, 4, 0, 0, 3));
    dir.write(10, makeStage({{4, 0, 8}}, 4, 0, 0, 1));
    auto d = startStage(dir, 10);
    FrmGame& g = game(*d);
    Module1& m = d->app().module();
    ASSERT_EQ(m.StageCount, 11);
    EXPECT_TRUE(showsStageNumber(g, "10"));
    run(*d, {"wait 500", "click 315 70"});
    EXPECT_EQ(g.StrikesLeft, 0);
    cues(*d);
    run(*d, {"wait 400"});
    EXPECT_EQ(m.StageNo, 10);
    run(*d, {"wait 100"});  // the burst ends: no block is left

    EXPECT_EQ(m.StageNo, 0);
    EXPECT_EQ(d->app().title().lblStage->Caption(), "0");
    EXPECT_EQ(cues(*d), std::vector<std::string>{"Load"});
    EXPECT_EQ(g.Board(0, 0), 35);
    EXPECT_EQ(g.Board(4, 0), 0);
    EXPECT_EQ(g.BlockCount, 0);
    EXPECT_EQ(g.StrikesLeft, 3);
    EXPECT_TRUE(g.tmrAni->Enabled());
    EXPECT_EQ(g.tmrAni->Interval(), 100);
    EXPECT_TRUE(showsStageNumber(g, "0"));  // no digit of "10" is left
    const forms::Picture& strip = g.picScore->image();
    for (int i = 0; i < 6; ++i) {
        if (i < 3)
            EXPECT_TRUE(sameAsSheet(strip, 45 * i, 0, 45, 45, Pic::Nokori, 0, 0)) << "icon " << i;
        else
            EXPECT_TRUE(
                samePicture(crop(strip, 45 * i, 0, 45, 45), forms::Picture(45, 45, forms::kBlack)));
    }
    // The new stage's bulb frame and ground are on screen at once.
    EXPECT_TRUE(playAreaShowsBackBuffer(g));
    EXPECT_TRUE(onlyLitBulb(g.picSurface1, 0, 4));
}

TEST(BoardClock, WithoutStageFilesAClearedStageStaysAtZero) {
    AppDir dir;
    dir.write(0, makeStage({{4, 0, 8}}, 4, 0, 0, 1));
    auto d = startStage(dir);
    FrmGame& g = game(*d);
    Module1& m = d->app().module();
    m.StageCount = 0;
    run(*d, {"wait 500", "click 315 70", "wait 500"});
    EXPECT_EQ(m.StageNo, 0);
    EXPECT_EQ(d->app().title().lblStage->Caption(), "0");
    EXPECT_EQ(g.Board(4, 0), 85);  // stage 0 loaded again
}

// Every cell of the stage holds a block. One cell is made to appear two ticks late, so the
// board fills in the middle of a tick's visit: cells before it show their first burst frame
// on the next tick, cells after it at once.
TEST(BoardClock, FullStageRunsIntoTheGameOverBurstsAndThenCountsAsCleared) {
    AppDir dir;
    StageFile file = makeStage({}, 4, 0, 0, 1);
    for (int i = 0; i < 81; ++i)
        file.cell(i % 9, i / 9) = 1;
    dir.write(0, file);
    auto d = startStage(dir);
    FrmGame& g = game(*d);
    Module1& m = d->app().module();
    run(*d, {"wait 200", "set 4 4 25", "wait 300"});
    EXPECT_EQ(g.BlockCount, 80);
    EXPECT_EQ(g.GameOver, 0);
    EXPECT_EQ(g.tmrAni->Interval(), 100);

    run(*d, {"wait 200"});  // (4, 4) settles green as the 81st block
    EXPECT_EQ(g.BlockCount, 81);
    EXPECT_EQ(g.GameOver, -1);
    EXPECT_EQ(g.tmrAni->Interval(), 750);
    EXPECT_FALSE(g.tmrIsiLoad->Enabled());
    EXPECT_FALSE(g.tmrLv->Enabled());
    EXPECT_FALSE(g.Frame2->Visible());
    for (int i = 0; i < 81; ++i) {
        const int x = i % 9, y = i / 9;
        const int expected = i < 40 ? 115 : i == 40 ? 125 : 114;
        EXPECT_EQ(g.Board(x, y), expected) << "cell (" << x << ", " << y << ")";
        EXPECT_TRUE(showsGround(g.picSurface1, g, x, y));
    }
    // On screen: the blocks as the tick found them in the buffer, (4, 4) at its last
    // appearing frame, and the first burst frame of every cell after it, in visiting order.
    forms::Picture expected = g.picSurface0->image();
    for (int y = 60; y < 420; ++y)
        for (int x = 140; x < 500; ++x)
            expected.setPixel(x, y, g.picSurface1.pixel(x, y));
    for (int i = 0; i < 81; ++i)
        paste(expected, 185 + 30 * (i % 9), 105 + 30 * (i / 9), 30, 30, Pic::Isi, i == 40 ? 30 : 0,
              0);
    for (int i = 41; i < 81; ++i)
        overlay(expected, 170 + 30 * (i % 9), 95 + 30 * (i / 9), 60, 60, Pic::Bakuhatu, 0, 240, 60,
                240);
    EXPECT_TRUE(samePicture(g.picSurface0->image(), expected));

    // The game-over bursts run at 750 ms: the later cells end one tick before the others.
    run(*d, {"wait 3000"});
    EXPECT_EQ(g.BlockCount, 41);
    EXPECT_EQ(g.Board(5, 4), 0);
    EXPECT_EQ(g.Board(3, 4), 111);
    cues(*d);
    run(*d, {"wait 749"});
    EXPECT_EQ(g.BlockCount, 41);
    run(*d, {"wait 1"});  // the last bursts end: the stage counts as cleared
    EXPECT_EQ(m.StageNo, 0);
    EXPECT_EQ(cues(*d), std::vector<std::string>{"Load"});
    EXPECT_EQ(g.BlockCount, 0);
    EXPECT_EQ(g.Board(0, 0), 15);
    EXPECT_EQ(g.tmrAni->Interval(), 100);
    EXPECT_FALSE(g.Frame2->Visible());
}

}  // namespace
}  // namespace korvane::gametest
