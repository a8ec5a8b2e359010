// The player's choices: colour symbols, mute and the calm title, through the driver; and the
// command lines of both programs (--help, --version, a bad option).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "assets/Pictures.h"
#include "core/Layout.h"
#include "forms/Png.h"
#include "game/FrmGame.h"
#include "main/Options.h"
#include "main/Recorder.h"
#include "scratch_dir.h"
#include "sim/Driver.h"
#include "title/FrmTitle.h"

namespace korvane {
namespace {

using assets::Pic;

std::string run(Driver& d, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    EXPECT_EQ(d.run(in, out, err), 0) << err.str();
    return out.str();
}

AppOptions options(Choices c, uint32_t seed = 7) {
    AppOptions o{KORVANE_BINARY_DIR, seed};
    o.choices = c;
    return o;
}

forms::Picture shot(Driver& d) {
    const std::string file =
        testing::TempDir() + "korvane-choices-shot-" + std::to_string(getpid()) + ".png";
    run(d, "shot " + file + "\n");
    FILE* f = std::fopen(file.c_str(), "rb");
    std::vector<uint8_t> bytes;
    for (int c; f && (c = std::fgetc(f)) != EOF;)
        bytes.push_back(static_cast<uint8_t>(c));
    if (f) std::fclose(f);
    auto p = forms::decodePng(bytes);
    EXPECT_TRUE(p.has_value());
    return p ? *p : forms::Picture();
}

const char* kEndless = "click 320 240\nclick 160 110\nwait 3000\n";
const char* kStage = "click 320 240\nclick 335 310\nclick 280 285\nwait 1000\n";

// Pixels that differ between two shots: how many, and how many of them lie outside every cell
// that holds a block or an orb.
void compare(const forms::Picture& a, const forms::Picture& b, Driver& d, int& differ,
             int& outside) {
    differ = outside = 0;
    const std::string board = run(d, "board\n");
    std::istringstream codes(board);
    std::vector<int> cells;
    for (int c; codes >> c;)
        cells.push_back(c);
    ASSERT_EQ(cells.size(), 81u) << board;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            if (a.pixel(x, y) == b.pixel(x, y)) continue;
            ++differ;
            const int cx = (x - board::cellX(0)) / 30, cy = (y - board::cellY(0)) / 30;
            const bool in = x >= board::cellX(0) && y >= board::cellY(0) && cx < 9 && cy < 9 &&
                            cells[static_cast<size_t>(9 * cy + cx)] != 0;
            if (!in) ++outside;
        }
}

// With symbols the board differs from the plain one only inside the cells with blocks; S in
// the game shows the other set at once, the same pixels as a game started with it.
TEST(Choices, SymbolsChangeOnlyTheTileCellsAndSTogglesThemAtOnce) {
    for (const char* game : {kEndless, kStage}) {
        SCOPED_TRACE(game == kEndless ? "endless" : "stage");
        Driver plain(options({})), symbols(options({true, false, false}));
        run(plain, game);
        run(symbols, game);
        const forms::Picture a = shot(plain), b = shot(symbols);
        int differ = 0, outside = 0;
        compare(a, b, plain, differ, outside);
        EXPECT_GT(differ, 100);
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(run(plain, "board\n"), run(symbols, "board\n"));
        // S in the plain game: at once, without a tick, the picture of the symbol game.
        run(plain, "key 115\n");
        EXPECT_TRUE(shot(plain) == b);
        run(plain, "key 83\n");
        EXPECT_TRUE(shot(plain) == a);
    }
}

TEST(Choices, SymbolSheetsFollowThePlainSheetsCellForCell) {
    // The masks, the cells without a colour and every pixel outside the fragments are the
    // plain sheets' own; the size, mask and contrast checks of the art tests cover the rest.
    const forms::Picture& b = assets::picture(Pic::Bakuhatu);
    const forms::Picture& bs = assets::picture(Pic::BakuhatuSymbols);
    const forms::Picture& i = assets::picture(Pic::Isi);
    const forms::Picture& is = assets::picture(Pic::IsiSymbols);
    ASSERT_EQ(bs.width(), b.width());
    ASSERT_EQ(is.height(), i.height());
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const int k = x / 60;
            if (k == 0 || (k >= 4 && k <= 7) || b.pixel(x % 60, y) == forms::kBlack) {
                ASSERT_EQ(bs.pixel(x, y), b.pixel(x, y)) << x << ", " << y;
            }
        }
    for (int k = 1; k <= 10; ++k)
        for (int row = 0; row < 5; ++row) {
            bool same = true;
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 30; ++x)
                    same = same && i.pixel(30 * (k - 1) + x, 30 * row + y) ==
                                       is.pixel(30 * (k - 1) + x, 30 * row + y);
            // Colours carry a symbol in every frame; the elbows none.
            EXPECT_EQ(same, k >= 4 && k <= 7) << "kind " << k << " row " << row;
        }
    for (int k : {1, 2, 3, 8, 9, 10})
        for (int row = 0; row < 5; ++row) {
            bool same = true;
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 60; ++x)
                    same = same &&
                           b.pixel(60 * k + x, 60 * row + y) == bs.pixel(60 * k + x, 60 * row + y);
            EXPECT_FALSE(same) << "burst of kind " << k << " row " << row;
        }
}

