// Loading a stage from files that are short, missing or hold values the game has no use for.
// Reading a stage never changes its file.
#include <chrono>
#include <string>
#include <vector>

#include "game_support.h"

namespace korvane::gametest {
namespace {

// Reads the whole file in binary mode, so every byte comes back as stored; a file that cannot be
// opened gives an empty vector.
std::vector<uint8_t> fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(StageLoad, ShortFileReadsTheMissingBytesAsZeroAndStaysUntouched) {
    AppDir dir;
    StageFile file =
        makeStage({{0, 0, 3}, {5, 0, 10}, {8, 0, 1}, {0, 1, 2}, {1, 1, 4}, {2, 1, 5}}, 4, 2, 1, 5);
    std::vector<uint8_t> bytes = file.toBytes();
    bytes.resize(21);  // nine values and a half: (1, 1) keeps only its low byte
    dir.writeBytes(0, bytes);
    const fs::path path = dir.stagePath(0);
    // A modification time a day in the past makes any rewrite during loading show up as a changed
    // time, even within the same second.
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(path, stamp);

    auto d = startStage(dir);
    FrmGame& h = game(*d);
    h.LoadStage();  // read a second time, as a reset does
    // Each kind k loads as 10k + 5 (3 becomes 35, 10 becomes 105). (1, 1) keeps its low byte 4
    // with a zero high byte, so it still loads as 45. (2, 1) lies wholly past byte 21 and loads
    // empty.
    const std::vector<std::pair<std::pair<int, int>, int>> cells = {
        {{0, 0}, 35}, {{5, 0}, 105}, {{8, 0}, 15}, {{0, 1}, 25}, {{1, 1}, 45}, {{2, 1}, 0}};
    for (const auto& [cell, code] : cells)
        EXPECT_EQ(h.Board(cell.first, cell.second), code) << cell.first << ", " << cell.second;
    // The bulb fields and the strikes lie past the cut, so they read as zero: the top bulb of
    // column 0, with no strikes.
    EXPECT_EQ(h.BulbCol, 0);
    EXPECT_EQ(h.BulbRow, 0);
    EXPECT_EQ(h.BulbSide, 0);
    EXPECT_EQ(h.StrikesLeft, 0);
    EXPECT_TRUE(onlyLitBulb(h.picSurface1, 0, 0));

    // Size, time and bytes together show that neither load wrote to the file.
    EXPECT_EQ(fs::file_size(path), 21u);
    EXPECT_EQ(fs::last_write_time(path), stamp);
    EXPECT_EQ(fileBytes(path), bytes);
}

TEST(StageLoad, MissingFileGivesAnEmptyBoardAndCreatesNothing) {
    AppDir dir;
    dir.write(1, makeStage({{4, 4, 1}}, 4, 0, 0, 3));
    auto d = startStage(dir);  // stage 0, whose file is not there
    FrmGame& g = game(*d);
    for (int i = 0; i < 81; ++i)
        EXPECT_EQ(g.Board(i % 9, i / 9), 0);
    EXPECT_EQ(g.StrikesLeft, 0);
    EXPECT_TRUE(onlyLitBulb(g.picSurface1, 0, 0));
    // The press is inside the top bulb of column 0, but with no strikes it is ignored and the bulb
    // stays on side 0.
    run(*d, {"click 195 70", "wait 1000"});
    EXPECT_EQ(g.BulbSide, 0);
    EXPECT_FALSE(fs::exists(dir.stagePath(0)));
    // Only stage 1's file was written, so a count of one means loading stage 0 created no file.
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(fs::path(dir.path()) / "stage"))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST(StageLoad, ValuesOutsideTheKindsLoadEmptyAndNegativeStrikesLoadZero) {
    AppDir dir;
    StageFile file = makeStage({}, 4, 0, 0, -3);
    // Each pair is a stored value and the code it loads as. Only 1 to 10 are kinds; everything
    // else, including the extremes of int16_t, loads as 0.
    const std::vector<std::pair<int, int>> values = {{11, 0},  {-1, 0},   {32767, 0}, {-32768, 0},
                                                     {100, 0}, {10, 105}, {1, 15},    {0, 0}};
    for (size_t i = 0; i < values.size(); ++i)
        file.cell(static_cast<int>(i), 0) = static_cast<int16_t>(values[i].first);
    dir.write(0, file);
    auto d = startStage(dir);
    FrmGame& g = game(*d);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(g.Board(static_cast<int>(i), 0), values[i].second) << "value " << values[i].first;
    EXPECT_EQ(g.StrikesLeft, 0);
    // A strike count of zero leaves the whole strike strip black, with no icons.
    EXPECT_TRUE(samePicture(g.picScore->image(), forms::Picture(270, 45, forms::kBlack)));
    run(*d, {"wait 500"});
    // Only the two cells holding real kinds count as blocks once they settle.
    EXPECT_EQ(g.BlockCount, 2);
}

// A bulb named beside the board, or on no side at all, is never lit and never fires.
struct OffBoardBulb {
    const char* name;
    int side, col, row;
    int pressX, pressY;  // where its hit rectangle would be
};

// Each case puts one bulb field just off the board, or names side 5, which is not one of the four
// sides.
const std::vector<OffBoardBulb> kOffBoard = {
    {"TopBeyondTheLastColumn", 0, 9, 0, 465, 70},
    {"RightBelowTheLastRow", 1, 8, 9, 470, 385},
    {"BottomBeforeTheFirstColumn", 2, -1, 8, 165, 390},
    {"LeftFarBelow", 3, 0, 12, 150, 470},
    {"NoSide", 5, 4, 0, 315, 70},
};

class OffBoard : public ::testing::TestWithParam<OffBoardBulb> {};

TEST_P(OffBoard, IsNeverLitAndNeverFires) {
    const OffBoardBulb& c = GetParam();
    AppDir dir;
    dir.write(0, makeStage({{4, 4, 8}}, c.col, c.row, c.side, 3));
    auto d = startStage(dir);
    FrmGame& g = game(*d);
    // Side -1 asks that no bulb on any of the four sides is lit.
    EXPECT_TRUE(onlyLitBulb(g.picSurface1, -1, -1));
    run(*d, {"wait 500", "click " + std::to_string(c.pressX) + " " + std::to_string(c.pressY),
             "wait 100"});
    // The press does nothing: no strike is used, the off-board fields stay as read, and the orb at
    // (4, 4) keeps its code.
    EXPECT_EQ(g.StrikesLeft, 3);
    EXPECT_EQ(g.BulbSide, c.side);
    EXPECT_EQ(g.BulbCol, c.col);
    EXPECT_EQ(g.BulbRow, c.row);
    EXPECT_EQ(g.Board(4, 4), 8);
    EXPECT_TRUE(cues(*d).empty());
    EXPECT_TRUE(playAreaShowsBackBuffer(g));
}

// Each instance is named after its case, such as Board/OffBoard.NoSide.
INSTANTIATE_TEST_SUITE_P(Board, OffBoard, ::testing::ValuesIn(kOffBoard),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane::gametest
