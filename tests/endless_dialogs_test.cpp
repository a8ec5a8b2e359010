// The exit dialog and the keys in the stage game, the dialogs' hover, and the ranking dialog's
// absence from the stage game.
#include "endless_support.h"

namespace korvane::testing {
namespace {

using namespace board;

// Three stages that tell each other apart by their blocks, bulbs and strikes.
void writeThreeStages(const AppDir& dir) {
    dir.writeStage(0, makeStage({{0, 0, 1}, {4, 4, 2}, {8, 8, 9}}, kTop, 4, 0, 3));
    dir.writeStage(1, makeStage({{1, 1, 3}, {2, 2, 5}}, kRight, 8, 6, 4));
    dir.writeStage(2, makeStage({{3, 3, 10}, {5, 6, 7}, {0, 8, 1}, {8, 0, 2}}, kLeft, 0, 2, 5));
}

// The board holds exactly the stage's blocks, at their first appearing frame.
void expectStageLoaded(const FrmGame& g, const StageFile& f) {
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int v = f.cell(x, y);
            EXPECT_EQ(g.Board(x, y), v ? appearingCode(v) : 0) << "cell (" << x << ", " << y << ")";
        }
    EXPECT_EQ(g.StrikesLeft, f.values[StageFile::kStrikes]);
    EXPECT_EQ(g.BulbSide, f.values[StageFile::kBulbSide]);
    EXPECT_EQ(g.BlockCount, 0);
}

StageFile readStage(const AppDir& dir, int n) {
    return StageFile::read(dir.path() + "/stage/" + std::to_string(n) + ".stg");
}

TEST(StageKeys, ResetReloadsTheStageWithAllItsStrikes) {
    AppDir dir;
    writeThreeStages(dir);
    Driver d(AppOptions{dir.path(), 1});
    FrmGame& g = startStages(d);
    d.wait(1000);
    run(d, "click 320 80");  // the lit bulb over column 4
    ASSERT_EQ(g.StrikesLeft, 2);
    run(d, "click 300 300 2");
    clickOn(d, *g.lblExit[2]);
    EXPECT_FALSE(g.Frame1->Visible());
    EXPECT_EQ(d.app().module().StageNo, 0);
    expectStageLoaded(g, readStage(dir, 0));
    // The strike strip shows three strikes again.
    const forms::Picture& nokori = assets::picture(assets::Pic::Nokori);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(sameRect(g.picScore->image(), 45 * i, 0, nokori, 0, 0, 45, 45))
            << "strike " << i;
    EXPECT_TRUE(g.tmrAni->Enabled());
}

TEST(StageKeys, EnterStepsBackAStageAndTheTitleFollows) {
    AppDir dir;
    writeThreeStages(dir);
    Driver d(AppOptions{dir.path(), 1});
    FrmGame& g = startStages(d);
    const Module1& m = d.app().module();
    ASSERT_EQ(m.StageCount, 3);
    for (int expected : {2, 1, 0, 2}) {
        run(d, "wait 700\nkey 13");
        SCOPED_TRACE("stage " + std::to_string(expected));
        EXPECT_EQ(m.StageNo, expected);
        EXPECT_EQ(d.app().title().lblStage->Caption(), std::to_string(expected));
        expectStageLoaded(g, readStage(dir, expected));
    }
    // Back on the title the stage picker shows the stage played last.
    run(d, "key 27");
    EXPECT_EQ(state(d, "window"), "title");
    EXPECT_EQ(state(d, "title"), "stage");
    EXPECT_EQ(d.app().title().lblStage->Caption(), "2");
}

TEST(StageKeys, FullStageBurstsWithoutTheRankingDialogAndMovesOn) {
    AppDir dir;
    StageFile full;
    for (int c = 0; c < 81; ++c)
        full.values[static_cast<size_t>(c)] = static_cast<int16_t>(1 + c % 3);
    full.values[StageFile::kStrikes] = 2;
    dir.writeStage(0, full);
    dir.writeStage(1, makeStage({{4, 4, 1}}, kTop, 4, 0, 1));
    Driver d(AppOptions{dir.path(), 1});
    FrmGame& g = startStages(d);
    d.wait(500);
    EXPECT_EQ(g.GameOver, -1);
    EXPECT_EQ(g.tmrAni->Interval(), 750);
    for (int tick = 0; tick < 5; ++tick) {
        d.wait(750);
        EXPECT_FALSE(g.Frame2->Visible()) << "tick " << tick;
    }
    // The last burst cleared the stage: the next one is loaded.
    EXPECT_EQ(d.app().module().StageNo, 1);
    EXPECT_EQ(g.tmrAni->Interval(), 100);
    EXPECT_FALSE(g.Frame2->Visible());
}

TEST(Dialogs, HoverMakesAChoiceBoldUntilThePointerCrossesTheBackground) {
    AppDir dir;
    Driver d(AppOptions{dir.path(), 1});
    FrmGame& g = startEndless(d);
    run(d, "click 300 300 2");
    moveOver(d, *g.lblExit[1]);
    EXPECT_TRUE(g.lblExit[1]->FontBold());
    moveOver(d, *g.lblExit[2]);
    EXPECT_TRUE(g.lblExit[1]->FontBold() && g.lblExit[2]->FontBold());
    moveOver(d, *g.Frame1, 2, 2);
    for (auto* l : g.lblExit)
        EXPECT_FALSE(l->FontBold());
    // A choice left straight off the dialog stays bold.
    moveOver(d, *g.lblExit[0]);
    run(d, "move 600 400");
    EXPECT_TRUE(g.lblExit[0]->FontBold());

    // The ranking dialog's two choices behave alike.
    clickOn(d, *g.lblExit[0]);
    g.Frame2->setVisible(true);
    moveOver(d, *g.lblRank[0]);
    moveOver(d, *g.lblRank[1]);
    EXPECT_TRUE(g.lblRank[0]->FontBold() && g.lblRank[1]->FontBold());
    moveOver(d, *g.Frame2, 2, 2);
    EXPECT_FALSE(g.lblRank[0]->FontBold() || g.lblRank[1]->FontBold());
}

}  // namespace
}  // namespace korvane::testing