// Muted, no cue is opened or played; M opens them, and only what starts after it is heard.
TEST(Choices, MutedNothingOpensOrPlaysAndMTurnsTheSoundOn) {
    Driver d(options({false, true, false}));
    run(d, "wait 3000\nclick 320 240\nclick 160 110\nwait 6000\n");
    EXPECT_EQ(run(d, "cues\n"), "");
    EXPECT_TRUE(d.platform().cueCommands().empty());
    run(d, "key 109\n");  // on again: the cues open, nothing that started before sounds
    EXPECT_EQ(run(d, "cues\n"), "");
    EXPECT_FALSE(d.platform().cueCommands().empty());
    run(d, "wait 5000\n");
    EXPECT_EQ(run(d, "cues\n"), "Load\n");  // the next block's spawn
    const size_t commands = d.platform().cueCommands().size();
    run(d, "key 77\nwait 5000\n");  // off again: the next spawn is silent
    EXPECT_EQ(run(d, "cues\n"), "");
    EXPECT_EQ(d.platform().cueCommands().size(), commands + 6);  // the six stops
}

// M and S are letters in the name box.
TEST(Choices, MAndSAreTextInTheNameBox) {
    Driver d(options({}));
    run(d, "click 320 240\nclick 160 110\n");
    d.app().game()->GameOver = -1;
    d.app().game()->Frame2->setVisible(true);
    d.app().game()->setFocus(d.app().game()->txtName);
    run(d, "key 115\ntype s\nkey 109\ntype m\n");
    EXPECT_FALSE(d.app().choices().symbols);
    EXPECT_FALSE(d.app().choices().mute);
    EXPECT_NE(run(d, "state txtName.Text\n").find("txtName.Text=sm"), std::string::npos);
}

double meanBrightness(const forms::Picture& p) {
    double sum = 0;
    for (uint32_t v : p.data())
        sum += ((v >> 16 & 0xFF) + (v >> 8 & 0xFF) + (v & 0xFF)) / 3.0;
    return sum / static_cast<double>(p.data().size());
}

// The calm title's flash lifts the mean brightness by at most a fifth of the bright flash's
// lift, on the same tick and with the same cue.
TEST(Choices, TheCalmTitlesFlashIsADimChangeWithTheSameTimingAndCue) {
    Driver plain(options({})), calm(options({false, false, true}));
    const std::string dark_script = "wait 1050\n";
    run(plain, dark_script);
    const double dark = meanBrightness(shot(plain));
    run(plain, "wait 150\n");  // the eighth tick is bright
    run(calm, "wait 1200\n");
    const double bright = meanBrightness(shot(plain));
    const double calmed = meanBrightness(shot(calm));
    std::cout << "title mean brightness: dark " << dark << ", bright " << bright << ", calm "
              << calmed << "\n";
    EXPECT_GT(bright - dark, 50);
    EXPECT_GT(calmed, dark);
    EXPECT_LE(calmed - dark, 0.2 * (bright - dark));
    EXPECT_EQ(run(plain, "cues\n"), run(calm, "cues\n"));
}

struct Result {
    int status;
    std::string out, err;
};

