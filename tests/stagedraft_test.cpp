// The editor's pieces apart from its window: the stage being made, its check in slices, and the
// player's stage folder it is saved in.
#include "core/StageDraft.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/Board.h"
#include "core/StageCheck.h"
#include "core/StageCode.h"
#include "core/StageFolder.h"
#include "core/StageGame.h"
#include "core/Tiles.h"
#include "scratch_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using editor::StageDraft;
using testsupport::ScratchDir;

TEST(StageDraft, PlacesReplacesAndClearsEveryKindAndRefusesWhatIsNoTile) {
    StageDraft d;
    for (const tiles::Kind& k : tiles::kKinds) {
        EXPECT_TRUE(d.place(4, 5, k.code));  // over whatever was there
        EXPECT_EQ(d.at(4, 5), k.code);
    }
    EXPECT_EQ(d.tileCount(), 1);
    EXPECT_TRUE(d.clear(4, 5));
    EXPECT_EQ(d.at(4, 5), editor::kGround);
    EXPECT_EQ(d.tileCount(), 0);

    const StageDraft before = d;
    struct Bad {
        int x, y, code;
    };
    for (const Bad& b : {Bad{-1, 0, 1}, Bad{9, 0, 1}, Bad{0, 9, 1}, Bad{0, -1, 1}, Bad{0, 0, -1},
                         Bad{0, 0, tiles::kCount + 1}, Bad{0, 0, board::kBurstBase + 1}})
        EXPECT_FALSE(d.place(b.x, b.y, b.code)) << b.x << "," << b.y << " " << b.code;
    EXPECT_EQ(d, before);

    d.place(0, 0, board::kRed);
    d.place(8, 8, board::kBlueOrb);
    d.place(3, 3, board::kElbowTopLeft);
    EXPECT_EQ(d.tileCount(), 3);
    EXPECT_EQ(d.blockCount(), 1);
    d.clearAll();
    EXPECT_EQ(d.tileCount(), 0);
}

TEST(StageDraft, LightsEveryBulbOnItsSideAndKeepsStrikesInRange) {
    StageDraft d;
    EXPECT_EQ(d.bulb(), (rules::Bulb{board::kTop, 0, 0}));
    EXPECT_EQ(d.strikes(), editor::kMinStrikes);
    // Each bulb is where the stage code's short form and the bolt expect it: the bolt from it
    // crosses the board, so an orb on its line bursts.
    for (int side = board::kTop; side <= board::kLeft; ++side)
        for (int i = 0; i < board::kSize; ++i) {
            ASSERT_TRUE(d.light(side, i));
            EXPECT_EQ(d.bulbSide(), side);
            EXPECT_EQ(d.bulbIndex(), i);
            StageDraft withOrb = d;
            const bool across = side == board::kTop || side == board::kBottom;
            withOrb.place(across ? i : 4, across ? 4 : i, board::kRedOrb);
            const auto struck = stagegame::strikeOut(
                stagegame::Position::of(withOrb.toFile()).cells, withOrb.bulb());
            EXPECT_EQ(std::count(struck.cells.begin(), struck.cells.end(), 0), 81)
                << "side " << side << " bulb " << i;
            EXPECT_LE(stagecode::encode(withOrb.toFile()).size(), 60u)
                << "side " << side << " bulb " << i;
        }
    const StageDraft before = d;
    EXPECT_FALSE(d.light(-1, 0));
    EXPECT_FALSE(d.light(4, 0));
    EXPECT_FALSE(d.light(0, 9));
    EXPECT_FALSE(d.light(2, -1));
    EXPECT_EQ(d, before);

    for (int n = editor::kMinStrikes; n <= editor::kMaxStrikes; ++n) {
        EXPECT_TRUE(d.setStrikes(n));
        EXPECT_EQ(d.strikes(), n);
    }
    EXPECT_FALSE(d.setStrikes(editor::kMinStrikes - 1));
    EXPECT_FALSE(d.setStrikes(editor::kMaxStrikes + 1));
    EXPECT_EQ(d.strikes(), editor::kMaxStrikes);
}

