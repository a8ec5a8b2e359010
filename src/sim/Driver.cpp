#include "sim/Driver.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Daily.h"
#include "forms/Png.h"
#include "game/FrmGame.h"
#include "title/FrmTitle.h"

namespace korvane {

namespace {

// White space as the words are split: blank, tab, line feed, vertical tab, form feed, return.
constexpr const char* kBlanks = " \t\n\v\f\r";

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    for (size_t b = line.find_first_not_of(kBlanks); b != std::string::npos;) {
        const size_t e = line.find_first_of(kBlanks, b);
        out.push_back(line.substr(b, e == std::string::npos ? std::string::npos : e - b));
        b = e == std::string::npos ? e : line.find_first_not_of(kBlanks, e);
    }
    return out;
}

bool toInt(const std::string& s, long long& v) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size();
}

bool writePng(const std::string& file, const forms::Picture& picture, std::string& error) {
    const auto bytes = forms::encodePng(picture);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(reinterpret_cast<const char*>(bytes.data()),
                           static_cast<std::streamsize>(bytes.size()))) {
        error = "cannot write " + file;
        return false;
    }
    return true;
}

// ---- the commands ----

// One line being run: its words, its numbers once checked, and where to answer.
struct Call {
    Driver& driver;
    const std::vector<std::string>& w;
    std::string rest;  // the line after the command word, as it stands
    std::vector<long long> v;
    std::ostream& out;
    std::string& error;

    ProgramApp& app() { return driver.app(); }
    bool running() { return app().running(); }
    FrmGame* game() { return running() ? app().game() : nullptr; }
    bool fail(std::string what) {
        error = std::move(what);
        return false;
    }
};

// What a command takes after its name; the checks and their messages are the table's.
enum class Takes {
    Numbers,  // from `min` to `max` whole numbers
    Nothing,  // no words at all
    Words,    // exactly `min` words, described by `what`
    Rest,     // the rest of the line as it stands
    Any,      // whatever words; the handler looks at them
};

using Handler = bool (*)(Call&);

struct Command {
    std::string_view name;
    Takes takes;
    size_t min, max;
    const char* what;  // how the arguments read in "NAME takes WHAT"
    Handler handler;
};

bool pointer(Call& c) {
    const int b = c.v.size() == 3 ? static_cast<int>(c.v[2]) : 1;
    if (b != 1 && b != 2 && b != 4) return c.fail("the button is 1, 2 or 4");
    const int x = static_cast<int>(c.v[0]), y = static_cast<int>(c.v[1]);
    if (!c.running()) return true;
    const std::string& cmd = c.w[0];
    if (cmd == "down") {
        c.app().mouseDown(x, y, b);
    } else if (cmd == "move") {
        c.app().mouseMove(x, y);
    } else if (cmd == "up") {
        c.app().mouseUp(x, y, b);
    } else {
        c.app().mouseDown(x, y, b);
        c.app().mouseUp(x, y, b);
    }
    return true;
}

bool key(Call& c) {
    if (c.v[0] < 0 || c.v[0] > 255) return c.fail("a key code is 0 to 255");
    if (c.running()) c.app().keyPress(static_cast<int>(c.v[0]));
    return true;
}

// The caret keys of the focused text box, by the names a recorded session writes.
bool edit(Call& c) {
    static constexpr std::pair<std::string_view, Input::EditKey> kKeys[] = {
        {"home", Input::EditKey::Home},
        {"end", Input::EditKey::End},
        {"left", Input::EditKey::Left},
        {"right", Input::EditKey::Right},
        {"delete", Input::EditKey::Delete}};
    for (const auto& [name, k] : kKeys)
        if (c.w[1] == name) {
            if (c.running()) c.app().editKey(k);
            return true;
        }
    return c.fail("edit takes home, end, left, right or delete");
}

bool type(Call& c) {
    if (c.running()) c.app().typeText(c.rest);
    return true;
}

