// The endless game: its start, the spawn cycle and scan, the level schedule and the new ground.
#include <map>

#include "endless_support.h"

namespace korvane::testing {
namespace {

using assets::Pic;
using namespace board;

int kindOf(int code) {
    return isAppearing(code) ? code / 10 : code;
}

// Makes the blocks that have settled burst, as a strike would, so that the board never fills.
void burstSettled(FrmGame& g) {
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (isSettled(g.Board(x, y))) {
                g.PaintGround(g.picSurface1, x, y);
                g.Board(x, y) = static_cast<int16_t>(burstCode(g.Board(x, y)));
            }
}

// Runs the clock to `target`, emptying the board at least once a second on the way.
void runTo(Driver& d, int64_t target) {
    while (d.platform().now() < target) {
        burstSettled(*d.app().game());
        fastWait(d, std::min<int64_t>(1000, target - d.platform().now()));
    }
}

TEST(EndlessGame, NewGameStartsFromAnEmptyBoardWithSixteenBlocks) {
    ASSERT_TRUE(bulbPicturesDiffer()) << "the bulb pictures are missing from the build";
    const forms::Picture& suzi = assets::picture(Pic::Suzi);
    for (uint32_t seed : {1u, 2u, 3u, 7u, 42u, 1000u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        AppDir dir;
        Driver d(AppOptions{dir.path(), seed});
        FrmGame& g = startEndless(d);
        const Module1& m = d.app().module();
        EXPECT_EQ(m.Level, 1);
        EXPECT_EQ(m.Score, 0);
        EXPECT_EQ(g.GameOver, 0);
        EXPECT_EQ(g.BlockCount, 0);
        EXPECT_EQ(g.SpawnCount, 0);
        EXPECT_EQ(std::make_tuple(g.BulbSide, g.BulbCol, g.BulbRow), std::make_tuple(0, 4, 0));
        EXPECT_TRUE(g.tmrAni->Enabled() && g.tmrIsiLoad->Enabled() && g.tmrLv->Enabled());
        EXPECT_EQ(g.tmrAni->Interval(), 100);
        EXPECT_EQ(g.tmrIsiLoad->Interval(), 5000);
        EXPECT_EQ(g.tmrLv->Interval(), 10000);

        // Ten zeros.
        EXPECT_TRUE(g.picScore->Visible());
        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE(sameRect(g.picScore->image(), 25 * i, 0, suzi, 0, 0, 25, 40))
                << "digit " << i;

        // The top bulb over column 4 is the one lit, on the screen as in the back buffer.
        EXPECT_EQ(litBulbs(g), (std::vector<std::pair<int, int>>{{kTop, 4}}));
        const BulbRect top = bulb(kTop, 4);
        EXPECT_TRUE(sameRect(g.picSurface0->image(), top.x, top.y, assets::picture(Pic::Denkyu0),
                             top.litX, top.litY, top.w, top.h));

        // Sixteen blocks at their first appearing frame: two elbows, two orbs, twelve colours;
        // every other cell is empty ground.
        std::map<std::string, int> kinds;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const int c = g.Board(x, y);
                if (c == 0) {
                    EXPECT_TRUE(sameRect(g.picSurface1, cellX(x), cellY(y),
                                         assets::picture(Pic::Zimen), 0, 30 * g.GroundTile, 30,
                                         30));
                    continue;
                }
                ASSERT_TRUE(isAppearing(c) && c % 10 == 5) << "code " << c;
                const int k = kindOf(c);
                ++kinds[k <= kBlue ? "colour" : k <= kElbowLeftBottom ? "elbow" : "orb"];
            }
        EXPECT_EQ(kinds, (std::map<std::string, int>{{"colour", 12}, {"elbow", 2}, {"orb", 2}}));

        // They settle together after five ticks; the first block of the spawn timer, the
        // 17th, comes at 5 s and is an elbow.
        d.wait(4999);
        EXPECT_EQ(g.BlockCount, 16);
        d.wait(1);
        std::vector<int> fresh;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (isAppearing(g.Board(x, y))) fresh.push_back(kindOf(g.Board(x, y)));
        ASSERT_EQ(fresh.size(), 1u);
        EXPECT_GE(fresh[0], kElbowTopLeft);
        EXPECT_LE(fresh[0], kElbowLeftBottom);
    }
}

TEST(EndlessGame, SpawnCycleGivesAnElbowThenAnOrbInEveryEight) {
    AppDir dir;
    Driver d(AppOptions{dir.path(), 5});
    FrmGame& g = startEndless(d);
    run(d, "click 300 300 2");  // paused: only the test places blocks now
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            g.Board(x, y) = 0;
    g.SpawnCount = 0;
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE("block " + std::to_string(i));
        const auto before = g.SpawnCount;
        std::vector<int16_t> was;
        for (int c = 0; c < 81; ++c)
            was.push_back(g.Board(c % 9, c / 9));
        g.SpawnBlock();
        int placed = -1;
        for (int c = 0; c < 81; ++c)
            if (g.Board(c % 9, c / 9) != was[static_cast<size_t>(c)]) {
                EXPECT_EQ(placed, -1) << "more than one cell changed";
                placed = g.Board(c % 9, c / 9);
            }
        ASSERT_NE(placed, -1);
        EXPECT_EQ(placed % 10, 5);
        const int k = placed / 10;
        const bool elbow = k >= kElbowTopLeft && k <= kElbowLeftBottom;
        const bool orb = k >= kRedOrb && k <= kBlueOrb;
        const bool colour = k >= kRed && k <= kBlue;
        EXPECT_TRUE(i % 8 == 0 ? elbow : i % 8 == 4 ? orb : colour) << "kind " << k;
        EXPECT_EQ(g.SpawnCount, (before + 1) % 8);
    }
}

TEST(EndlessGame, SpawnFindsTheOneEmptyCellAndOnAFullBoardPlacesNothing) {
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        AppDir dir;
        Driver d(AppOptions{dir.path(), seed});
        FrmGame& g = startEndless(d);
        run(d, "click 300 300 2");
        // Only (0, 0) is free: from any other start the scan has to wrap from (8, 8).
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                g.Board(x, y) = kRed;
        g.Board(0, 0) = 0;
        d.platform().takeCues();
        g.SpawnBlock();
        EXPECT_TRUE(isAppearing(g.Board(0, 0)));
        EXPECT_EQ(d.platform().takeCues(), std::vector<std::string>{"Load"});

        // A full board: nothing is placed, the cycle stays where it was, no cue.
        const auto count = g.SpawnCount;
        const std::vector<int16_t> cells = [&] {
            std::vector<int16_t> v;
            for (int c = 0; c < 81; ++c)
                v.push_back(g.Board(c % 9, c / 9));
            return v;
        }();
        g.SpawnBlock();
        for (int c = 0; c < 81; ++c)
            EXPECT_EQ(g.Board(c % 9, c / 9), cells[static_cast<size_t>(c)]);
        EXPECT_EQ(g.SpawnCount, count);
        EXPECT_TRUE(d.platform().takeCues().empty());
    }
}

