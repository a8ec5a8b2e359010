// The strike: which presses fire the lit bulb, the path of the bolt through elbows and orbs,
// what bursts and what is counted, the legs drawn on the visible surface and the bulbs
// changed in the back buffer.
#include <string>
#include <vector>

#include "game_support.h"

namespace korvane::gametest {
namespace {

struct Leg {
    int x, y, w, h;
    bool vertical;
};

struct StrikeCase {
    const char* name;
    std::vector<Block> blocks;  // kinds in the stage file
    int col, row, side;         // lit bulb
    int pressX, pressY;
    std::vector<Leg> legs;     // drawn in this order
    std::vector<Block> after;  // cells whose code changes, with their new codes
    int breakCount;
    int sideAfter, colAfter, rowAfter;
    std::vector<std::string> cues;
};

const std::vector<StrikeCase> kStrikes = {
    {"ElbowTurnsOffTheBoard",
     {{0, 3, 4}},
     0,
     0,
     0,
     195,
     70,
     {{185, 105, 30, 90, true}},
     {{0, 3, 145}},
     0,
     3,
     0,
     3,
     {"Raimei"}},
    {"DownRightDownThroughAnOrb",
     {{4, 2, 5}, {7, 2, 7}, {7, 5, 8}, {6, 5, 1}},
     4,
     0,
     0,
     315,
     70,
     {{305, 105, 30, 60, true}, {335, 165, 60, 30, false}, {395, 195, 30, 180, true}},
     {{4, 2, 155}, {7, 2, 175}, {7, 5, 185}, {6, 5, 115}},
     1,
     2,
     7,
     8,
     {"Raimei", "Break"}},
    {"FourLegsFromTheRight",
     {{2, 6, 5}, {2, 1, 6}, {6, 1, 4}},
     8,
     6,
     1,
     470,
     295,
     {{275, 285, 180, 30, false},
      {245, 165, 30, 120, true},
      {275, 135, 90, 30, false},
      {365, 105, 30, 30, true}},
     {{2, 6, 155}, {2, 1, 165}, {6, 1, 145}},
     0,
     0,
     6,
     0,
     {"Raimei"}},
    {"UpThenLeftThroughAGreenOrb",
     {{3, 5, 7}, {1, 5, 9}, {0, 4, 2}, {2, 6, 2}},
     3,
     8,
     2,
     285,
     400,
     {{275, 285, 30, 90, true}, {185, 255, 90, 30, false}},
     {{3, 5, 175}, {1, 5, 195}, {0, 4, 125}, {2, 6, 125}},
     2,
     3,
     0,
     5,
     {"Raimei", "Break"}},
    // Neighbours at a corner: only (1, 0), (0, 1), (1, 1); the green one stays.
    {"OrbInTheTopLeftCorner",
     {{0, 0, 8},
      {1, 0, 1},
      {0, 1, 2},
      {1, 1, 1},
      {2, 0, 1},
      {0, 2, 1},
      {2, 1, 1},
      {2, 2, 1},
      {1, 2, 1}},
     0,
     0,
     0,
     195,
     70,
     {{185, 105, 30, 270, true}},
     {{0, 0, 185}, {1, 0, 115}, {1, 1, 115}},
     2,
     2,
     0,
     8,
     {"Raimei", "Break"}},
    {"OrbInTheBottomRightCorner",
     {{8, 8, 8}, {7, 7, 1}, {8, 7, 1}, {7, 8, 1}, {6, 8, 1}, {8, 6, 1}, {6, 6, 1}, {6, 7, 1}},
     0,
     8,
     3,
     150,
     355,
     {{185, 345, 270, 30, false}},
     {{8, 8, 185}, {7, 7, 115}, {8, 7, 115}, {7, 8, 115}},
     3,
     1,
     8,
     8,
     {"Raimei", "Break"}},
    // Neighbours on an edge: the five around (4, 0), nothing two cells away.
    {"OrbOnTheTopEdge",
     {{4, 0, 8},
      {3, 0, 1},
      {5, 0, 1},
      {3, 1, 1},
      {4, 1, 1},
      {5, 1, 1},
      {2, 0, 1},
      {6, 0, 1},
      {2, 1, 1},
      {6, 1, 1},
      {4, 2, 1}},
     4,
     0,
     0,
     315,
     70,
     {{305, 105, 30, 270, true}},
     {{4, 0, 185}, {3, 0, 115}, {5, 0, 115}, {3, 1, 115}, {4, 1, 115}, {5, 1, 115}},
     5,
     2,
     4,
     8,
     {"Raimei", "Break"}},
    // The first orb takes the blocks both touch; each is counted once.
    {"TwoOrbsShareTheirNeighbours",
     {{4, 3, 8}, {4, 4, 8}, {3, 3, 1}, {3, 4, 1}, {3, 5, 1}},
     4,
     0,
     0,
     315,
     70,
     {{305, 105, 30, 270, true}},
     {{4, 3, 185}, {4, 4, 185}, {3, 3, 115}, {3, 4, 115}, {3, 5, 115}},
     3,
     2,
     4,
     8,
     {"Raimei", "Break", "Break"}},
    {"ElbowEnteredThroughAClosedEdge",
     {{4, 4, 6}},
     4,
     0,
     0,
     315,
     70,
     {{305, 105, 30, 270, true}},
     {},
     0,
     2,
     4,
     8,
     {"Raimei"}},
    // Down, right, up, left: the last leg crosses the orb again, now bursting, and passes.
    {"OrbCrossedTwice",
     {{4, 6, 9}, {3, 5, 2}, {4, 8, 5}, {6, 8, 4}, {6, 6, 7}},
     4,
     0,
     0,
     315,
     70,
     {{305, 105, 30, 240, true},
      {335, 345, 30, 30, false},
      {365, 315, 30, 30, true},
      {185, 285, 180, 30, false}},
     {{4, 6, 195}, {3, 5, 125}, {4, 8, 155}, {6, 8, 145}, {6, 6, 175}},
     1,
     3,
     0,
     6,
     {"Raimei", "Break"}},
    // A stage file may start the bolt beyond the far edge: it leaves at once, nothing drawn.
    {"StartBeyondTheFarEdge", {}, 4, 9, 0, 315, 70, {}, {}, 0, 2, 4, 8, {"Raimei"}},
};

class StrikePath : public ::testing::TestWithParam<StrikeCase> {};

TEST_P(StrikePath, RunsDrawsAndBurstsAsTraced) {
    const StrikeCase& c = GetParam();
    AppDir dir;
    StageFile file = makeStage({}, c.col, c.row, c.side, 3);
    for (const Block& b : c.blocks)
        file.cell(b.x, b.y) = static_cast<int16_t>(b.kind);
    dir.write(0, file);
    auto d = startStage(dir);
    FrmGame& g = game(*d);
    run(*d, {"wait 500"});  // five ticks: every block has settled
    ASSERT_EQ(g.BlockCount, static_cast<int>(c.blocks.size()));
    ASSERT_TRUE(playAreaShowsBackBuffer(g));

    std::vector<int16_t> board(81);
    for (int i = 0; i < 81; ++i)
        board[static_cast<size_t>(i)] = g.Board(i % 9, i / 9);
    const forms::Picture surfaceBefore = g.picSurface0->image();
    const forms::Picture bufferBefore = g.picSurface1;

    run(*d, {"down " + std::to_string(c.pressX) + " " + std::to_string(c.pressY)});

    // The board: the listed cells changed, every other one as it was.
    for (const Block& b : c.after)
        board[static_cast<size_t>(9 * b.y + b.x)] = static_cast<int16_t>(b.kind);
    for (int i = 0; i < 81; ++i)
        EXPECT_EQ(g.Board(i % 9, i / 9), board[static_cast<size_t>(i)])
            << "cell (" << i % 9 << ", " << i / 9 << ")";
    EXPECT_EQ(g.BreakCount, c.breakCount);
    EXPECT_EQ(g.BulbSide, c.sideAfter);
    EXPECT_EQ(g.BulbCol, c.colAfter);
    EXPECT_EQ(g.BulbRow, c.rowAfter);
    EXPECT_EQ(g.BoltActive, 0);
    EXPECT_EQ(g.StrikesLeft, 2);
    EXPECT_EQ(cues(*d), c.cues);

    // The visible surface: each leg is (what was there OR mask) AND bolt; nothing else changed.
    forms::Picture surface = surfaceBefore;
    for (const Leg& l : c.legs) {
        if (l.vertical)
            overlay(surface, l.x, l.y, l.w, l.h, Pic::Inazuma0, 30, 0, 0, 0);
        else
            overlay(surface, l.x, l.y, l.w, l.h, Pic::Inazuma1, 0, 30, 0, 0);
    }
    EXPECT_TRUE(samePicture(g.picSurface0->image(), surface));

    // The back buffer: the pressed bulb dark, the exit bulb lit, ground under every burst.
    forms::Picture buffer = bufferBefore;
    const int pressedM = (c.side == 0 || c.side == 2) ? c.col : c.row;
    const BulbPiece pressed = bulbPiece(c.side, pressedM);
    paste(buffer, pressed.x, pressed.y, pressed.w, pressed.h, pressed.sheet, pressed.unlitX,
          pressed.unlitY);
    const int exitM = (c.sideAfter == 0 || c.sideAfter == 2) ? c.colAfter : c.rowAfter;
    const BulbPiece exit = bulbPiece(c.sideAfter, exitM);
    paste(buffer, exit.x, exit.y, exit.w, exit.h, exit.sheet, exit.litX, exit.litY);
    for (const Block& b : c.after)
        paste(buffer, 185 + 30 * b.x, 105 + 30 * b.y, 30, 30, Pic::Zimen, 0, 30 * g.GroundTile);
    EXPECT_TRUE(samePicture(g.picSurface1, buffer));
    EXPECT_TRUE(onlyLitBulb(g.picSurface1, c.sideAfter, exitM));

    // The third strike icon is blanked.
    const forms::Picture& strip = g.picScore->image();
    EXPECT_TRUE(sameAsSheet(strip, 45, 0, 45, 45, Pic::Nokori, 0, 0));
    EXPECT_TRUE(samePicture(crop(strip, 90, 0, 45, 45), forms::Picture(45, 45, forms::kBlack)));

    // The next tick wipes the bolt: the buffer's play area, with the first frame of every
    // burst over it in visiting order.
    const forms::Picture bufferAfter = g.picSurface1;
    run(*d, {"wait 100"});
    forms::Picture ticked = surfaceBefore;
    for (int y = 60; y < 420; ++y)
        for (int x = 140; x < 500; ++x)
            ticked.setPixel(x, y, bufferAfter.pixel(x, y));
    for (int i = 0; i < 81; ++i) {
        const int code = board[static_cast<size_t>(i)];
        if (code < 111) continue;
        const int k = (code - 100) / 10;
        overlay(ticked, 170 + 30 * (i % 9), 95 + 30 * (i / 9), 60, 60, Pic::Bakuhatu, 0, 240,
                60 * k, 240);
    }
    EXPECT_TRUE(samePicture(g.picSurface0->image(), ticked));
}

INSTANTIATE_TEST_SUITE_P(Board, StrikePath, ::testing::ValuesIn(kStrikes),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the middle 20 pixels across the lit bulb and the 40 away from the board fire it.
struct HitCase {
    int side, col, row, x, y;
    bool hit;
};

const std::vector<HitCase> kHits = {
    // Top bulb over column 3: X 280..299, Y 60..99.
    {0, 3, 0, 280, 60, true},
    {0, 3, 0, 299, 99, true},
    {0, 3, 0, 300, 70, false},
    {0, 3, 0, 279, 70, false},
    {0, 3, 0, 280, 100, false},
    {0, 3, 0, 310, 70, false},
    // Right bulb beside row 2: X 460..499, Y 170..189.
    {1, 8, 2, 460, 170, true},
    {1, 8, 2, 499, 189, true},
    {1, 8, 2, 500, 175, false},
    {1, 8, 2, 459, 175, false},
    {1, 8, 2, 470, 190, false},
    {1, 8, 2, 470, 169, false},
    // Bottom bulb under column 5: X 340..359, Y 380..419.
    {2, 5, 8, 340, 380, true},
    {2, 5, 8, 359, 419, true},
    {2, 5, 8, 360, 390, false},
    {2, 5, 8, 345, 379, false},
    {2, 5, 8, 345, 420, false},
    // Left bulb beside row 7: X 140..179, Y 320..339.
    {3, 0, 7, 140, 320, true},
    {3, 0, 7, 179, 339, true},
    {3, 0, 7, 180, 325, false},
    {3, 0, 7, 150, 340, false},
    {3, 0, 7, 150, 290, false},
};

class HitRectangle : public ::testing::TestWithParam<HitCase> {};

TEST_P(HitRectangle, FiresOnlyInsideIt) {
    const HitCase& c = GetParam();
    AppDir dir;
    dir.write(0, makeStage({}, c.col, c.row, c.side, 5));
    auto d = startStage(dir);
    FrmGame& g = game(*d);
    run(*d, {"click " + std::to_string(c.x) + " " + std::to_string(c.y)});
    EXPECT_EQ(g.StrikesLeft, c.hit ? 4 : 5);
    EXPECT_EQ(cues(*d), c.hit ? std::vector<std::string>{"Raimei"} : std::vector<std::string>{});
    EXPECT_EQ(g.BulbSide != c.side, c.hit);  // every hit on an empty board leaves by the far side
    EXPECT_EQ(g.BreakCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Board, HitRectangle, ::testing::ValuesIn(kHits), [](const auto& info) {
    const HitCase& c = info.param;
    return "Side" + std::to_string(c.side) + "At" + std::to_string(c.x) + "x" + std::to_string(c.y);
});

}  // namespace
}  // namespace korvane::gametest
