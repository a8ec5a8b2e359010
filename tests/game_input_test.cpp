// The pointer on the board: picking up and sliding tiles, recolouring orbs, the buttons, and
// the drag ending when its tile is burst away.
#include <string>
#include <vector>

#include "game_support.h"

namespace korvane::gametest {
namespace {

std::string at(const char* cmd, int x, int y, int button = 1) {
    return std::string(cmd) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
           std::to_string(button);
}

// A stage of settled blocks: the red tile at (2, 2) is the one dragged; a blue block at
// (6, 2), a red orb at (5, 5), an elbow at (0, 3) under the lit top bulb of column 0.
class Pointer : public ::testing::Test {
  protected:
    void start(int strikes = 3) {
        dir_.write(0, makeStage({{2, 2, 1}, {6, 2, 3}, {5, 5, 8}, {0, 3, 5}}, 0, 0, 0, strikes));
        d_ = startStage(dir_);
        run(*d_, {"wait 500"});
        ASSERT_EQ(g().BlockCount, 4);
        cues(*d_);
    }
    FrmGame& g() { return game(*d_); }
    void act(std::initializer_list<std::string> lines) { run(*d_, lines); }
    // The tile shows at its cell on both surfaces at once, and ground where it was.
    void expectTileAt(int x, int y, int fromX, int fromY) {
        EXPECT_EQ(g().Board(x, y), 1);
        EXPECT_EQ(g().DragCol, x);
        EXPECT_EQ(g().DragRow, y);
        for (const forms::Picture* p : {&g().picSurface0->image(), &g().picSurface1}) {
            EXPECT_TRUE(showsBlock(*p, x, y, 1));
            if (fromX != x || fromY != y) {
                EXPECT_TRUE(showsGround(*p, g(), fromX, fromY));
            }
        }
    }