bool wait(Call& c) {
    if (c.v[0] < 0) return c.fail("wait takes a number of milliseconds, 0 or more");
    c.driver.wait(c.v[0]);
    return true;
}

bool window(Call& c) {
    if (c.running()) c.app().windowMoved(static_cast<int>(c.v[0]), static_cast<int>(c.v[1]));
    return true;
}

bool close(Call& c) {
    if (c.running()) c.app().closeWindow();
    return true;
}

bool boardCodes(Call& c) {
    FrmGame* g = c.game();
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x)
            c.out << (x ? " " : "") << (g ? g->Board(x, y) : 0);
        c.out << "\n";
    }
    return true;
}

bool state(Call& c) {
    const std::vector<std::string> names(c.w.begin() + 1, c.w.end());
    for (const std::string& n : names)
        if (!c.driver.isStateField(n)) return c.fail("unknown state field '" + n + "'");
    c.driver.printState(c.out, names);
    return true;
}

bool set(Call& c) {
    if (c.v[0] < 0 || c.v[0] > 8 || c.v[1] < 0 || c.v[1] > 8)
        return c.fail("set takes a column and a row from 0 to 8");
    if (c.v[2] < -32768 || c.v[2] > 32767) return c.fail("a cell code is a 16-bit number");
    FrmGame* g = c.game();
    if (!g) return c.fail("set needs a game window");
    const int x = static_cast<int>(c.v[0]), y = static_cast<int>(c.v[1]),
              code = static_cast<int>(c.v[2]);
    g->Board(x, y) = static_cast<int16_t>(code);
    if (board::isSettled(code))
        g->PaintBlock(g->picSurface1, x, y, code);
    else
        g->PaintGround(g->picSurface1, x, y);
    return true;
}

bool shot(Call& c) {
    forms::Picture image(640, 480);
    if (forms::Form* f = c.app().visibleForm()) f->compose(image);
    return writePng(c.w[1], image, c.error);
}

bool surface(Call& c) {
    if (c.w[1] != "0" && c.w[1] != "1") return c.fail("surface takes 0 or 1 and a file name");
    FrmGame* g = c.game();
    if (!g) return c.fail("surface needs a game window");
    return writePng(c.w[2], c.w[1] == "0" ? g->picSurface0->image() : g->picSurface1, c.error);
}

bool cues(Call& c) {
    for (const auto& cue : c.driver.platform().takeCues())
        c.out << cue << "\n";
    return true;
}

bool urls(Call& c) {
    for (const auto& u : c.driver.platform().takeUrls())
        c.out << u << "\n";
    return true;
}

bool ticks(Call& c) {
    c.out << c.driver.app().timers().ticksFired() << "\n";
    return true;
}

bool date(Call& c) {
    if (!daily::dayNumber(c.w[1])) return c.fail("date takes a date YYYY-MM-DD");
    c.driver.platform().setUtcDate(c.w[1]);
    return true;
}

bool echo(Call& c) {
    c.out << c.rest << "\n";
    return true;
}

constexpr Command kCommands[] = {
    {"down", Takes::Numbers, 2, 3, "", pointer},
    {"move", Takes::Numbers, 2, 3, "", pointer},
    {"up", Takes::Numbers, 2, 3, "", pointer},
    {"click", Takes::Numbers, 2, 3, "", pointer},
    {"key", Takes::Numbers, 1, 1, "", key},
    {"edit", Takes::Words, 1, 1, "home, end, left, right or delete", edit},
    {"type", Takes::Rest, 0, 0, "", type},
    {"wait", Takes::Numbers, 1, 1, "", wait},
    {"window", Takes::Numbers, 2, 2, "", window},
    {"close", Takes::Nothing, 0, 0, "", close},
    {"board", Takes::Nothing, 0, 0, "", boardCodes},
    {"state", Takes::Any, 0, 0, "", state},
    {"set", Takes::Numbers, 3, 3, "", set},
    {"shot", Takes::Words, 1, 1, "a file name", shot},
    {"surface", Takes::Words, 2, 2, "0 or 1 and a file name", surface},
    {"cues", Takes::Any, 0, 0, "", cues},
    {"urls", Takes::Any, 0, 0, "", urls},
    {"ticks", Takes::Nothing, 0, 0, "", ticks},
    {"date", Takes::Words, 1, 1, "a date YYYY-MM-DD", date},
    {"echo", Takes::Rest, 0, 0, "", echo},
};

