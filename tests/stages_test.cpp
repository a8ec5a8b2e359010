// The shipped stages: each is reached through the title's picker and cleared by its recorded
// solution within its allowance, the picker counts them all, and a damaged stage file does the
// game no harm.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/App.h"
#include "core/Solver.h"
#include "core/StageFile.h"
#include "game/FrmGame.h"
#include "scratch_dir.h"
#include "sim/Driver.h"

#ifndef KORVANE_SOURCE_DIR
#error "KORVANE_SOURCE_DIR must name the repository root"
#endif

namespace fs = std::filesystem;

namespace {

const fs::path kSource = KORVANE_SOURCE_DIR;

// The numbers N of the files N + suffix in a folder, sorted; other names are returned as -1.
std::vector<int> numbered(const fs::path& dir, const std::string& suffix) {
    std::vector<int> out;
    if (!fs::is_directory(dir)) return out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        const bool ok = name.size() > suffix.size() &&
                        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                        std::all_of(name.begin(), name.end() - static_cast<long>(suffix.size()),
                                    [](char c) { return c >= '0' && c <= '9'; }) &&
                        (name[0] != '0' || name.size() == suffix.size() + 1);
        out.push_back(ok ? std::stoi(name) : -1);
    }
    std::sort(out.begin(), out.end());
    return out;
}

int shippedCount() {
    return static_cast<int>(numbered(kSource / "stage", ".stg").size());
}

// A program folder of its own, to hold the shipped stages or damaged ones.
class AppDir : public korvane::testsupport::ScratchDir {
  public:
    void copyShippedStages() const {
        for (const auto& e : fs::directory_iterator(kSource / "stage"))
            fs::copy_file(e.path(), root() / "stage" / e.path().filename());
    }
};

struct Session {
    explicit Session(const AppDir& dir) : driver(korvane::AppOptions{dir.path(), 7}) {}
    void exec(const std::string& line) {
        std::ostringstream out;
        std::string error;
        ASSERT_TRUE(driver.execute(line, out, error)) << line << ": " << error;
    }
    korvane::Module1& module() { return driver.app().module(); }
    korvane::Driver driver;
};

// Title, "B  m o d e", the picker's "≫" N times, "S t a r t", and the blocks settle.
void startStage(Session& run, int n) {
    run.exec("click 320 240");
    run.exec("click 340 315");
    for (int i = 0; i < n; ++i)
        run.exec("click 470 215");
    ASSERT_EQ(run.module().StageNo, n);
    run.exec("click 290 290");
    ASSERT_NE(run.driver.app().game(), nullptr);
    run.exec("wait 700");
}

class ShippedStage : public ::testing::TestWithParam<int> {};

TEST_P(ShippedStage, RecordedSolutionClearsItWithinTheAllowance) {
    const int n = GetParam(), count = shippedCount();
    const korvane::StageFile file =
        korvane::StageFile::read((kSource / "stage" / (std::to_string(n) + ".stg")).string());
    const int allowance = file.values[korvane::StageFile::kStrikes];
    std::ifstream solution(kSource / "tests" / "solutions" / (std::to_string(n) + ".txt"));
    ASSERT_TRUE(solution) << "no recorded solution for stage " << n;

    AppDir dir;
    dir.copyShippedStages();
    Session run(dir);
    startStage(run, n);
    if (HasFatalFailure()) return;
    ASSERT_EQ(run.driver.app().game()->StrikesLeft, allowance);

    // Strikes are counted while the stage is still on: clearing it loads the next one.
    int fewestLeft = allowance;
    bool cleared = false;
    auto watch = [&] {
        if (run.module().StageNo != n) cleared = true;
        if (!cleared) fewestLeft = std::min<int>(fewestLeft, run.driver.app().game()->StrikesLeft);
    };
    for (std::string line; std::getline(solution, line);) {
        run.exec(line);
        if (HasFatalFailure()) return;
        watch();
    }
    for (int i = 0; i < 30 && !cleared; ++i) {
        run.exec("wait 100");
        watch();
    }
    ASSERT_TRUE(cleared) << "stage " << n
                         << " is not cleared; blocks left: " << run.driver.app().game()->BlockCount;
    EXPECT_EQ(run.module().StageNo, (n + 1) % count);
    const int used = allowance - fewestLeft;
    EXPECT_LE(used, allowance);
    // Past the first stages the allowance leaves nothing spare.
    if (n >= 5) {
        EXPECT_EQ(used, allowance) << "stage " << n << " allows " << allowance;
    }
}

