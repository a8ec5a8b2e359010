// Random play through the driver in both modes: pointer events, keys, typing and waits, with
// the board's bookkeeping checked after every single event.
//
// KORVANE_SOAK_SEED=N replays a run (the seed is printed at the start); KORVANE_SOAK_EVENTS=N
// sets the number of events: 200000 by default, a tenth of that in a sanitizer build.
#include <chrono>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <random>

#include "endless_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define KORVANE_SOAK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define KORVANE_SOAK_SANITIZED 1
#endif
#endif

namespace korvane::testing {
namespace {

#ifdef KORVANE_SOAK_SANITIZED
constexpr uint64_t kDefaultEvents = 20000;
#else
constexpr uint64_t kDefaultEvents = 200000;
#endif

uint64_t envNumber(const char* name, uint64_t fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    return std::strtoull(v, nullptr, 10);
}

// Three stages: an ordinary one, one that fills the whole board, and a small one that a single
// strike can clear.
void writeStages(const AppDir& dir) {
    dir.writeStage(0, makeStage({{0, 0, 1},
                                 {1, 0, 1},
                                 {4, 2, 8},
                                 {3, 2, 1},
                                 {5, 3, 1},
                                 {4, 5, 5},
                                 {2, 5, 7},
                                 {6, 6, 2},
                                 {7, 7, 3},
                                 {1, 8, 10},
                                 {2, 8, 3}},
                                0, 4, 0, 3));
    StageFile full;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            full.cell(x, y) = static_cast<int16_t>(1 + (x + 2 * y) % 10);
    full.values[StageFile::kBulbSide] = 3;
    full.values[StageFile::kBulbCol] = 0;
    full.values[StageFile::kBulbRow] = 2;
    full.values[StageFile::kStrikes] = 2;
    dir.writeStage(1, full);
    dir.writeStage(2, makeStage({{4, 4, 8}, {3, 3, 1}, {5, 5, 1}, {4, 3, 1}}, 1, 8, 4, 5));
}

class Soak {
  public:
    Soak(const AppDir& dir, uint64_t seed) : dir_(dir), rng_(seed) { restart(); }

    // One random event; false once a check has failed.
    bool step(uint64_t index);
    uint64_t programs() const { return programs_; }
    uint64_t games() const { return games_; }
    uint64_t gamesOver() const { return over_; }
    int maxLevel() const { return maxLevel_; }
    uint64_t requests() const { return requests_; }

  private:
    int pick(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }
    bool chance(int perMille) { return pick(1000) < perMille; }
    void restart();
    void exec(const std::string& line);
    void click(const forms::Control& c, int button = 1);
    void titleEvent();
    void gameEvent(FrmGame& g);
    std::string randomText();
    // A new endless game is about to start: choose how it is played, and count it.
    void newGame() {
        patient_ = driver_->app().module().GameMode == 0 && chance(250);
        ++games_;
    }
    std::string check();