// Checks the words after the command against what it takes; numbers land in `c.v`.
bool checkArguments(const Command& cmd, Call& c) {
    const size_t n = c.w.size() - 1;
    const std::string name(cmd.name);
    switch (cmd.takes) {
        case Takes::Numbers:
            if (n < cmd.min || n > cmd.max)
                return c.fail(name + " takes " +
                              (cmd.min == cmd.max
                                   ? std::to_string(cmd.min)
                                   : std::to_string(cmd.min) + " to " + std::to_string(cmd.max)) +
                              " numbers");
            for (size_t i = 1; i < c.w.size(); ++i) {
                long long x;
                if (!toInt(c.w[i], x) || x < -100000 || x > 100000000)
                    return c.fail("'" + c.w[i] + "' is not a number in range");
                c.v.push_back(x);
            }
            return true;
        case Takes::Nothing:
            return n == 0 || c.fail(name + " takes nothing");
        case Takes::Words:
            return n == cmd.min || c.fail(name + " takes " + cmd.what);
        case Takes::Rest:
        case Takes::Any:
            return true;
    }
    return true;
}

// ---- the state fields ----

// The order `state` prints its lines in, as the transcripts were recorded: the driver's own
// lines and those of the windows, interleaved. A window's line not named here follows these,
// in the order of the window list.
constexpr std::string_view kStateOrder[] = {"window",
                                            "title",
                                            "GameMode",
                                            "StageNo",
                                            "StageCount",
                                            "Level",
                                            "Score",
                                            "BoltActive",
                                            "BulbSide",
                                            "BulbCol",
                                            "BulbRow",
                                            "StrikesLeft",
                                            "Dragging",
                                            "DragCol",
                                            "DragRow",
                                            "SpawnCount",
                                            "BlockCount",
                                            "BreakCount",
                                            "GroundTile",
                                            "GameOver",
                                            "tmrKirikae.Enabled",
                                            "tmrKirikae.Interval",
                                            "tmrAni.Enabled",
                                            "tmrAni.Interval",
                                            "tmrIsiLoad.Enabled",
                                            "tmrIsiLoad.Interval",
                                            "tmrLv.Enabled",
                                            "tmrLv.Interval",
                                            "tmrScore.Enabled",
                                            "tmrScore.Interval",
                                            "Frame1.Visible",
                                            "Frame2.Visible",
                                            "lblExit(0).Enabled",
                                            "Label1(0).FontBold",
                                            "Label1(1).FontBold",
                                            "Label1(2).FontBold",
                                            "Label1(3).FontBold",
                                            "lblMsg.Caption",
                                            "lblStage.Caption",
                                            "txtName.Text",
                                            "frmTitle.Left",
                                            "frmTitle.Top",
                                            "frmGame.Left",
                                            "frmGame.Top",
                                            "Hint"};

template <class T>
std::string text(const T& value) {
    std::ostringstream o;
    o << value;
    return o.str();
}