// The solver, with as many slides as the recorded solution makes, finds a solution within the
// allowance and proves that no fewer strikes do it: past the first stages the allowance itself.
TEST_P(ShippedStage, SolverProvesTheAllowanceWithTheRecordedSlides) {
    const int n = GetParam();
    const korvane::StageFile file =
        korvane::StageFile::read((kSource / "stage" / (std::to_string(n) + ".stg")).string());
    std::ifstream solution(kSource / "tests" / "solutions" / (std::to_string(n) + ".txt"));
    korvane::solver::Options o;
    o.maxStrikes = file.values[korvane::StageFile::kStrikes];
    o.slides = 0;
    for (std::string line; std::getline(solution, line);)
        o.slides += line.starts_with("#> slide");
    const korvane::solver::Result r =
        korvane::solver::solve(korvane::solver::Position::of(file), o);
    ASSERT_EQ(r.outcome, korvane::solver::Outcome::Solved) << "stage " << n;
    if (n >= 5) {
        EXPECT_EQ(r.strikes, o.maxStrikes) << "stage " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Stages, ShippedStage, ::testing::Range(0, std::max(1, shippedCount())));

TEST(Stages, AreNumberedFromZeroWithoutGapsAlongWithTheirTextsAndSolutions) {
    const std::vector<int> stages = numbered(kSource / "stage", ".stg");
    ASSERT_GE(stages.size(), 30u);
    for (size_t i = 0; i < stages.size(); ++i)
        ASSERT_EQ(stages[i], static_cast<int>(i));
    EXPECT_EQ(numbered(kSource / "stage-src", ".txt"), stages);
    EXPECT_EQ(numbered(kSource / "tests" / "solutions", ".txt"), stages);
}

TEST(Stages, ThePickerCountsEveryShippedStage) {
    AppDir dir;
    dir.copyShippedStages();
    Session run(dir);
    EXPECT_EQ(run.module().StageCount, shippedCount());
    // One "≪" from stage 0 goes round to the last stage.
    run.exec("click 320 240");
    run.exec("click 340 315");
    run.exec("click 160 215");
    EXPECT_EQ(run.module().StageNo, shippedCount() - 1);
}

TEST(Stages, DamagedStageFilesLoadWithoutHarm) {
    AppDir dir;
    // 0: cut short inside row 5; 1: values out of range everywhere the file has a value.
    korvane::StageFile good;
    good.cell(4, 4) = 8;
    good.cell(3, 4) = 1;
    good.values[korvane::StageFile::kBulbCol] = 4;
    good.values[korvane::StageFile::kStrikes] = 2;
    std::vector<uint8_t> cut = good.toBytes();
    cut.resize(100);
    korvane::StageFile wild = good;
    wild.cell(0, 0) = 11;
    wild.cell(8, 8) = -3;
    wild.cell(2, 2) = 32767;
    wild.values[korvane::StageFile::kBulbCol] = 12;
    wild.values[korvane::StageFile::kBulbRow] = -1;
    wild.values[korvane::StageFile::kBulbSide] = 7;
    wild.values[korvane::StageFile::kStrikes] = 99;
    const std::vector<std::vector<uint8_t>> files = {cut, wild.toBytes()};
    for (size_t i = 0; i < files.size(); ++i) {
        std::ofstream out(dir.root() / "stage" / (std::to_string(i) + ".stg"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(files[i].data()),
                  static_cast<std::streamsize>(files[i].size()));
    }

    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE("stage " + std::to_string(n));
        Session run(dir);
        startStage(run, n);
        if (HasFatalFailure()) return;
        korvane::FrmGame& game = *run.driver.app().game();
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
                EXPECT_TRUE(korvane::board::isValidCode(game.Board(x, y))) << x << "," << y;
        // Press every bulb and the board, slide, and let time pass: nothing breaks.
        for (int m = 0; m < 9; ++m) {
            run.exec("click " + std::to_string(200 + 30 * m) + " 80");
            run.exec("click 480 " + std::to_string(120 + 30 * m));
            run.exec("click " + std::to_string(200 + 30 * m) + " 400");
            run.exec("click 160 " + std::to_string(120 + 30 * m));
        }
        run.exec("down 290 240");
        run.exec("move 260 240");
        run.exec("up 260 240");
        run.exec("wait 2000");
        EXPECT_GE(game.StrikesLeft, 0);
        EXPECT_EQ(run.module().StageNo, n);
    }
    // Reading never changes a stage file.
    for (size_t i = 0; i < files.size(); ++i) {
        std::ifstream in(dir.root() / "stage" / (std::to_string(i) + ".stg"), std::ios::binary);
        const std::vector<uint8_t> now{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(now, files[i]);
    }
}

}  // namespace
