// The stage editor through the script driver: E on the stage menu opens it; a stage made with
// the pointer is checked, shared, tried, saved, opened again and played by its code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "core/StageCheck.h"
#include "core/StageCode.h"
#include "core/StageDraft.h"
#include "endless_support.h"
#include "scratch_dir.h"
#include "sim/Driver.h"

namespace korvane::testing {
namespace {

// One state line's value.
std::string field(Driver& d, const std::string& name) {
    const std::string line = run(d, "state " + name + "\n");
    const std::string prefix = name + "=";
    EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
    return line.substr(prefix.size(), line.size() - prefix.size() - 1);
}

// Points the player's data folder into the test's scratch folder for as long as it lives.
class DataHome {
  public:
    explicit DataHome(const std::string& dir) {
        if (const char* old = std::getenv("XDG_DATA_HOME")) old_ = old;
        setenv("XDG_DATA_HOME", dir.c_str(), 1);
    }
    ~DataHome() {
        if (old_.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", old_.c_str(), 1);
    }

  private:
    std::string old_;
};

// Where things are on the editor: the palette (ground, then the kinds by code), the buttons,
// a cell's middle, the top side's first bulb.
std::string palette(int code) {
    return std::to_string(55 + 45 * (code % 2)) + " " + std::to_string(120 + 40 * (code / 2));
}
std::string button(int i) {
    return "560 " + std::to_string(119 + 36 * i);
}
std::string cell(int x, int y) {
    return std::to_string(200 + 30 * x) + " " + std::to_string(120 + 30 * y);
}
constexpr int kStrikesUp = 0, kStrikesDown = 1, kTry = 2, kCheck = 3, kSave = 4, kOpen = 5,
              kShare = 6;

// The stage the script below makes: three red blocks over a red orb, and an elbow that turns
// the bolt from the first bulb of the top into the orb's row.
StageFile madeStage() {
    editor::StageDraft d;
    for (int x = 3; x <= 5; ++x)
        d.place(x, 3, board::kRed);
    d.place(4, 4, board::kRedOrb);
    d.place(0, 4, board::kElbowTopRight);
    d.light(board::kTop, 0);
    return d.toFile();
}

const std::string kMake =
    // Three blocks in one drag, the orb, the elbow, a stray block cleared with the right
    // button, the strikes up and down again, the bulb.
    "click " + palette(board::kRed) + "\ndown " + cell(3, 3) + "\nmove " + cell(4, 3) + "\nmove " +
    cell(5, 3) + "\nup " + cell(5, 3) + "\nclick " + palette(board::kRedOrb) + "\nclick " +
    cell(4, 4) + "\nclick " + palette(board::kElbowTopRight) + "\nclick " + cell(0, 4) +
    "\nclick " + cell(7, 7) + "\nclick " + cell(7, 7) + " 2\nclick " + button(kStrikesUp) +
    "\nclick " + button(kStrikesUp) + "\nclick " + button(kStrikesDown) + "\nclick " +
    button(kStrikesDown) + "\nclick 200 80\n";

TEST(Editor, MakesChecksSharesTriesSavesAndOpensAStage) {
    testsupport::ScratchDir dir;
    DataHome home(dir.path() + "/data");
    Driver d(AppOptions{dir.path(), 1});
    // E does nothing on the mode menu, and a session that never opens the editor shows none
    // of its lines.
    EXPECT_EQ(run(d, "click 320 240\nkey 69\nstate window title\n"), "window=title\ntitle=mode\n");
    EXPECT_EQ(run(d, "state").find("editor."), std::string::npos);
    EXPECT_EQ(run(d, "click 335 310\nkey 69\nstate window editor.Strikes editor.Bulb\n"),
              "window=editor\neditor.Strikes=1\neditor.Bulb=0,0\n");

    run(d, kMake);
    const StageFile made = madeStage();
    const std::string code = stagecode::encode(made);
    EXPECT_EQ(field(d, "editor.Code"), code);
    EXPECT_LE(code.size(), 60u);

    // Check runs on the timers, a slice a tick, and can be stopped with Esc or Check.
    run(d, "click " + button(kCheck) + "\nkey 27\n");
    EXPECT_EQ(field(d, "editor.Message"), "Check: check stopped");
    EXPECT_EQ(field(d, "window"), "editor");
    run(d, "click " + button(kCheck) + "\nclick " + button(kCheck) + "\n");
    EXPECT_EQ(field(d, "editor.Message"), "Check: check stopped");
    run(d, "click " + button(kCheck) + "\nwait 100\n");
    EXPECT_EQ(field(d, "editor.Message"), "Check: 1 strike, 0 slides");

    // Share shows the code and the command that plays it, and copies the command.
    EXPECT_EQ(field(d, "editor.Clipboard"), "");
    run(d, "click " + button(kShare));
    EXPECT_EQ(field(d, "editor.Message"), code);
    EXPECT_EQ(field(d, "editor.Message2"), "korvane --stage " + code);
    EXPECT_EQ(field(d, "editor.Clipboard"), "korvane --stage " + code);

    // Saved: the file holds the stage made, byte for byte.
    run(d, "click " + button(kSave));
    const std::string path = dir.path() + "/data/korvane/stages/stage-0001.stg";
    EXPECT_EQ(field(d, "editor.Message"), "Saved as stage-0001.stg");
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes, made.toBytes());

