#include "sim/Driver.h"

#include <charconv>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "forms/Png.h"
#include "game/FrmGame.h"
#include "title/FrmTitle.h"

namespace korvane {

namespace {

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        out.push_back(w);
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

}  // namespace

Driver::Driver(AppOptions options, bool presenting) {
    // Nothing here looks at the windows' pixels but `shot`, which composes its own.
    options.present = presenting;
    app_ = std::make_unique<App>(platform_, std::move(options));
    app_->start();
}

Driver::~Driver() = default;

void Driver::wait(int64_t ms) {
    const int64_t target = platform_.now() + std::max<int64_t>(0, ms);
    while (app_->running()) {
        const int64_t next = app_->nextDeadline();
        if (next > target) break;
        platform_.setNow(std::max(platform_.now(), next));
        app_->runTimers(platform_.now());
    }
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
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') return true;
    const auto w = words(line);
    const std::string& cmd = w[0];
    // The rest of the line after the command word, as it stands.
    auto rest = [&]() {
        const auto start = line.find(cmd) + cmd.size();
        return start < line.size() ? line.substr(start + 1) : std::string();
    };
    auto ints = [&](size_t min, size_t max, std::vector<long long>& v) {
        if (w.size() - 1 < min || w.size() - 1 > max) {
            error = cmd + " takes " +
                    (min == max ? std::to_string(min)
                                : std::to_string(min) + " to " + std::to_string(max)) +
                    " numbers";
            return false;
        }
        for (size_t i = 1; i < w.size(); ++i) {
            long long x;
            if (!toInt(w[i], x) || x < -100000 || x > 100000000) {
                error = "'" + w[i] + "' is not a number in range";
                return false;
            }
            v.push_back(x);
        }
        return true;
    };
    std::vector<long long> v;

    if (cmd == "down" || cmd == "move" || cmd == "up" || cmd == "click") {
        if (!ints(2, 3, v)) return false;
        const int b = v.size() == 3 ? static_cast<int>(v[2]) : 1;
        if (b != 1 && b != 2 && b != 4) {
            error = "the button is 1, 2 or 4";
            return false;
        }
        const int x = static_cast<int>(v[0]), y = static_cast<int>(v[1]);
        if (!app_->running()) return true;
        if (cmd == "down")
            app_->mouseDown(x, y, b);
        else if (cmd == "move")
            app_->mouseMove(x, y);
        else if (cmd == "up")
            app_->mouseUp(x, y, b);
        else {
            app_->mouseDown(x, y, b);
            app_->mouseUp(x, y, b);
        }
    } else if (cmd == "key") {
        if (!ints(1, 1, v)) return false;
        if (v[0] < 0 || v[0] > 255) {
            error = "a key code is 0 to 255";
            return false;
        }
        if (app_->running()) app_->keyPress(static_cast<int>(v[0]));
    } else if (cmd == "type") {
        if (app_->running()) app_->typeText(rest());
    } else if (cmd == "wait") {
        if (!ints(1, 1, v)) return false;
        if (v[0] < 0) {
            error = "wait takes a number of milliseconds, 0 or more";
            return false;
        }
        wait(v[0]);
    } else if (cmd == "window") {
        if (!ints(2, 2, v)) return false;
        if (app_->running()) app_->windowMoved(static_cast<int>(v[0]), static_cast<int>(v[1]));
    } else if (cmd == "close") {
        if (w.size() != 1) {
            error = "close takes nothing";
            return false;
        }
        if (app_->running()) app_->closeWindow();
    } else if (cmd == "board") {
        if (w.size() != 1) {
            error = "board takes nothing";
            return false;
        }
        FrmGame* g = app_->running() ? app_->game() : nullptr;
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 9; ++x)
                out << (x ? " " : "") << (g ? g->Board(x, y) : 0);
            out << "\n";
        }
    } else if (cmd == "state") {
        std::ostringstream all;
        printState(all, {});
        for (size_t i = 1; i < w.size(); ++i)
            if (all.str().find("\n" + w[i] + "=") == std::string::npos &&
                all.str().rfind(w[i] + "=", 0) != 0) {
                error = "unknown state field '" + w[i] + "'";
                return false;
            }
        printState(out, std::vector<std::string>(w.begin() + 1, w.end()));
    } else if (cmd == "set") {
        if (!ints(3, 3, v)) return false;
        if (v[0] < 0 || v[0] > 8 || v[1] < 0 || v[1] > 8) {
            error = "set takes a column and a row from 0 to 8";
            return false;
        }
        if (v[2] < -32768 || v[2] > 32767) {
            error = "a cell code is a 16-bit number";
            return false;
        }
        FrmGame* g = app_->running() ? app_->game() : nullptr;
        if (!g) {
            error = "set needs a game window";
            return false;
        }
        const int x = static_cast<int>(v[0]), y = static_cast<int>(v[1]),
                  code = static_cast<int>(v[2]);
        g->Board(x, y) = static_cast<int16_t>(code);
        if (board::isSettled(code))
            g->PaintBlock(g->picSurface1, x, y, code);
        else
            g->PaintGround(g->picSurface1, x, y);
    } else if (cmd == "shot") {
        if (w.size() != 2) {
            error = "shot takes a file name";
            return false;
        }
        forms::Picture image(640, 480);
        if (forms::Form* f = app_->visibleForm()) f->compose(image);
        if (!writePng(w[1], image, error)) return false;
    } else if (cmd == "surface") {
        if (w.size() != 3 || (w[1] != "0" && w[1] != "1")) {
            error = "surface takes 0 or 1 and a file name";
            return false;
        }
        FrmGame* g = app_->running() ? app_->game() : nullptr;
        if (!g) {
            error = "surface needs a game window";
            return false;
        }
        if (!writePng(w[2], w[1] == "0" ? g->picSurface0->image() : g->picSurface1, error))
            return false;
    } else if (cmd == "cues") {
        for (const auto& c : platform_.takeCues())
            out << c << "\n";
    } else if (cmd == "urls") {
        for (const auto& u : platform_.takeUrls())
            out << u << "\n";
    } else if (cmd == "echo") {
        out << rest() << "\n";
    } else {
        error = "unknown command '" + cmd + "'";
        return false;
    }
    return true;
}