Result runProgram(const std::string& program, const std::string& args) {
    // A file of this process's own: the tests of this file may run side by side.
    const std::string err_file =
        testing::TempDir() + "korvane-choices-err-" + std::to_string(getpid()) + ".txt";
    const std::string cmd =
        std::string(KORVANE_BINARY_DIR) + "/" + program + " " + args + " 2>" + err_file;
    Result r{-1, "", ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        r.out.append(buf, n);
    const int rc = pclose(p);
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    if (FILE* e = std::fopen(err_file.c_str(), "r")) {
        for (size_t n; (n = fread(buf, 1, sizeof buf, e)) > 0;)
            r.err.append(buf, n);
        std::fclose(e);
    }
    return r;
}

TEST(Choices, HelpVersionAndBadOptionsOfBothPrograms) {
    struct Case {
        const char* program;
        const char* args;
        int status;
        const char* out;  // found on standard output ("" for none at all)
        const char* err;  // found on standard error ("" for none at all)
    };
    const Case cases[] = {
        {"korvane", "--help", 0, "KORVANE_MUTE=1", ""},
        {"korvane", "--version", 0, "korvane " KORVANE_VERSION_TEXT, ""},
        {"korvane", "--bogus", 2, "", "usage: korvane "},
        {"korvane", "--record", 2, "", "usage: korvane "},
        {"korvane-sim", "--help", 0, "--app-dir DIR", ""},
        {"korvane-sim", "--version", 0, "korvane-sim " KORVANE_VERSION_TEXT, ""},
        {"korvane-sim", "--bogus", 2, "", "usage: korvane-sim "},
        {"korvane-sim", "--seed x", 2, "", "usage: korvane-sim "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.args);
        const Result r = runProgram(c.program, c.args);
        EXPECT_EQ(r.status, c.status);
        if (*c.out)
            EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        else
            EXPECT_EQ(r.out, "");
        if (*c.err)
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        else
            EXPECT_EQ(r.err, "");
    }
    // The help names every option, variable and key.
    for (const char* program : {"korvane", "korvane-sim"}) {
        const std::string help = runProgram(program, "--help").out;
        for (const char* word :
             {"--symbols", "--mute", "--calm-title", "--help", "--version", "KORVANE_SYMBOLS",
              "KORVANE_MUTE", "KORVANE_CALM", "F11", "Alt+Enter", "Esc", "Enter", "right button",
              "M ", "S ", "H ", "Backspace", "Ctrl+Z"})
            EXPECT_NE(help.find(word), std::string::npos) << program << ": " << word;
    }
    EXPECT_NE(runProgram("korvane", "--help").out.find("--record FILE"), std::string::npos);
    EXPECT_NE(runProgram("korvane", "--help").out.find("KORVANE_SCALE"), std::string::npos);
}

// A bad stage code on either program's command line (or a script's first line) is one line on
// standard error and status 2, before any window; a good one plays its stage at once.
TEST(Choices, StageCodesOnTheCommandLine) {
    const std::string good = "BCLg8DAAAcDgYgAhHXfloA4BjOAowy";  // stage 22
    std::string typo = good;
    typo[7] = 'x';
    const struct {
        std::string code, message;
    } cases[] = {
        {"''", "the stage code is empty"},
        {std::string(241, 'B'),
         "the stage code is 241 characters long: a stage code has at most 240"},
        {"'B=A'", "the stage code has '=' at character 2"},
        {"C" + good.substr(1), "the stage code is of version 2: this game reads version 1"},
        {typo, "the stage code does not add up: a character is wrong, missing or extra"},
        {good.substr(0, good.size() - 1), "the stage code does not add up"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        for (const char* program : {"korvane", "korvane-sim"}) {
            const Result r = runProgram(program, "--stage " + c.code);
            EXPECT_EQ(r.status, 2) << program;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err.rfind(std::string(program) + ": --stage: " + c.message, 0), 0u)
                << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
    const testsupport::ScratchDir dir;
    const std::string script = dir.path() + "/script";
    {
        std::ofstream f(script);
        f << "#! --stage " << typo << "\nstate window\n";
    }
    Result r = runProgram("korvane-sim", script);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "line 1: --stage: the stage code does not add up: a character is wrong, "
              "missing or extra\n");
    {
        std::ofstream f(script);
        f << "state window GameMode StrikesLeft\n";
    }
    r = runProgram("korvane-sim", "--stage " + good + " " + script);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "window=game\nGameMode=1\nStrikesLeft=2\n");
}

// A recorded session's first line notes its choices, and the driver plays it with them.
TEST(Choices, ARecordedSessionNotesItsChoicesAndTheDriverAppliesThem) {
    const std::string script =
        testing::TempDir() + "korvane-choices-recorded-" + std::to_string(getpid()) + ".txt";
    {
        Driver live(options({true, true, false}, 5));
        std::ofstream file(script);
        Recorder rec(live.app(), live.platform(), file, 5, live.app().choices());
        rec.mouseDown(320, 240, 1);
        rec.mouseUp(320, 240, 1);
        rec.mouseDown(160, 110, 1);
        rec.mouseUp(160, 110, 1);
    }
    std::ifstream in(script);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "#! --seed 5 --symbols --mute");
    const std::string png =
        testing::TempDir() + "korvane-choices-replay-" + std::to_string(getpid()) + ".png";
    std::ofstream(script, std::ios::app) << "wait 2000\ncues\nshot " << png << "\n";
    const Result r = runProgram("korvane-sim", "--app-dir " KORVANE_BINARY_DIR " " + script);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");  // muted: no cue
    Driver same(options({true, false, false}, 5));
    run(same, "click 320 240\nclick 160 110\nwait 2000\n");
    std::ifstream shot_file(png, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(shot_file), {}};
    auto replayed = forms::decodePng(bytes);
    ASSERT_TRUE(replayed.has_value());
    EXPECT_TRUE(*replayed == shot(same));  // with the symbols
}

// A script's first line carries the choices a recorded session was played with.
TEST(Choices, TheScriptsFirstLineCarriesTheChoices) {
    Options o;
    std::string error;
    EXPECT_EQ(parseOptions(Program::Driver, {"--seed", "5", "--symbols", "--mute", "--calm-title"},
                           false, o, error),
              Parsed::Run);
    EXPECT_TRUE(o.choices.symbols && o.choices.mute && o.choices.calmTitle);
    EXPECT_EQ(choiceWords(o.choices), " --symbols --mute --calm-title");
    EXPECT_EQ(parseOptions(Program::Driver, {"script.txt"}, false, o, error), Parsed::Bad);
    EXPECT_EQ(parseOptions(Program::Game, {"--seed", "5"}, true, o, error), Parsed::Bad);
}

}  // namespace
}  // namespace korvane