StageDraft sample() {
    StageDraft d;
    d.place(2, 4, board::kRed);
    d.place(3, 4, board::kRed);
    d.place(5, 4, board::kRed);
    d.place(4, 4, board::kRedOrb);
    d.place(7, 1, board::kElbowRightBottom);
    d.light(board::kLeft, 4);
    d.setStrikes(2);
    return d;
}

TEST(StageDraft, IsTheStageFileItWritesAndReadsBack) {
    const StageDraft d = sample();
    const StageFile f = d.toFile();
    EXPECT_EQ(f.cell(2, 4), board::kRed);
    EXPECT_EQ(f.cell(4, 4), board::kRedOrb);
    EXPECT_EQ(f.cell(7, 1), board::kElbowRightBottom);
    EXPECT_EQ(f.values[StageFile::kBulbSide], board::kLeft);
    EXPECT_EQ(f.values[StageFile::kBulbCol], 0);
    EXPECT_EQ(f.values[StageFile::kBulbRow], 4);
    EXPECT_EQ(f.values[StageFile::kStrikes], 2);
    EXPECT_EQ(StageDraft::fromFile(f), d);
    EXPECT_EQ(StageDraft::fromFile(StageFile::fromBytes(f.toBytes())).toFile().toBytes(),
              f.toBytes());

    // A made stage always takes the code's short form.
    const std::string code = stagecode::encode(f);
    EXPECT_LE(code.size(), 60u) << code;
    StageFile back;
    std::string error;
    ASSERT_TRUE(stagecode::decode(code, back, error)) << error;
    EXPECT_EQ(back.toBytes(), f.toBytes());
}

TEST(StageDraft, TakesFromAStrangeFileOnlyWhatItCanHold) {
    StageFile f = sample().toFile();
    f.cell(0, 0) = -3;                     // no kind: ground
    f.cell(1, 0) = board::kBurstBase + 2;  // a bursting code: ground
    f.values[StageFile::kBulbRow] = 5;     // a left bulb must stand in column 0
    f.values[StageFile::kBulbCol] = 3;     //
    f.values[StageFile::kStrikes] = 300;   // more than a made stage allows
    const StageDraft d = StageDraft::fromFile(f);
    EXPECT_EQ(d.at(0, 0), editor::kGround);
    EXPECT_EQ(d.at(1, 0), editor::kGround);
    EXPECT_EQ(d.at(4, 4), board::kRedOrb);
    EXPECT_EQ(d.bulb(), (rules::Bulb{board::kTop, 0, 0}));
    EXPECT_EQ(d.strikes(), editor::kMaxStrikes);
    f.values[StageFile::kStrikes] = -1;
    EXPECT_EQ(StageDraft::fromFile(f).strikes(), editor::kMinStrikes);
}

TEST(StageFolder, FollowsTheXdgDataRules) {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const std::string oldData = data ? data : "", oldHome = home ? home : "";
    setenv("HOME", "/home/p", 1);
    setenv("XDG_DATA_HOME", "/x/data", 1);
    EXPECT_EQ(defaultStageFolder(), "/x/data/korvane/stages");
    setenv("XDG_DATA_HOME", "relative", 1);
    EXPECT_EQ(defaultStageFolder(), "/home/p/.local/share/korvane/stages");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(defaultStageFolder(), "/home/p/.local/share/korvane/stages");
    unsetenv("HOME");
    EXPECT_EQ(defaultStageFolder(), "");
    if (home) setenv("HOME", oldHome.c_str(), 1);
    if (data) setenv("XDG_DATA_HOME", oldData.c_str(), 1);
}