TEST(EndlessGame, LevelsShortenTheSpawnIntervalUntilItReachesZero) {
    AppDir dir;
    Driver d(AppOptions{dir.path(), 9});
    FrmGame& g = startEndless(d);
    const Module1& m = d.app().module();
    struct Point {
        int64_t at;
        int level;
        int interval;
        bool levelTimer;
    };
    for (const Point& p :
         {Point{9999, 1, 5000, true}, Point{10000, 2, 4900, true}, Point{20000, 3, 4800, true},
          Point{489999, 49, 200, true}, Point{490000, 50, 100, true}, Point{499999, 50, 100, true},
          Point{500000, 51, 0, false}}) {
        runTo(d, p.at);
        SCOPED_TRACE("at " + std::to_string(p.at) + " ms");
        EXPECT_EQ(m.Level, p.level);
        EXPECT_EQ(g.tmrIsiLoad->Interval(), p.interval);
        EXPECT_EQ(g.tmrLv->Enabled(), p.levelTimer);
        EXPECT_EQ(g.GameOver, 0);
        if (p.at == 490000) d.platform().takeCues();
        if (p.at == 499999) {
            // Level 50: a block every 100 ms.
            const auto cues = d.platform().takeCues();
            EXPECT_EQ(std::count(cues.begin(), cues.end(), "Load"), 99);
        }
    }

    // From level 51 on no block comes any more.
    burstSettled(g);
    const auto spawned = g.SpawnCount;
    d.platform().takeCues();
    d.wait(30000);
    EXPECT_EQ(g.SpawnCount, spawned);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            EXPECT_FALSE(isAppearing(g.Board(x, y)));
    const auto cues = d.platform().takeCues();
    EXPECT_EQ(std::count(cues.begin(), cues.end(), "Load"), 0);

    // "No" after a pause starts the stopped level timer again; its next level-up leaves the
    // interval at 0 and the level at 51, and stops it again.
    run(d, "click 300 300 2");
    clickOn(d, *g.lblExit[0]);
    EXPECT_TRUE(g.tmrLv->Enabled());
    d.wait(10000);
    EXPECT_EQ(m.Level, 51);
    EXPECT_EQ(g.tmrIsiLoad->Interval(), 0);
    EXPECT_FALSE(g.tmrLv->Enabled());
}