void Driver::printState(std::ostream& out, const std::vector<std::string>& only) {
    const bool running = app_->running();
    FrmGame* g = running ? app_->game() : nullptr;
    FrmTitle& t = app_->title();
    const Module1& m = app_->module();
    std::vector<std::pair<std::string, std::string>> s;
    auto add = [&](const std::string& name, const auto& value) {
        std::ostringstream o;
        o << value;
        s.emplace_back(name, o.str());
    };
    const forms::Form* vis = app_->visibleForm();
    add("window", !vis ? "none" : vis == &t ? "title" : "game");
    add("title", t.menuState());
    add("GameMode", m.GameMode);
    add("StageNo", m.StageNo);
    add("StageCount", m.StageCount);
    add("Level", m.Level);
    add("Score", m.Score);
    auto field = [&](const char* name, auto FrmGame::*member) {
        add(name, g ? static_cast<long long>(g->*member) : 0LL);
    };
    field("BoltActive", &FrmGame::BoltActive);
    field("BulbSide", &FrmGame::BulbSide);
    field("BulbCol", &FrmGame::BulbCol);
    field("BulbRow", &FrmGame::BulbRow);
    field("StrikesLeft", &FrmGame::StrikesLeft);
    field("Dragging", &FrmGame::Dragging);
    field("DragCol", &FrmGame::DragCol);
    field("DragRow", &FrmGame::DragRow);
    field("SpawnCount", &FrmGame::SpawnCount);
    field("BlockCount", &FrmGame::BlockCount);
    field("BreakCount", &FrmGame::BreakCount);
    field("GroundTile", &FrmGame::GroundTile);
    field("GameOver", &FrmGame::GameOver);
    auto timer = [&](const char* name, forms::Timer* tm) {
        add(std::string(name) + ".Enabled", tm && tm->Enabled() ? 1 : 0);
        add(std::string(name) + ".Interval", tm ? tm->Interval() : 0);
    };
    timer("tmrKirikae", t.tmrKirikae);
    timer("tmrAni", g ? g->tmrAni : nullptr);
    timer("tmrIsiLoad", g ? g->tmrIsiLoad : nullptr);
    timer("tmrLv", g ? g->tmrLv : nullptr);
    timer("tmrScore", g ? g->tmrScore : nullptr);
    add("Frame1.Visible", g && g->Frame1->Visible() ? 1 : 0);
    add("Frame2.Visible", g && g->Frame2->Visible() ? 1 : 0);
    add("lblExit(0).Enabled", g && g->lblExit[0]->Enabled() ? 1 : 0);
    for (int i = 0; i < 4; ++i)
        add("Label1(" + std::to_string(i) + ").FontBold",
            t.Label1[static_cast<size_t>(i)]->FontBold() ? 1 : 0);
    add("lblMsg.Caption", t.lblMsg->Caption());
    add("lblStage.Caption", t.lblStage->Caption());
    add("txtName.Text", g ? g->txtName->Text() : std::string());
    add("frmTitle.Left", t.Left());
    add("frmTitle.Top", t.Top());
    add("frmGame.Left", g ? g->Left() : 0);
    add("frmGame.Top", g ? g->Top() : 0);
    for (const auto& [name, value] : s) {
        if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) continue;
        out << name << "=" << value << "\n";
    }
}

}  // namespace korvane
