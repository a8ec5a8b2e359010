// korvane --record: the script written for a session plays the same game in korvane-sim, which
// takes the recorded seed from the script's first line.
#include "main/Recorder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "sim/Driver.h"

namespace korvane {
namespace {

// Runs korvane-sim on a script file; returns what it prints, and its exit status.
std::string sim(const std::string& args, int* status = nullptr) {
    // The arguments go to the shell unquoted, so callers can add redirections such as "< file";
    // the trailing "2>&1" makes error messages part of the returned text.
    const std::string cmd = std::string(KORVANE_BINARY_DIR) + "/korvane-sim " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "cannot run " + cmd;
    std::string out;
    char buf[4096];
    // Reads until fread returns 0, which is both end of output and a read error.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    const int rc = pclose(p);
    // pclose gives a wait status: a normal exit yields its code, and anything else, such as death
    // by a signal, is reported as -1.
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

// Runs one script line on the live driver, failing the test with the line and its error when
// execute returns false.
std::string run(Driver& d, const std::string& line) {
    std::ostringstream out;
    std::string error;
    EXPECT_TRUE(d.execute(line, out, error)) << line << ": " << error;
    return out.str();
}

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Recorder, TheDriverPlaysTheRecordedSessionAgain) {
    const std::string dir = KORVANE_BINARY_DIR;
    // The process id keeps concurrent test runs from writing the same script.
    const std::string script =
        testing::TempDir() + "korvane-recorded-" + std::to_string(getpid()) + ".txt";
    // The driver's seed matches the one handed to the Recorder, which writes it as the script's
    // first line.
    Driver live(AppOptions{dir, 4242});
    {
        std::ofstream file(script);
        Recorder rec(live.app(), live.platform(), file, 4242);
        live.wait(400);
        rec.mouseMove(320, 240);
        rec.mouseDown(320, 240, 1);
        live.wait(7);
        rec.mouseUp(320, 240, 1);
        live.wait(250);
        rec.keyPress(65);                   // nothing on the menu, but recorded
        rec.editKey(Input::EditKey::Home);  // no text box has the focus: recorded all the same
        rec.composeText("\xe3\x81\x82");    // shown only while composing: not recorded
        rec.mouseDown(160, 110, 1);         // "A  m o d e"
        rec.mouseUp(160, 110, 1);
        live.wait(2300);
        // The lit bulb of the endless game, wherever the seed put it.
        const std::string bulb = run(live, "state BulbSide BulbCol BulbRow");
        int side = 0, col = 0, row = 0;
        ASSERT_EQ(
            std::sscanf(bulb.c_str(), "BulbSide=%d\nBulbCol=%d\nBulbRow=%d", &side, &col, &row), 3);
        // Both arrays are indexed by the bulb's side, so one side gives a fixed coordinate and the
        // other follows the column or row: side 1 with row 2 gives (480, 180).
        const int x[] = {200 + 30 * col, 480, 200 + 30 * col, 160};
        const int y[] = {80, 120 + 30 * row, 400, 120 + 30 * row};
        rec.mouseDown(x[side], y[side], 1);
        rec.mouseUp(x[side], y[side], 1);
        live.wait(5300);
        rec.mouseDown(300, 300, 2);  // the pause
        live.wait(30);
        rec.mouseUp(300, 300, 2);
        rec.mouseMove(305, 232);
        rec.windowMoved(40, 30);
        live.wait(111);
    }
    const std::string text = slurp(script);
    EXPECT_EQ(text.substr(0, text.find('\n')), "#! --seed 4242");
    EXPECT_NE(text.find("\nwait 400\nmove 320 240\ndown 320 240 1\nwait 7\nup 320 240 1\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nkey 65\nedit home\ndown 160 110 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nwindow 40 30\n"), std::string::npos) << text;

    const std::string ask = "board\nstate\n";
    // Appends a wait equal to the live driver's last 111 ms, then the queries and a screenshot, so
    // the replay reads the board when the live game does.
    std::ofstream(script, std::ios::app) << "wait 111\n" << ask << "shot " << script << ".png\n";
    const std::string want = run(live, "board") + run(live, "state");
    run(live, "shot " + script + ".live.png");
    int status = -1;
    EXPECT_EQ(sim(script, &status), want);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(slurp(script + ".png"), slurp(script + ".live.png"));
    // Checks that the button-2 press really paused the game, so the comparison is of a paused
    // board.
    EXPECT_NE(want.find("Frame1.Visible=1"), std::string::npos) << "not paused:\n" << want;
    for (const std::string& f : {script, script + ".png", script + ".live.png"})
        std::remove(f.c_str());
}

TEST(Recorder, TheScriptsSeedLineGivesTheSeedAndTheCommandLineWins) {
    const std::string script =
        testing::TempDir() + "korvane-seeded-" + std::to_string(getpid()) + ".txt";
    const std::string play = "click 320 240\nclick 160 110\nwait 700\nboard\n";
    std::ofstream(script) << "#! --seed 11\n" << play;
    std::ofstream(script + ".bare") << play;
    const std::string from_script = sim(script);
    // A seed line of 11 must play exactly as --seed 11 on a script without one.
    EXPECT_EQ(from_script, sim("--seed 11 " + script + ".bare"));
    EXPECT_EQ(sim("--seed 12 " + script), sim("--seed 12 " + script + ".bare"));
    // With --seed 12 overriding the line, the output must differ, showing the seed matters.
    EXPECT_NE(from_script, sim("--seed 12 " + script));

    std::ofstream(script) << "#! --seed eleven\n" << play;
    int status = 0;
    EXPECT_EQ(
        sim(script, &status),
        "line 1: the options are --app-dir DIR, --seed N, --symbols, --mute and --calm-title\n");
    EXPECT_EQ(status, 2);
    // Errors further on keep their line numbers.
    std::ofstream(script) << "#! --seed 11\nfoo\n";
    EXPECT_EQ(sim(script + " 2>&1 < /dev/null", &status), "line 2: unknown command 'foo'\n");
    // "-" reads the script from standard input, and line numbers are kept there too.
    EXPECT_EQ(sim("- < " + script, &status), "line 2: unknown command 'foo'\n");
    std::remove(script.c_str());
    std::remove((script + ".bare").c_str());
}

}  // namespace
}  // namespace korvane