TEST(StageFolder, SavesUnderNewNamesAndOpensTheNewestBack) {
    ScratchDir scratch;
    const std::string folder = scratch.path() + "/data/korvane/stages";
    std::string error;
    const StageFile first = sample().toFile();
    StageDraft other = sample();
    other.clear(7, 1);
    const StageFile second = other.toFile();

    const std::string a = saveStage(folder, first, &error);
    ASSERT_EQ(a, folder + "/stage-0001.stg") << error;
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A file that is not the editor's own takes no number, and nothing is written over.
    std::ofstream(folder + "/stage-0002.stg.bak") << "x";
    std::ofstream(folder + "/notes.txt") << "x";
    const std::string b = saveStage(folder, second, &error);
    ASSERT_EQ(b, folder + "/stage-0002.stg") << error;

    std::ifstream in(a, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes, first.toBytes());

    // The newest first, even where the clock says the two were saved in the same instant.
    const struct timespec same[2] = {{1000, 0}, {1000, 0}};
    ::utimensat(AT_FDCWD, a.c_str(), same, 0);
    ::utimensat(AT_FDCWD, b.c_str(), same, 0);
    EXPECT_EQ(listStages(folder), (std::vector<std::string>{b, a}));
    const struct timespec later[2] = {{2000, 0}, {2000, 0}};
    ::utimensat(AT_FDCWD, a.c_str(), later, 0);
    EXPECT_EQ(listStages(folder), (std::vector<std::string>{a, b}));

    StageFile back;
    ASSERT_TRUE(openStage(b, back, &error)) << error;
    EXPECT_EQ(back.toBytes(), second.toBytes());
    // Nothing but the two stages is left behind: no temporary file.
    int files = 0;
    for (const auto& e : fs::directory_iterator(folder))
        files += e.path().filename().string().rfind(".stage", 0) == 0 ? 100 : 1;
    EXPECT_EQ(files, 4);
}

TEST(StageFolder, OpensOnlyAWholeStageFileAndSavesNowhereItCannot) {
    ScratchDir scratch;
    const std::string folder = scratch.path() + "/stages";
    fs::create_directories(folder + "/stage-0003.stg");  // a folder by that name
    std::ofstream(folder + "/stage-0004.stg") << "short";
    std::ofstream(folder + "/stage-0005.stg") << std::string(StageFile::kBytes + 1, 'x');
    ::mkfifo((folder + "/stage-0006.stg").c_str(), 0600);
    fs::create_symlink("/dev/zero", folder + "/stage-0007.stg");
    // Only the regular files are listed.
    std::vector<std::string> listed = listStages(folder);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed,
              (std::vector<std::string>{folder + "/stage-0004.stg", folder + "/stage-0005.stg"}));
    StageFile out;
    std::string error;
    for (int n = 3; n <= 8; ++n) {
        const std::string path = folder + "/stage-000" + std::to_string(n) + ".stg";
        EXPECT_FALSE(openStage(path, out, &error)) << path;
        EXPECT_FALSE(error.empty()) << path;
    }

    // Numbers go on after the highest there, whatever lies at it.
    EXPECT_EQ(saveStage(folder, sample().toFile(), &error), folder + "/stage-0008.stg") << error;
    EXPECT_EQ(saveStage("", sample().toFile(), &error), "");
    EXPECT_FALSE(error.empty());
    std::ofstream(scratch.path() + "/plain") << "x";
    EXPECT_EQ(saveStage(scratch.path() + "/plain/stages", sample().toFile(), &error), "");
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

using editor::SliceShare;
using editor::StageCheck;

#ifndef KORVANE_SOURCE_DIR
#error "KORVANE_SOURCE_DIR must name the repository root"
#endif

// A shipped stage's board and lit bulb with `strikes` strikes.
StageFile shipped(int n, int strikes) {
    StageDraft d = StageDraft::fromFile(
        StageFile::read(std::string(KORVANE_SOURCE_DIR) + "/stage/" + std::to_string(n) + ".stg"));
    d.setStrikes(strikes);
    return d.toFile();
}

// Runs a check to its end, one slice at a time, and counts the slices.
int runCheck(StageCheck& c) {
    int slices = 1;
    while (c.step())
        ++slices;
    return slices;
}