TEST(EndlessGame, LevelUpPaintsTheNewGroundOnlyIntoTheBackBuffer) {
    const forms::Picture& zimen = assets::picture(Pic::Zimen);
    const forms::Picture& isi = assets::picture(Pic::Isi);
    bool seen = false;
    for (uint32_t seed = 1; seed < 40 && !seen; ++seed) {
        AppDir dir;
        Driver d(AppOptions{dir.path(), seed});
        FrmGame& g = startEndless(d);
        d.wait(9999);
        const int old = g.GroundTile;
        // At 10 s the animation tick comes before the level-up.
        d.wait(1);
        if (g.GroundTile == old) continue;
        seen = true;
        SCOPED_TRACE("seed " + std::to_string(seed));
        ASSERT_FALSE(sameRect(zimen, 0, 30 * old, zimen, 0, 30 * g.GroundTile, 30, 30))
            << "the ground pictures are missing from the build";
        int empty = 0, settled = 0, appearing = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const int c = g.Board(x, y);
                if (isSettled(c)) {
                    ++settled;
                    EXPECT_TRUE(
                        sameRect(g.picSurface1, cellX(x), cellY(y), isi, 30 * (c - 1), 0, 30, 30));
                    continue;
                }
                EXPECT_TRUE(sameRect(g.picSurface1, cellX(x), cellY(y), zimen, 0, 30 * g.GroundTile,
                                     30, 30));
                if (c != 0) {
                    ++appearing;
                    continue;
                }
                ++empty;
                EXPECT_TRUE(sameRect(g.picSurface0->image(), cellX(x), cellY(y), zimen, 0, 30 * old,
                                     30, 30))
                    << "the screen changed before the next tick at (" << x << ", " << y << ")";
            }
        EXPECT_EQ(settled, 17);   // the sixteen and the block of 5 s
        EXPECT_EQ(appearing, 1);  // the block of 10 s
        EXPECT_GT(empty, 0);
        // The next tick shows it.
        d.wait(100);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (g.Board(x, y) == 0) {
                    EXPECT_TRUE(sameRect(g.picSurface0->image(), cellX(x), cellY(y), zimen, 0,
                                         30 * g.GroundTile, 30, 30));
                }
    }
    EXPECT_TRUE(seen) << "no seed changed the ground at the first level-up";
}

TEST(EndlessGame, PauseAndNoResumeWithFullIntervals) {
    AppDir dir;
    Driver d(AppOptions{dir.path(), 3});
    FrmGame& g = startEndless(d);
    const Module1& m = d.app().module();
    d.wait(3000);
    run(d, "click 300 300 2");
    EXPECT_TRUE(g.Frame1->Visible());
    EXPECT_FALSE(g.tmrAni->Enabled() || g.tmrIsiLoad->Enabled() || g.tmrLv->Enabled());
    d.wait(60000);
    EXPECT_EQ(g.SpawnCount, 0);
    EXPECT_EQ(m.Level, 1);

    clickOn(d, *g.lblExit[0]);  // "No" at 63 s
    EXPECT_FALSE(g.Frame1->Visible());
    d.wait(4999);
    EXPECT_EQ(g.SpawnCount, 0) << "a block came sooner than a full spawn interval after \"No\"";
    d.wait(1);
    EXPECT_EQ(g.SpawnCount, 1);
    d.wait(4999);
    EXPECT_EQ(m.Level, 1) << "a level-up came sooner than a full interval after \"No\"";
    d.wait(1);
    EXPECT_EQ(m.Level, 2);
}

}  // namespace
}  // namespace korvane::testing