// Every line of `state`, in the order it prints them: the visible window, the module, and each
// window's own lines (those it shows while none is loaded, if none is). After the program has
// ended only the first window, which lives as long as the program, still has its own. While the
// editor is loaded the edge's clipboard follows its lines (what Share copied).
std::vector<StateLine> stateLines(ProgramApp& app, const std::string& clipboard) {
    const forms::Form* vis = app.visibleForm();
    std::string visible = "none";
    const WindowList& kinds = app.windowKinds();
    for (const WindowKind& kind : kinds)
        if (Window* w = app.window(kind.name); w && vis == &w->form()) visible = kind.name;
    const Module1& m = app.module();
    std::vector<StateLine> all{{"window", visible},          {"GameMode", text(m.GameMode)},
                               {"StageNo", text(m.StageNo)}, {"StageCount", text(m.StageCount)},
                               {"Level", text(m.Level)},     {"Score", text(m.Score)}};
    for (size_t i = 0; i < kinds.size(); ++i) {
        Window* w = app.window(kinds[i].name);
        if (w && (i == 0 || app.running())) {
            for (StateLine& line : w->state())
                all.push_back(std::move(line));
        } else {
            all.insert(all.end(), kinds[i].unloaded.begin(), kinds[i].unloaded.end());
        }
    }
    if (app.running() && app.window("editor")) all.push_back({"editor.Clipboard", clipboard});
    auto place = [](const StateLine& line) {
        const auto at = std::find(std::begin(kStateOrder), std::end(kStateOrder), line.name);
        return at - std::begin(kStateOrder);
    };
    std::stable_sort(all.begin(), all.end(),
                     [&](const StateLine& a, const StateLine& b) { return place(a) < place(b); });
    return all;
}

}  // namespace

Driver::Driver(AppOptions options, bool presenting, std::string keepFile) {
    platform_.keepIn(std::move(keepFile));
    // Nothing here looks at the windows' pixels but `shot`, which composes its own.
    options.present = presenting;
    app_ = std::make_unique<ProgramApp>(platform_, std::move(options));
    app_->start();
}

Driver::~Driver() = default;

void Driver::wait(int64_t ms) {
    // The clock jumps from deadline to deadline: the work done is the timers' own. Nothing shows
    // the windows between two commands, so the platform is brought up to date only when a
    // window goes (the game form unloaded, the program ended) and once at the end, not after
    // every tick: a title left for a day of virtual time takes seconds.
    const int64_t target = platform_.now() + std::max<int64_t>(0, ms);
    while (app_->running()) {
        // Every tick, even one that would change nothing: the reference the game's skipped
        // wake-ups are checked against.
        const int64_t next = app_->timers().nextDeadline();
        if (next > target) break;
        platform_.setNow(std::max(platform_.now(), next));
        uint64_t windows = app_->windowChanges();
        while (app_->running() && app_->timers().fireNext(platform_.now()))
            if (app_->windowChanges() != windows || !app_->running()) {
                app_->settle();
                windows = app_->windowChanges();
            }
    }
    app_->settle();
    platform_.setNow(target);
}

int Driver::run(std::istream& script, std::ostream& out, std::ostream& err) {
    std::string line;
    for (int number = 1; std::getline(script, line); ++number) {
        std::string error;
        if (!execute(line, out, error)) {
            out.flush();
            err << "line " << number << ": " << error << "\n";
            return 2;
        }
    }
    return 0;
}

bool Driver::execute(const std::string& raw, std::ostream& out, std::string& error) {
    // A line is split and trimmed on the same white space: a line of blanks of any kind is blank.
    const std::vector<std::string> w = words(raw);
    if (w.empty() || w[0][0] == '#') return true;
    const std::string& name = w[0];
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find(name) + name.size();
    Call call{*this, w,   start < line.size() ? line.substr(start + 1) : std::string(),
              {},    out, error};
    for (const Command& cmd : kCommands)
        if (cmd.name == name) return checkArguments(cmd, call) && cmd.handler(call);
    error = "unknown command '" + name + "'";
    return false;
}

bool Driver::isStateField(const std::string& name) {
    const std::vector<StateLine> lines = stateLines(*app_, platform_.clipboard());
    return std::any_of(lines.begin(), lines.end(),
                       [&](const StateLine& l) { return l.name == name; });
}

void Driver::printState(std::ostream& out, const std::vector<std::string>& only) {
    for (const StateLine& line : stateLines(*app_, platform_.clipboard())) {
        if (!only.empty() && std::find(only.begin(), only.end(), line.name) == only.end()) continue;
        out << line.name << "=" << line.value << "\n";
    }
}

}  // namespace korvane