    // Try plays it at once; cleared, it comes back to the editor as it was.
    EXPECT_EQ(run(d, "click " + button(kTry) + "\nwait 700\nstate window StrikesLeft\n"),
              "window=game\nStrikesLeft=1\n");
    run(d, "click 200 80\nwait 5000\n");
    EXPECT_EQ(field(d, "window"), "editor");
    EXPECT_EQ(field(d, "editor.Code"), code);
    // Left with Esc, it comes back too.
    run(d, "click " + button(kTry) + "\nwait 700\nkey 27\n");
    EXPECT_EQ(field(d, "window"), "editor");

    // Cleared with the right button, the board is the saved stage again after Open.
    std::string clear;
    for (int x = 0; x < 9; ++x)
        clear += "click " + cell(x, x == 0 ? 4 : x <= 5 ? 3 : 0) + " 2\n";
    run(d, clear + "click " + cell(4, 4) + " 2\n");
    EXPECT_NE(field(d, "editor.Code"), code);
    run(d, "click " + button(kOpen));
    EXPECT_EQ(field(d, "editor.Code"), code);
    EXPECT_EQ(field(d, "editor.Message"), "Opened stage-0001.stg (1 of 1, newest first)");

    // Esc goes back to the stage menu, where the editor's lines are gone.
    EXPECT_EQ(run(d, "key 27\nstate window title\n"), "window=title\ntitle=stage\n");
    EXPECT_EQ(run(d, "state").find("editor."), std::string::npos);
}

TEST(Editor, TheSharedCodePlaysTheStageToItsEnd) {
    testsupport::ScratchDir dir;
    StageFile shared;
    std::string error;
    ASSERT_TRUE(stagecode::decode(stagecode::encode(madeStage()), shared, error)) << error;
    AppOptions options{dir.path(), 1};
    options.stage = shared;  // as `--stage CODE` gives it
    Driver d(options);
    EXPECT_EQ(run(d, "wait 700\nstate window StrikesLeft\n"), "window=game\nStrikesLeft=1\n");
    EXPECT_EQ(run(d, "click 200 80\nwait 5000\nstate window title\n"),
              "window=title\ntitle=stage\n");
}

#ifndef KORVANE_SOURCE_DIR
#error "KORVANE_SOURCE_DIR must name the repository root"
#endif

// Check on boards whose search takes many slices: the answer comes, and while it is being
// looked for the window takes keys between the slices.
TEST(Editor, ChecksAHardBoardBetweenKeys) {
    testsupport::ScratchDir dir;
    DataHome home(dir.path() + "/data");
    const std::string folder = dir.path() + "/data/korvane/stages";
    std::filesystem::create_directories(folder);
    // A shipped stage's board as the player's own saved stage, with `strikes` strikes, opened.
    auto open = [&](Driver& d, int stage, int strikes) {
        editor::StageDraft s = editor::StageDraft::fromFile(StageFile::read(
            std::string(KORVANE_SOURCE_DIR) + "/stage/" + std::to_string(stage) + ".stg"));
        s.setStrikes(strikes);
        const std::vector<uint8_t> bytes = s.toFile().toBytes();
        std::ofstream(folder + "/stage-0001.stg", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        run(d, "click " + button(kOpen));
        EXPECT_EQ(field(d, "editor.Code"), stagecode::encode(s.toFile()));
    };
    Driver d(AppOptions{dir.path(), 1});
    run(d, "click 320 240\nclick 335 310\nkey 69\n");

    // Stage 24's board: some fifteen thousand positions, a few slices.
    open(d, 24, 3);
    run(d, "click " + button(kCheck) + "\nwait 200\n");
    EXPECT_EQ(field(d, "editor.Message"), "Check: 3 strikes, 3 slides");

    // Stage 26's with two strikes: the search would run for many seconds. After five slices
    // it is still at it, and Esc stops it there.
    open(d, 26, 2);
    run(d, "click " + button(kCheck) + "\nwait " +
               std::to_string(5 * editor::StageCheck::kSliceMillis) + "\n");
    EXPECT_EQ(field(d, "editor.Message").rfind("checking: ", 0), 0u);
    run(d, "key 27\n");
    EXPECT_EQ(field(d, "editor.Message"), "Check: check stopped");
    EXPECT_EQ(field(d, "window"), "editor");
    // Left alone, it gives up after its two seconds.
    run(d, "click " + button(kCheck) + "\nwait 1900\n");
    EXPECT_EQ(field(d, "editor.Message").rfind("checking: ", 0), 0u);
    run(d, "wait 200\n");
    EXPECT_EQ(field(d, "editor.Message"), "Check: gave up after 2 s");
}

TEST(Editor, SavesNothingWhereItCannotAndSaysSo) {
    testsupport::ScratchDir dir;
    std::ofstream(dir.path() + "/file") << "x";
    DataHome home(dir.path() + "/file");  // a file where the folder would be
    Driver d(AppOptions{dir.path(), 1});
    run(d, "click 320 240\nclick 335 310\nkey 101\nclick " + button(kSave) + "\n");
    EXPECT_EQ(field(d, "editor.Message"),
              "Not saved: cannot make " + dir.path() + "/file/korvane/stages");
    run(d, "click " + button(kOpen) + "\n");
    EXPECT_EQ(field(d, "window"), "editor");
    EXPECT_EQ(field(d, "editor.Message"),
              "No saved stage in " + dir.path() + "/file/korvane/stages");
}

}  // namespace
}  // namespace korvane::testing
