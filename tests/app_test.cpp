// Start-up and the end: the program folder, window placement and the sound cues' commands.
#include "app/App.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/HeadlessPlatform.h"
#include "sim/Driver.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// A fresh empty folder, removed with the test.
struct ScratchDir {
    // The folder that mkdtemp made; the destructor removes it together with everything in it.
    fs::path path;
    ScratchDir() {
        // mkdtemp fills in the trailing six X's in place, so the template has to be a writable
        // buffer, which `tmpl.data()` provides.
        std::string tmpl = (fs::temp_directory_path() / "korvane-app-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~ScratchDir() {
        std::error_code ec;
        // The error_code overload stops a failed removal from throwing out of a destructor.
        fs::remove_all(path, ec);
    }
};

// A folder with no trailing slash gets one, several trailing slashes become one, and the root
// stays a single slash.
TEST(GetAppPath, EndsInExactlyOneSlash) {
    const struct {
        const char* folder;
        const char* want;
    } cases[] = {
        {"/opt/korvane", "/opt/korvane/"},
        {"/opt/korvane/", "/opt/korvane/"},
        {"/opt/korvane//", "/opt/korvane/"},
        {"/", "/"},
    };
    HeadlessPlatform platform;
    for (const auto& c : cases) {
        // Each case builds a fresh App over the same platform and gives no seed.
        App app(platform, AppOptions{c.folder, std::nullopt});
        EXPECT_EQ(app.GetAppPath(), c.want) << c.folder;
    }
}

// A screen and a window frame of any size.
struct SizedPlatform : HeadlessPlatform {
    int w, h;
    FrameExtents frame;
    SizedPlatform(int w_, int h_, FrameExtents f) : w(w_), h(h_), frame(f) {}
    int screenWidth() override { return w; }
    int screenHeight() override { return h; }
    FrameExtents frameExtents() override { return frame; }
};

// The frame's first and third extents add to the width and the second and fourth to the height, so
// the whole window is 640 plus the sides by 480 plus the top and bottom.
TEST(PlaceForm, MakesTheClientAreaSixForty480AndCentresTheWholeWindow) {
    const struct {
        int screenW, screenH;
        FrameExtents frame;
        int left, topLow, topHigh;  // the half pixel may round either way
    } cases[] = {
        // A 646 by 505 window on 1024 by 768: (189, 131.5).
        {1024, 768, {3, 22, 3, 3}, 189, 131, 132},
        {640, 480, {0, 0, 0, 0}, 0, 0, 0},
        // A screen smaller than the window: it overhangs the top-left edges.
        {600, 400, {4, 30, 4, 4}, -24, -57, -57},
    };
    // In the third case the window is 648 by 514, so (600 - 648) / 2 = -24 and (400 - 514) / 2 =
    // -57.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.screenW) + "x" + std::to_string(c.screenH));
        SizedPlatform platform(c.screenW, c.screenH, c.frame);
        App app(platform, AppOptions{"/nowhere", std::nullopt});
        forms::Form form(app.text(), app.timers(), "frmAny");
        // The form starts at another size and position, so the checks show that PlaceForm sets
        // both.
        form.setClientSize(300, 200);
        form.Move(5, 7);
        app.PlaceForm(form);
        EXPECT_EQ(form.ClientWidth(), 640);
        EXPECT_EQ(form.ClientHeight(), 480);
        EXPECT_EQ(form.Left(), c.left);
        EXPECT_GE(form.Top(), c.topLow);
        EXPECT_LE(form.Top(), c.topHigh);
        // A second call must leave the window exactly where it is, including the way the half
        // pixel rounded.
        const int top = form.Top();
        app.PlaceForm(form);
        EXPECT_EQ(form.Left(), c.left);
        EXPECT_EQ(form.Top(), top);
    }
}

// Windows as a list: three plain forms, the first the one the program starts and ends with.
WindowKind plainWindow(const std::string& name) {
    // The window's state lists only its Left, so a test can read back where the window stands.
    return {
        name,
        [name](App& app) -> std::unique_ptr<Window> {
            auto form = std::make_unique<forms::Form>(app.text(), app.timers(), name);
            form->setClientSize(640, 480);
            // FormWindow takes ownership of the form and calls the lambda to produce the window's
            // state lines.
            return std::make_unique<FormWindow<forms::Form>>(std::move(form), [](forms::Form& f) {
                return std::vector<StateLine>{{f.name() + ".Left", std::to_string(f.Left())}};
            });
        },
        {}};
}