    AppDir dir_;
    std::unique_ptr<Driver> d_;
};

TEST_F(Pointer, DiagonalMoveGoesRightThenDownOneCellPerEvent) {
    start();
    act({at("down", cx(2), cy(2))});
    EXPECT_EQ(g().Dragging, -1);
    EXPECT_EQ(cues(*d_), std::vector<std::string>{"Toru"});
    act({at("move", cx(4), cy(4))});
    expectTileAt(3, 3, 2, 2);
    EXPECT_EQ(g().Board(2, 2), 0);
    act({at("move", cx(4), cy(4))});
    expectTileAt(4, 4, 3, 3);
    EXPECT_EQ(g().Board(3, 3), 0);
    act({at("up", cx(4), cy(4))});
    EXPECT_EQ(g().Dragging, 0);
    EXPECT_EQ(cues(*d_), std::vector<std::string>{"Oku"});
}

TEST_F(Pointer, BlockedColumnWithAFreeRowMovesDownOnly) {
    start();
    act({"set 3 2 3", at("down", cx(2), cy(2)), at("move", cx(4), cy(4))});
    expectTileAt(2, 3, 2, 2);
    EXPECT_EQ(g().Board(3, 2), 3);
}

TEST_F(Pointer, AppearingAndBurstingCellsStopTheTile) {
    start();
    act({"set 3 2 35", "set 2 3 115", at("down", cx(2), cy(2)), at("move", cx(4), cy(4))});
    expectTileAt(2, 2, 2, 2);
    EXPECT_EQ(g().Board(3, 2), 35);
    EXPECT_EQ(g().Board(2, 3), 115);
    // A press on the appearing block neither picks it up nor fires anything.
    act({at("up", 0, 0)});
    cues(*d_);
    act({at("down", cx(3), cy(2))});
    EXPECT_EQ(g().Dragging, 0);
    EXPECT_EQ(g().Board(3, 2), 35);
    EXPECT_EQ(g().StrikesLeft, 3);
    EXPECT_TRUE(cues(*d_).empty());
}

TEST_F(Pointer, TileWaitsWhileThePointerIsOffTheBoard) {
    start();
    act({at("down", cx(2), cy(2)), at("move", 100, cy(2)), at("move", cx(2), 450)});
    expectTileAt(2, 2, 2, 2);
    EXPECT_EQ(g().Dragging, -1);
    act({at("move", cx(3), cy(2))});  // back on the board: it follows again
    expectTileAt(3, 2, 2, 2);
    act({at("move", 600, 20)});
    cues(*d_);
    act({at("up", 600, 20)});
    EXPECT_EQ(g().Dragging, 0);
    EXPECT_EQ(cues(*d_), std::vector<std::string>{"Oku"});
}

TEST_F(Pointer, ThreePressesCycleAnOrbBackToRed) {
    start();
    for (int code : {9, 10, 8}) {
        act({at("click", cx(5), cy(5))});
        EXPECT_EQ(g().Board(5, 5), code);
        EXPECT_TRUE(showsBlock(g().picSurface0->image(), 5, 5, code));
        EXPECT_TRUE(showsBlock(g().picSurface1, 5, 5, code));
        EXPECT_EQ(g().Dragging, 0);
    }
    EXPECT_TRUE(cues(*d_).empty());
    EXPECT_EQ(g().StrikesLeft, 3);
}

TEST_F(Pointer, MiddleButtonActsAsTheLeft) {
    start();
    act({at("down", cx(2), cy(2), 4), at("move", cx(3), cy(2)), at("up", cx(3), cy(2), 4)});
    EXPECT_EQ(g().Board(3, 2), 1);
    EXPECT_EQ(cues(*d_), (std::vector<std::string>{"Toru", "Oku"}));
    act({at("click", cx(5), cy(5), 4)});
    EXPECT_EQ(g().Board(5, 5), 9);
    act({at("click", 195, 70, 4)});
    EXPECT_EQ(g().StrikesLeft, 2);
    EXPECT_EQ(cues(*d_), std::vector<std::string>{"Raimei"});
}

TEST_F(Pointer, ReleaseWithoutAHeldTilePlaysNothing) {
    start();
    act({at("up", cx(2), cy(2)), at("click", cx(4), cy(4)), at("up", 20, 20)});
    EXPECT_TRUE(cues(*d_).empty());
    EXPECT_EQ(g().Dragging, 0);
}

TEST_F(Pointer, NoStrikesLeftIgnoresEveryPressButTheRight) {
    start(0);
    const std::vector<int16_t> board(&g().Board(0, 0), &g().Board(0, 0) + 81);
    for (int button : {1, 4})
        act({at("click", cx(2), cy(2), button), at("click", cx(5), cy(5), button),
             at("click", 195, 70, button), at("click", cx(4), cy(4), button)});
    EXPECT_EQ(std::vector<int16_t>(&g().Board(0, 0), &g().Board(0, 0) + 81), board);
    EXPECT_EQ(g().Dragging, 0);
    EXPECT_EQ(g().BulbSide, 0);
    EXPECT_TRUE(cues(*d_).empty());
    act({at("click", cx(2), cy(2), 2)});
    EXPECT_TRUE(g().Frame1->Visible());
    EXPECT_FALSE(g().tmrAni->Enabled());
    EXPECT_FALSE(g().tmrIsiLoad->Enabled());
    EXPECT_FALSE(g().tmrLv->Enabled());
}

// Holding the elbow under the lit bulb, the other button fires a bolt that turns in it and
// bursts it: the drag ends, nothing is painted for it and its release plays nothing.
TEST_F(Pointer, TileBurstWhileHeldEndsTheDrag) {
    start();
    act({at("down", cx(0), cy(3)), at("down", 195, 70, 4)});
    EXPECT_EQ(g().Board(0, 3), 155);
    EXPECT_EQ(g().Dragging, 0);
    const forms::Picture buffer = g().picSurface1;
    cues(*d_);
    act({at("move", cx(0), cy(4)), at("up", cx(0), cy(4))});
    EXPECT_EQ(g().Board(0, 3), 155);
    EXPECT_EQ(g().Board(0, 4), 0);
    EXPECT_TRUE(samePicture(g().picSurface1, buffer));
    EXPECT_TRUE(cues(*d_).empty());
}

// The same when the full board bursts under a held tile.
TEST_F(Pointer, FullBoardUnderAHeldTileEndsTheDrag) {
    start();
    act({at("down", cx(2), cy(2))});
    g().BlockCount = 80;
    act({"set 8 8 15", "wait 500"});
    EXPECT_EQ(g().GameOver, -1);
    EXPECT_EQ(g().Board(2, 2), 115);
    EXPECT_EQ(g().Dragging, 0);
    cues(*d_);
    act({at("move", cx(3), cy(2)), at("up", cx(3), cy(2))});
    EXPECT_EQ(g().Board(3, 2), 0);
    EXPECT_TRUE(cues(*d_).empty());
}

// A press with the other button on an orb while a tile is held: the orb turns, the drag ends
// and the orb is never dragged.
TEST_F(Pointer, OrbPressedWhileHoldingATileEndsTheDrag) {
    start();
    act({at("down", cx(2), cy(2)), at("down", cx(5), cy(5), 4)});
    EXPECT_EQ(g().Board(5, 5), 9);
    EXPECT_EQ(g().Dragging, 0);
    cues(*d_);
    act({at("move", cx(5), cy(4)), at("up", cx(5), cy(4), 4)});
    EXPECT_EQ(g().Board(5, 5), 9);
    EXPECT_EQ(g().Board(5, 4), 0);
    EXPECT_EQ(g().Board(2, 2), 1);
    EXPECT_TRUE(cues(*d_).empty());
}

}  // namespace
}  // namespace korvane::gametest
