// The endless game's score: the cube of the blocks an orb bursts, shown as ten digits, and
// held at the largest value it can take.
#include <limits>
#include <string>

#include "game_support.h"

namespace korvane::gametest {
namespace {

::testing::AssertionResult showsScore(FrmGame& g, const std::string& digits) {
    for (int i = 0; i < 10; ++i) {
        auto r = sameAsSheet(g.picScore->image(), 25 * i, 0, 25, 40, Pic::Suzi,
                             25 * (digits[static_cast<size_t>(i)] - '0'), 0);
        if (!r) return r << " (digit " << i << ")";
    }
    return ::testing::AssertionSuccess();
}

class Score : public ::testing::Test {
  protected:
    void SetUp() override {
        d_ = startEndless(dir_);
        // A quiet board: no spawning, no level changes, nothing on it.
        g().tmrIsiLoad->setEnabled(false);
        g().tmrLv->setEnabled(false);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
                run(*d_, {"set " + std::to_string(x) + " " + std::to_string(y) + " 0"});
    }
    FrmGame& g() { return game(*d_); }

    AppDir dir_;
    std::unique_ptr<Driver> d_;
};

TEST_F(Score, CubeOfTheBurstBlocksIsShownInTenDigits) {
    EXPECT_TRUE(showsScore(g(), "0000000000"));
    // The top bulb of column 4 fires through a red orb with three red blocks round it.
    run(*d_, {"set 4 1 8", "set 3 0 1", "set 3 1 1", "set 5 2 1", "set 4 2 2", "click 315 70"});
    EXPECT_EQ(g().BreakCount, 3);
    EXPECT_EQ(d_->app().module().Score, 27);
    EXPECT_TRUE(g().tmrScore->Enabled());
    EXPECT_TRUE(showsScore(g(), "0000000000"));  // drawn on the score timer's tick
    run(*d_, {"wait 1"});
    EXPECT_FALSE(g().tmrScore->Enabled());
    EXPECT_TRUE(showsScore(g(), "0000000027"));

    // A press that misses the bulb adds nothing, but the score is drawn again.
    run(*d_, {"click 20 20", "wait 1"});
    EXPECT_EQ(d_->app().module().Score, 27);
}

TEST_F(Score, PointsBeyondTheLargestValueHoldIt) {
    Module1& m = d_->app().module();
    m.Score = std::numeric_limits<int32_t>::max() - 5;
    // Fired up column 4 from the bottom: an orb with two blocks is worth 8.
    g().BulbSide = 2;
    g().BulbRow = 8;
    run(*d_, {"set 4 7 8", "set 3 7 1", "set 5 8 1", "click 315 390", "wait 1"});
    EXPECT_EQ(g().BreakCount, 2);
    EXPECT_EQ(m.Score, 2147483647);
    EXPECT_TRUE(showsScore(g(), "2147483647"));
    // The game goes on.
    run(*d_, {"set 4 0 9", "set 4 1 2", "click 315 70", "wait 1"});
    EXPECT_EQ(g().BreakCount, 1);
    EXPECT_EQ(m.Score, 2147483647);
    EXPECT_TRUE(g().tmrAni->Enabled());
}

}  // namespace
}  // namespace korvane::gametest