// Windows are numbered by their place in the list, so a is 0, b is 1 and c is 2.
TEST(WindowList, EachOpensOverTheOneSeenAndGivesItBackWhereItStood) {
    HeadlessPlatform platform;
    App app(platform, AppOptions{"/nowhere", std::nullopt},
            {plainWindow("a"), plainWindow("b"), plainWindow("c")});
    app.start();
    EXPECT_EQ(app.visibleWindow(), 0);
    // No form exists for a window until it is opened.
    EXPECT_EQ(app.window("b"), nullptr);
    app.openWindow("b");
    app.settle();
    EXPECT_EQ(app.visibleWindow(), 1);
    app.openWindow("c");
    // The move is recorded on c, the window shown now, as its Left of 33.
    app.windowMoved(33, 44);
    EXPECT_EQ(app.visibleWindow(), 2);
    EXPECT_EQ(app.window("c")->state().at(0).value, "33");
    // The close button: c goes and b, which it opened over, shows where c stood.
    app.closeWindow();
    EXPECT_EQ(app.window("c"), nullptr);
    EXPECT_EQ(app.visibleWindow(), 1);
    EXPECT_EQ(app.visibleForm()->Left(), 33);
    EXPECT_EQ(platform.windows().count(2), 0u);
    // Closing the first window ends the program and takes every other one with it.
    app.openWindow("c");
    // Unloading the first form starts the shutdown, and settle lets it finish before the checks.
    app.unload(app.window("a")->form());
    app.settle();
    EXPECT_FALSE(app.running());
    EXPECT_EQ(app.visibleWindow(), Input::kNoWindow);
    EXPECT_TRUE(platform.windows().empty());
    // Once the program has ended, opening a window is an error.
    EXPECT_THROW(app.openWindow("d"), std::logic_error);
}

// The sound part alone: what reaches the platform for each order of events.
TEST(Sound, OpensAfterTheFirstPictureOnlyWhenWantedAndNotMuted) {
    const struct {
        const char* name;
        bool muted;
        // Captureless lambdas convert to this plain function pointer.
        void (*events)(Sound&);
        size_t opened;  // how many cues end up opened
    } cases[] = {
        {"wanted while holding, then shown", false,
         [](Sound& s) {
             s.holdUntilShown();
             s.open();
             s.shown();
         },
         6},
        {"wanted and given up while holding", false,
         [](Sound& s) {
             s.holdUntilShown();
             s.open();
             s.close();
             s.shown();
         },
         0},
        {"muted, then the sound on", true,
         [](Sound& s) {
             s.open();
             s.setMuted(false);
         },
         6},
        {"the sound on while holding", true,
         [](Sound& s) {
             // While holding, turning the sound on opens nothing, and shown() is never called
             // afterwards, so the count stays 0.
             s.holdUntilShown();
             s.open();
             s.setMuted(false);
         },
         0},
        {"muted stays closed", true, [](Sound& s) { s.open(); }, 0},
    };
    for (const auto& c : cases) {
        HeadlessPlatform platform;
        Sound sound(platform, "/x/", c.muted);
        c.events(sound);
        size_t opened = 0;
        for (const std::string& command : platform.cueCommands())
            opened += command.rfind("open ", 0) == 0;
        EXPECT_EQ(opened, c.opened) << c.name;
    }
}

TEST(Sound, EachCueHasItsOwnNameAndIsSilentWhileMuted) {
    HeadlessPlatform platform;
    Sound sound(platform, "/x/", false);
    sound.open();
    // Cue files are looked up under the application path plus "oto/", each under its own cue name.
    EXPECT_EQ(platform.cueCommands().front(), "open Raimei /x/oto/Raimei.wav");
    std::vector<std::string> names;
    for (Cue cue : kAllCues) {
        names.push_back(cueName(cue));
        sound.play(cue);
    }
    // takeCues hands back the played names in order and clears them, so the later check sees only
    // plays made after this point.
    EXPECT_EQ(platform.takeCues(), names);
    // A set as large as the list shows that no two cues share a name.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), kAllCues.size());
    sound.setMuted(true);
    sound.play(Cue::Break);
    EXPECT_TRUE(platform.takeCues().empty());
}

// Feeds the script to the driver, expects exit status 0 (printing standard error if not) and
// returns standard output.
std::string run(Driver& d, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    EXPECT_EQ(d.run(in, out, err), 0) << err.str();
    return out.str();
}

TEST(SoundCues, OpenedAtStartThenStoppedAndClosedAtTheEndInTheirOrder) {
    ScratchDir dir;
    Driver d(AppOptions{dir.path.string(), std::nullopt});
    const std::string base = dir.path.string() + "/oto/";
    std::vector<std::string> want;
    // The open commands are issued even though the scratch folder has no sound files in it.
    for (const char* c : {"Raimei", "Break", "Toru", "Oku", "Title", "Load"})
        want.push_back(std::string("open ") + c + " " + base + c + ".wav");
    EXPECT_EQ(d.platform().cueCommands(), want);

    // The title picture, then "E n d" in the mode menu.
    run(d, "click 320 240\nclick 540 440\n");
    // At the end every cue is stopped, then every cue is closed, each pass in the same order as
    // opening.
    for (const char* verb : {"stop ", "close "})
        for (const char* c : {"Raimei", "Break", "Toru", "Oku", "Title", "Load"})
            want.push_back(verb + std::string(c));
    EXPECT_EQ(d.platform().cueCommands(), want);
    EXPECT_EQ(run(d, "state window\n"), "window=none\n");
}

TEST(SoundCues, AMissingSoundFolderLeavesTheProgramRunning) {
    ScratchDir dir;  // no oto/ in it
    Driver d(AppOptions{dir.path.string(), std::nullopt});
    // After the wait, the click on the title picture moves to the mode menu even though no cue
    // could load.
    const std::string out = run(d, "wait 3000\nclick 320 240\nstate window title\n");
    EXPECT_EQ(out, "window=title\ntitle=mode\n");
}

}  // namespace
}  // namespace korvane