    const AppDir& dir_;
    std::mt19937_64 rng_;
    std::unique_ptr<Driver> driver_;
    std::deque<std::string> recent_;
    bool held_ = false;
    bool wasOver_ = false;
    bool patient_ = false;
    int sinceSettle_ = 0;
    FrmGame* lastGame_ = nullptr;
    uint64_t programs_ = 0, games_ = 0, over_ = 0, requests_ = 0;
    int maxLevel_ = 0;
};

void Soak::restart() {
    driver_ = std::make_unique<Driver>(AppOptions{dir_.path(), static_cast<uint32_t>(rng_())});
    held_ = false;
    ++programs_;
}

void Soak::exec(const std::string& line) {
    recent_.push_back(line);
    if (recent_.size() > 30) recent_.pop_front();
    ProgramApp& app = driver_->app();
    const auto w = [&] {
        std::vector<std::string> out;
        std::istringstream in(line);
        for (std::string x; in >> x;)
            out.push_back(x);
        return out;
    }();
    // The frequent events go through the same entry points the driver uses, without
    // composing the window after each one; anything that can open or close a window, and
    // every 50th event, goes through the driver itself.
    const bool fast = ++sinceSettle_ < 50 && app.running() &&
                      (w[0] == "down" || w[0] == "move" || w[0] == "up" || w[0] == "click" ||
                       w[0] == "wait" || w[0] == "type" || (w[0] == "key" && w[1] != "27"));
    if (!fast) {
        sinceSettle_ = 0;
        std::ostringstream out;
        std::string error;
        if (!driver_->execute(line, out, error))
            ADD_FAILURE() << "driver line '" << line << "': " << error;
        return;
    }
    FrmGame* before = app.game();
    forms::Form* f = app.visibleForm();
    auto num = [&](size_t i) { return std::stoi(w[i]); };
    if (w[0] == "wait") {
        fastWait(*driver_, num(1), false);
    } else if (f && w[0] == "type") {
        f->typeText(line.substr(5));
    } else if (f && w[0] == "key") {
        f->keyPress(num(1));
    } else if (f && w[0] == "move") {
        f->mouseMove(num(1), num(2));
    } else if (f) {
        const int b = w.size() > 3 ? num(3) : 1;
        if (w[0] != "up") f->mouseDown(num(1), num(2), b);
        if (w[0] != "down") {
            // A press can unload the window; the release then goes to whatever is shown.
            if (w[0] == "click" && app.visibleForm() != f) f = app.visibleForm();
            if (f) f->mouseUp(num(1), num(2), b);
        }
    }
    if (app.game() != before || !app.running()) {
        sinceSettle_ = 0;
        app.settle();
    }
}

void Soak::click(const forms::Control& c, int button) {
    const int x = c.absLeft() + pick(std::max(1, c.Width()));
    const int y = c.absTop() + pick(std::max(1, c.Height()));
    exec("click " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(button));
}

std::string Soak::randomText() {
    static const char* const kPieces[] = {"a", "Z",  "0",  " ",  "+",  "&",  "#",  "?", "%",
                                          "~", "名", "前", "ラ", "ン", "キ", "ー", "é", "😀"};
    std::string s;
    for (int i = pick(9); i > 0; --i)
        s += kPieces[pick(static_cast<int>(std::size(kPieces)))];
    return s;
}

void Soak::titleEvent() {
    FrmTitle& t = driver_->app().title();
    const std::string menu = t.menuState();
    if (menu == "flicker") {
        if (chance(700))
            exec("click " + std::to_string(pick(640)) + " " + std::to_string(pick(480)));
        else
            exec("wait " + std::to_string(pick(400)));
        return;
    }
    const int r = pick(1000);
    if (menu == "mode") {
        // "E n d" now and then: the program ends and a new one starts.
        if (r < 460)
            click(*t.Label1[0]);
        else if (r < 920)
            click(*t.Label1[1]);
        else if (r < 925)
            click(*t.Label1[2]);
        else
            exec("move " + std::to_string(pick(640)) + " " + std::to_string(pick(480)));
        return;
    }
    if (r < 300)
        click(*t.Label1[pick(2)]);
    else if (r < 850)
        click(*t.Label1[3]);
    else if (r < 900)
        click(*t.Label1[2]);
    else
        exec("move " + std::to_string(pick(640)) + " " + std::to_string(pick(480)));
}

void Soak::gameEvent(FrmGame& g) {
    using namespace board;
    int r = pick(1000);
    // The stage game has no end of its own: leave it now and then.
    if (driver_->app().module().GameMode == 1 && !held_ && chance(8)) {
        exec("key 27");
        return;
    }
    auto cellPoint = [&] {
        return std::to_string(cellX(pick(9)) + pick(30)) + " " +
               std::to_string(cellY(pick(9)) + pick(30));
    };
    // A tile held by the left button: slide it about, then let go.
    if (held_) {
        if (r < 700) {
            exec("move " + cellPoint());
        } else {
            exec("up " + cellPoint() + " 1");
            held_ = false;
        }
        return;
    }
    if (g.Frame1->Visible() && r < 300) {
        // "Yes" leaves for the title, so it is the rare one.
        const int choice = pick(100);
        const int index = choice < 47 ? 0 : choice < 94 ? 2 : 1;
        if (index == 2) newGame();
        click(*g.lblExit[static_cast<size_t>(index)]);
        return;
    }
    if (g.Frame1->Visible() && r < 400) {
        // Over a choice, or over the dialog's own background.
        const forms::Control& c = chance(500)
                                      ? static_cast<const forms::Control&>(*g.lblExit[pick(3)])
                                      : static_cast<const forms::Control&>(*g.Frame1);
        exec("move " + std::to_string(c.absLeft() + pick(3)) + " " +
             std::to_string(c.absTop() + pick(3)));
        return;
    }
    if (g.Frame2->Visible() && r < 450) {
        const int s = pick(100);
        if (s < 25)
            click(*g.txtName);
        else if (s < 60)
            exec("type " + randomText());
        else if (s < 65)
            exec("key 8");
        else if (s < 85)
            click(*g.lblRank[pick(2)]);
        else
            exec("move " + std::to_string(g.Frame2->absLeft() + pick(233)) + " " +
                 std::to_string(g.Frame2->absTop() + pick(121)));
        return;
    }
    // An extra block appearing on an empty cell, as a spawn would put it: the board fills in
    // fewer ticks.
    auto extraBlock = [&] {
        const int x = pick(9), y = pick(9);
        if (g.Board(x, y) == 0)
            exec("set " + std::to_string(x) + " " + std::to_string(y) + " " +
                 std::to_string(appearingCode(1 + pick(10))));
    };
    // A patient player mostly waits, so that the endless board fills up and the levels rise;
    // a busy one strikes, drags and restarts.
    if (patient_ && r < 250) {
        extraBlock();
        return;
    }
    const int waitShare = patient_ ? 800 : 400;
    if (r < waitShare) {
        const int w = pick(100);
        const int ms = patient_ ? 100 + pick(1000)
                       : w < 80 ? pick(100)
                       : w < 99 ? pick(1000)
                                : 3000 + pick(10000);
        exec("wait " + std::to_string(ms));
        return;
    }
    r = 400 + (r - waitShare) * 600 / (1000 - waitShare);
    if (patient_ && r < 550) r += 150;  // and seldom strikes
    if (r < 550) {
        // The lit bulb, or near it.
        const int idx = (g.BulbSide == kTop || g.BulbSide == kBottom) ? g.BulbCol : g.BulbRow;
        const BulbRect b = bulb(std::clamp<int>(g.BulbSide, 0, 3), std::clamp(idx, 0, 8));
        exec("click " + std::to_string(b.x + pick(b.w)) + " " + std::to_string(b.y + pick(b.h)));
    } else if (r < 750) {
        exec("down " + cellPoint() + " 1");
        held_ = g.Dragging != 0 || chance(300);
        if (!held_) exec("up " + cellPoint() + " 1");
    } else if (r < 850) {
        exec("click " + cellPoint());
    } else if (r < 920) {
        const int buttons[] = {1, 1, 1, 4};
        exec("click " + std::to_string(pick(640)) + " " + std::to_string(pick(480)) + " " +
             std::to_string(buttons[pick(4)]));
    } else if (r < 922) {
        // A pause restarts the spawn and level timers, so it stays rare enough for levels to rise.
        exec("click " + std::to_string(pick(640)) + " " + std::to_string(pick(480)) + " 2");
    } else if (r < 927) {
        if (g.GameOver == 0 && driver_->app().module().GameMode == 0) newGame();
        exec("key 13");
    } else if (r < 950) {
        const int keys[] = {8, 32, 65, 97, 9, 127};
        exec("key " + std::to_string(keys[pick(6)]));
    } else if (r < 970) {
        exec("move " + std::to_string(pick(640)) + " " + std::to_string(pick(480)));
    } else if (r < 997) {
        extraBlock();
    } else if (r < 999) {
        exec("window " + std::to_string(pick(800) - 100) + " " + std::to_string(pick(600) - 100));
    } else if (chance(500)) {
        exec("key 27");
    } else {
        exec("close");
    }
}

std::string Soak::check() {
    const FrmGame* g = driver_->app().running() ? driver_->app().game() : nullptr;
    if (!g) return {};
    std::ostringstream why;
    for (int y = 0; y < board::kSize; ++y)
        for (int x = 0; x < board::kSize; ++x)
            if (!board::isValidCode(g->Board(x, y)))
                why << "cell (" << x << ", " << y << ") holds " << g->Board(x, y) << "; ";
    if (g->BlockCount != countedCells(*g))
        why << "BlockCount " << g->BlockCount << " but " << countedCells(*g) << " counted cells; ";
    if (driver_->app().module().GameMode == 0) {
        const auto lit = litBulbs(*g);
        if (lit.size() != 1) why << lit.size() << " bulbs lit; ";
    }
    return why.str();
}

bool Soak::step(uint64_t index) {
    ProgramApp& app = driver_->app();
    if (!app.running()) {
        restart();
        return true;
    }
    if (FrmGame* g = app.game(); g && app.visibleForm() == g) {
        if (g != lastGame_) newGame();
        if (!wasOver_ && g->GameOver && app.module().GameMode == 0) ++over_;
        wasOver_ = g->GameOver != 0;
        lastGame_ = g;
        gameEvent(*g);
    } else {
        lastGame_ = nullptr;
        wasOver_ = false;
        held_ = false;
        titleEvent();
    }
    // The logs of a long run are of no interest here.
    requests_ += driver_->platform().takeUrls().size();
    if (app.running() && app.game() && app.module().GameMode == 0)
        maxLevel_ = std::max<int>(maxLevel_, app.module().Level);
    driver_->platform().takeCues();
    const std::string why = check();
    if (why.empty()) return true;
    std::string trail;
    for (const auto& l : recent_)
        trail += "    " + l + "\n";
    ADD_FAILURE() << "after event " << index << ": " << why << "\n  last events:\n" << trail;
    return false;
}

TEST(EndlessSoak, RandomPlayKeepsTheBoardConsistent) {
    ASSERT_TRUE(bulbPicturesDiffer()) << "the bulb pictures are missing from the build";
    const uint64_t seed = envNumber("KORVANE_SOAK_SEED", std::random_device{}());
    const uint64_t events = envNumber("KORVANE_SOAK_EVENTS", kDefaultEvents);
    std::cout << "soak: KORVANE_SOAK_SEED=" << seed << " KORVANE_SOAK_EVENTS=" << events
              << std::endl;
    SCOPED_TRACE("KORVANE_SOAK_SEED=" + std::to_string(seed));

    AppDir dir;
    writeStages(dir);
    dir.write("ranking.cfg", "address = https://rank.example/cgi-bin/rank.cgi\n");
    const auto start = std::chrono::steady_clock::now();
    Soak soak(dir, seed);
    for (uint64_t i = 0; i < events; ++i)
        if (!soak.step(i)) break;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "soak: " << events << " events, " << soak.programs() << " program runs, "
              << soak.games() << " game starts, " << soak.gamesOver()
              << " endless games over, level " << soak.maxLevel() << " reached, " << soak.requests()
              << " ranking requests, " << seconds << " s" << std::endl;
}

}  // namespace
}  // namespace korvane::testing