TEST(StageCheck, FindsTheFewestSlides) {
    const auto still = [] { return int64_t{0}; };
    struct Case {
        const char* what;
        StageDraft draft;
        const char* message;
    };
    StageDraft onLine;  // the orb on the lit bulb's row, a block above and below it
    onLine.place(4, 3, board::kRed);
    onLine.place(4, 5, board::kRed);
    onLine.place(4, 4, board::kBlueOrb);  // pressed twice to turn red
    onLine.light(board::kLeft, 4);
    StageDraft offLine = sample();
    offLine.light(board::kLeft, 3);
    offLine.clear(7, 1);
    offLine.place(8, 3, board::kElbowLeftBottom);
    StageDraft noOrb;
    noOrb.place(1, 1, board::kGreen);
    StageDraft tooFew = sample();  // the blocks on the bolt's row need two strikes
    tooFew.setStrikes(1);
    for (const Case& c : {Case{"on its line", onLine, "1 strike, 0 slides"},
                          Case{"off its line", offLine, "1 strike, 2 slides"},
                          Case{"no orb", noOrb, "no solution within 6 slides"},
                          Case{"too few strikes", tooFew, "no solution within 6 slides"}}) {
        StageCheck check(c.draft.toFile(), still);
        EXPECT_TRUE(check.running());
        // Small boards take one slice.
        EXPECT_EQ(runCheck(check), 1) << c.what;
        EXPECT_EQ(check.message(), c.message) << c.what;
        EXPECT_FALSE(check.step()) << c.what;
    }
}

// Boards whose search takes many slices of a small share: every slice keeps to its share, and
// the answer is the solver's in one go.
TEST(StageCheck, SlicesAHardSearchShortWithTheSolversAnswer) {
    const SliceShare share{1'000, 20'000};
    const auto still = [] { return int64_t{0}; };
    struct Case {
        int stage, strikes;
        const char* message;
    };
    for (const Case& c : {Case{22, 7, "2 strikes, 4 slides"}, Case{24, 3, "3 strikes, 3 slides"},
                          Case{28, 7, "3 strikes, 4 slides"}}) {
        const StageFile f = shipped(c.stage, c.strikes);
        StageCheck check(f, still, share);
        int slices = 0;
        long long nodes = 0, steps = 0;
        for (bool more = true; more; ++slices) {
            more = check.step();
            EXPECT_LE(check.nodes() - nodes, share.nodes + solver::Session::kOverNodes)
                << c.stage << " slice " << slices;
            EXPECT_LE(check.steps() - steps, share.steps + solver::Session::kOverSteps)
                << c.stage << " slice " << slices;
            nodes = check.nodes();
            steps = check.steps();
        }
        EXPECT_GT(slices, 10) << c.stage;
        EXPECT_EQ(check.message(), c.message) << c.stage;

        solver::Options o;
        o.maxStrikes = c.strikes;
        o.slides = StageCheck::kMaxSlides;
        o.fewestSlides = true;
        const solver::Result r = solver::solve(solver::Position::of(f), o);
        ASSERT_EQ(r.outcome, solver::Outcome::Solved) << c.stage;
        EXPECT_EQ(check.strikes(), r.strikes) << c.stage;
        const auto slides =
            std::count_if(r.moves.begin(), r.moves.end(),
                          [](const solver::Move& m) { return m.kind == solver::Move::Slide; });
        EXPECT_EQ(check.slides(), slides) << c.stage;
    }
}

TEST(StageCheck, StopsWhenToldOrWhenItsTimeIsUp) {
    // Stage 26 with two strikes: with six slides the search runs far past two seconds.
    const StageFile hard = shipped(26, 2);
    const SliceShare share{1'000, 20'000};
    StageCheck cancelled(
        hard, [] { return int64_t{0}; }, share);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(cancelled.step());
    EXPECT_EQ(cancelled.message().rfind("checking: ", 0), 0u) << cancelled.message();
    const long long nodes = cancelled.nodes();
    cancelled.cancel();
    EXPECT_FALSE(cancelled.step());
    EXPECT_EQ(cancelled.nodes(), nodes);
    EXPECT_EQ(cancelled.message(), "check stopped");

    // A clock that moves on a slice's time each time it is read: the time is looked at
    // between slices, and the slice that finds it up is the last.
    int64_t now = 0;
    int reads = 0;
    StageCheck late(
        hard,
        [&] {
            ++reads;
            return now += StageCheck::kSliceMillis;
        },
        share);
    const int slices = runCheck(late);
    EXPECT_EQ(late.state(), StageCheck::State::GaveUp);
    EXPECT_EQ(late.message(), "gave up after 2 s");
    EXPECT_EQ(slices, reads - 1);  // read once at the start and once a slice
    EXPECT_EQ(slices, StageCheck::kMillis / StageCheck::kSliceMillis);
}

}  // namespace
}  // namespace korvane
