// What the game keeps between runs: the text form, hostile keep files, the stage reached and
// the choices surviving a restart, and nothing kept unless asked for.
#include "app/Keep.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/keep/KeepFile.h"
#include "scratch_dir.h"
#include "sim/Driver.h"
#include "title/FrmTitle.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testsupport::ScratchDir;

TEST(KeptText, ReadsBackWhatItWritesAndRefusesAnythingElse) {
    Kept full;
    full.stage = 12;
    full.sound = false;
    full.symbols = true;
    full.calmTitle = false;
    for (const Kept& k : {Kept{}, full})
        EXPECT_EQ(parseKept(formatKept(k)), k) << formatKept(k);
    EXPECT_EQ(parseKept(""), Kept{});  // nothing kept yet

    const char* corrupt[] = {
        "stage=3",                   // cut short before its line's end
        "stage=-1\n",                // no such stage
        "stage=99999\n",             // more than a stage number can be
        "stage=3x\n",                //
        "stage=\n",                  //
        "sound=maybe\n",             //
        "volume=on\n",               // a line of no known name
        "stage 3\n",                 //
        "stage=3\n\x01\x02garbage",  // garbage after a good line
        "sound=on\r\n",              //
    };
    for (const char* text : corrupt)
        EXPECT_EQ(parseKept(text), std::nullopt) << text;
}

// The driver over the shipped stages, keeping in `keep`.
std::unique_ptr<Driver> runKeeping(const std::string& keep) {
    return std::make_unique<Driver>(AppOptions{KORVANE_BINARY_DIR, 1u}, false, keep);
}

std::string run(Driver& d, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    EXPECT_EQ(d.run(in, out, err), 0) << err.str();
    return out.str();
}

// The title's stage picker, opened from the mode menu.
std::string pickerStage(Driver& d) {
    FrmTitle& t = d.app().title();
    t.picTitle_Click(0);
    t.Label1_Click(1);
    return t.lblStage->Caption();
}

TEST(KeepFile, AHostileFileStartsTheGameAsNew) {
    const struct {
        const char* name;
        void (*make)(const fs::path&);
    } cases[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"a directory", [](const fs::path& p) { fs::create_directories(p / "stage=3"); }},
        {"garbage",
         [](const fs::path& p) {
             std::ofstream(p, std::ios::binary) << "\x7f"
                                                   "ELF\x02\x01\x01";
         }},
        {"1 MB",
         [](const fs::path& p) {
             std::ofstream f(p, std::ios::binary);
             f << "stage=3\nsound=off\n" << std::string(1 << 20, '\n');
         }},
        {"a stage that is not there",
         [](const fs::path& p) { std::ofstream(p) << "stage=4000\n"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const fs::path keep = dir.root() / "keep";
        c.make(keep);
        auto d = runKeeping(keep.string());
        EXPECT_FALSE(d->app().choices().mute);
        EXPECT_FALSE(d->app().choices().symbols);
        EXPECT_EQ(pickerStage(*d), "0");
        // It plays on, and keeps again where it can.
        run(*d, "key 77\n");
        EXPECT_TRUE(d->app().choices().mute);
    }
}

TEST(KeepFile, TheStageReachedAndTheChoicesSurviveARestart) {
    ScratchDir dir;
    const std::string keep = (dir.root() / "state" / "korvane" / "keep").string();
    {
        auto d = runKeeping(keep);
        // Stage 2 from the picker, cleared by its recorded solution: stage 3 is reached.
        FrmTitle& t = d->app().title();
        t.picTitle_Click(0);
        t.Label1_Click(1);
        d->app().module().StageNo = 2;
        t.Label1_Click(3);
        d->app().settle();
        std::ifstream solution(KORVANE_SOURCE_DIR "/tests/solutions/2.txt");
        std::stringstream script;
        script << solution.rdbuf() << "wait 3000\nkey 77\nkey 83\n";
        run(*d, script.str());
        EXPECT_EQ(d->app().module().StageNo, 3);
    }
    EXPECT_TRUE(fs::is_regular_file(keep));
    EXPECT_EQ(fs::status(fs::path(keep).parent_path()).permissions() & fs::perms::all,
              fs::perms::owner_all);
    auto again = runKeeping(keep);
    EXPECT_TRUE(again->app().choices().mute);
    EXPECT_TRUE(again->app().choices().symbols);
    EXPECT_FALSE(again->app().choices().calmTitle);
    EXPECT_EQ(pickerStage(*again), "3");
    // Muted from the start, the cues were never opened.
    EXPECT_TRUE(again->platform().cueCommands().empty());
}

TEST(KeepFile, NothingIsKeptUnlessAFileIsNamed) {
    ScratchDir dir;
    {
        Driver d(AppOptions{KORVANE_BINARY_DIR, 1u});
        run(d, "key 77\nkey 83\n");
    }
    Driver d(AppOptions{KORVANE_BINARY_DIR, 1u});
    EXPECT_FALSE(d.app().choices().mute);
    EXPECT_FALSE(d.app().choices().symbols);
}

TEST(KeepFile, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryBehind) {
    ScratchDir dir;
    const fs::path keep = dir.root() / "keep";
    ASSERT_TRUE(writeKeepFile(keep.string(), "stage=5\n"));
    EXPECT_EQ(readKeepFile(keep.string()), "stage=5\n");
    // A folder where the file's folder should be: nothing written, nothing left over.
    std::ofstream(dir.root() / "file") << "x";
    EXPECT_FALSE(writeKeepFile((dir.root() / "file" / "keep").string(), "stage=6\n"));
    // A folder standing where the file should be: the rename fails, the temporary goes.
    fs::create_directories(dir.root() / "taken");
    EXPECT_FALSE(writeKeepFile((dir.root() / "taken").string(), "stage=6\n"));
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir.root())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 4u);  // stage/, keep, file, taken
}

TEST(KeepFile, TheDefaultPathFollowsXdgStateHome) {
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    const std::string saved_state = state ? state : "", saved_home = home ? home : "";
    setenv("HOME", "/home/p", 1);
    setenv("XDG_STATE_HOME", "/s", 1);
    EXPECT_EQ(defaultKeepPath(), "/s/korvane/keep");
    setenv("XDG_STATE_HOME", "relative", 1);  // not absolute: ignored, as the spec says
    EXPECT_EQ(defaultKeepPath(), "/home/p/.local/state/korvane/keep");
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(defaultKeepPath(), "/home/p/.local/state/korvane/keep");
    unsetenv("HOME");
    EXPECT_EQ(defaultKeepPath(), "");
    if (state) setenv("XDG_STATE_HOME", saved_state.c_str(), 1);
    if (home) setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
}  // namespace korvane
