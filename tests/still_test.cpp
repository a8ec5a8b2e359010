// A still screen sleeps: a timer whose tick would change nothing does not wake the program,
// and skipping it changes nothing either. The driver fires every tick; the game wakes only for
// the ticks that act. Both must see the same game, tick for tick.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/App.h"
#include "forms/Timer.h"
#include "platform/headless/HeadlessPlatform.h"
#include "sim/Driver.h"

namespace korvane {
namespace {

using forms::Timer;
using forms::TimerQueue;

// ---- the queue ----

// A clock stepped as the game's edge steps it: from wake-up to wake-up, each tick it skipped
// spent without firing.
struct SleepyClock {
    int64_t now = 0;
    int wakeUps = 0;
    TimerQueue queue{[this] { return now; }};
    void advance(int64_t ms) {
        const int64_t end = now + ms;
        for (int64_t next; (next = queue.nextWakeUp()) <= end;) {
            now = std::max(now, next);
            ++wakeUps;
            while (queue.fireNext(now)) {
            }
        }
        now = end;
    }
};

TEST(StillTimer, SkippedTicksKeepThePhaseAndTheOrder) {
    // `busy` acts only while it has work; `beat` always acts. Work is handed to `busy` by an
    // event between ticks, on a tick of its own, and by `beat` at an instant where both are due
    // (before and after busy in creation order).
    struct Case {
        const char* name;
        int beatInterval;           // 0: no beat
        bool beatFirst;             // beat created before busy
        int64_t eventAt;            // when the event gives busy work (-1: never)
        int beatGivesWorkAt;        // the beat tick that gives busy work (0: none)
        std::vector<int64_t> want;  // when busy fires with work
    };
    const Case cases[] = {
        {"an event between ticks", 0, false, 1250, 0, {1300, 1400}},
        {"an event on a skipped tick's instant", 0, false, 1300, 0, {1400, 1500}},
        {"a timer created before, same instant", 250, true, -1, 4, {1000, 1100}},
        {"a timer created after, same instant", 250, false, -1, 4, {1100, 1200}},
        {"a timer at another phase", 130, false, -1, 5, {700, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool sleepy : {false, true}) {
            SCOPED_TRACE(sleepy ? "sleeping through still ticks" : "every tick");
            SleepyClock clock;
            std::unique_ptr<Timer> beat;
            if (c.beatFirst) beat = std::make_unique<Timer>(clock.queue, c.beatInterval, true);
            Timer busy(clock.queue, 100, true);
            if (!c.beatFirst && c.beatInterval)
                beat = std::make_unique<Timer>(clock.queue, c.beatInterval, true);
            int work = 0, beats = 0;
            std::vector<int64_t> fired;
            busy.onTimer = [&] {
                if (work > 0) {
                    --work;
                    fired.push_back(clock.now);
                }
            };
            busy.wouldAct = [&] { return work > 0; };
            if (beat)
                beat->onTimer = [&] {
                    if (++beats == c.beatGivesWorkAt) work = 2;
                };
            auto step = [&](int64_t ms) {
                if (sleepy) {
                    clock.advance(ms);
                } else {
                    const int64_t end = clock.now + ms;
                    for (int64_t n; (n = clock.queue.nextDeadline()) <= end;) {
                        clock.now = std::max(clock.now, n);
                        while (clock.queue.fireNext(clock.now)) {
                        }
                    }
                    clock.now = end;
                }
            };
            if (c.eventAt >= 0) {
                step(c.eventAt);
                work = 2;
                step(3000 - c.eventAt);
            } else {
                step(3000);
            }
            EXPECT_EQ(fired, c.want);
            if (sleepy && !beat) {
                EXPECT_EQ(clock.wakeUps, 2);  // only the two with work
            }
        }
    }
}

TEST(StillTimer, WithoutAPredicateATimerWakesForEveryTick) {
    SleepyClock clock;
    Timer t(clock.queue, 100, true);
    int fired = 0;
    t.onTimer = [&] { ++fired; };
    clock.advance(1000);
    EXPECT_EQ(fired, 10);
    EXPECT_EQ(clock.wakeUps, 10);
    EXPECT_EQ(clock.queue.ticksFired(), 10u);
}

TEST(StillTimer, AStillTimerLeftAloneNeverWakes) {
    SleepyClock clock;
    Timer t(clock.queue, 100, true);
    t.wouldAct = [] { return false; };
    clock.advance(24 * 60 * 60 * 1000);
    EXPECT_EQ(clock.wakeUps, 0);
    EXPECT_EQ(clock.queue.nextWakeUp(), TimerQueue::kNever);
    // Its phase is kept: the next tick is the one after the day's last.
    EXPECT_EQ(clock.queue.nextDeadline(), 24 * 60 * 60 * 1000 + 100);
}

// ---- the whole game: every tick against the wake-ups ----

// Runs the game twice side by side on the same commands: one driver fires every tick (its own
// `wait`), the other is stepped as the real edge steps the game, waking only for the ticks
// that act. After every command both must print the same state and board, and show the same
// pixels at the end.
class SideBySide {
  public:
    explicit SideBySide(uint32_t seed)
        : every_(AppOptions{KORVANE_BINARY_DIR, seed}),
          sleepy_(AppOptions{KORVANE_BINARY_DIR, seed}) {}

    void wait(int64_t ms) {
        command(every_, "wait " + std::to_string(ms));
        // The edge: sleep until the next tick that acts, run what is due then, and so on; the
        // clock then stands where the next event comes.
        App& app = sleepy_.app();
        HeadlessPlatform& p = sleepy_.platform();
        const int64_t target = p.now() + ms;
        while (app.running()) {
            const int64_t due = app.nextDeadline();
            if (due > target) break;
            p.setNow(std::max(p.now(), due));
            ++wakeUps_;
            app.runTimers(p.now());
        }
        p.setNow(target);
    }
    // An input command, given to both; then both must agree.
    void input(const std::string& line) {
        command(every_, line);
        command(sleepy_, line);
        compare(line);
    }
    void compare(const std::string& after) {
        EXPECT_EQ(print(every_, "state"), print(sleepy_, "state")) << "after " << after;
        EXPECT_EQ(print(every_, "board"), print(sleepy_, "board")) << "after " << after;
    }
    void comparePixels(const std::string& dir, const std::string& name) {
        const std::string a = dir + "/" + name + "-every.png", b = dir + "/" + name + "-sleepy.png";
        command(every_, "shot " + a);
        command(sleepy_, "shot " + b);
        EXPECT_EQ(readAll(a), readAll(b)) << name;
    }
    uint64_t ticks() { return every_.app().timers().ticksFired(); }
    int wakeUps() const { return wakeUps_; }

  private:
    static void command(Driver& d, const std::string& line) {
        std::ostringstream out;
        std::string error;
        ASSERT_TRUE(d.execute(line, out, error)) << line << ": " << error;
    }
    static std::string print(Driver& d, const std::string& line) {
        std::ostringstream out;
        std::string error;
        EXPECT_TRUE(d.execute(line, out, error)) << line << ": " << error;
        return out.str();
    }
    static std::string readAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    Driver every_;
    Driver sleepy_;
    int wakeUps_ = 0;
};

TEST(StillGame, WakingOnlyForTicksThatActPlaysTheSameGame) {
    const std::string out = std::string(KORVANE_BINARY_DIR) + "/still_test";
    std::filesystem::create_directories(out);
    for (uint32_t seed : {3u, 11u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SideBySide g(seed);
        std::mt19937 rng(seed);
        // Waits that land between ticks, on them, and long still stretches.
        auto someWait = [&] {
            const int64_t pick[] = {1, 37, 100, 250, 750, 1000, 5000, 12345};
            return pick[rng() % std::size(pick)];
        };
        // The flickering title, the menu, then stage 0: the blocks appear, the board stands.
        g.wait(2000);
        g.input("click 320 240");
        g.input("click 340 315");
        g.input("click 290 290");
        g.wait(10000);
        const uint64_t ticks0 = g.ticks();
        const int wakes0 = g.wakeUps();
        g.wait(30000);  // a still board
        EXPECT_GT(g.ticks() - ticks0, 250u);
        EXPECT_EQ(g.wakeUps() - wakes0, 0) << "a still stage board woke the game";
        g.comparePixels(out, "stage-" + std::to_string(seed));
        // Picks up and drags a tile, recolours an orb, strikes from a bulb at odd instants.
        for (const char* line : {"down 290 270", "move 290 300", "up 290 300", "click 320 240",
                                 "click 200 80", "click 480 150", "click 160 240"}) {
            g.wait(someWait());
            g.input(line);
        }
        g.wait(20000);
        // Back to the menu and into the endless game: strikes, a pause and its end, and the
        // board left to fill up until the game is over and the bursts are done.
        g.input("key 27");
        g.input("click 545 440");
        g.input("click 160 110");
        for (int i = 0; i < 30; ++i) {
            g.wait(someWait());
            const int side = static_cast<int>(rng() % 4), n = static_cast<int>(rng() % 9);
            const int xs[] = {200 + 30 * n, 480, 200 + 30 * n, 160};
            const int ys[] = {80, 120 + 30 * n, 400, 120 + 30 * n};
            g.input("click " + std::to_string(xs[side]) + " " + std::to_string(ys[side]));
        }
        g.input("click 300 300 2");  // the pause
        g.wait(1000);                // the last strike's score is drawn a millisecond later
        const int wakes1 = g.wakeUps();
        g.wait(60000);
        EXPECT_EQ(g.wakeUps() - wakes1, 0) << "a paused game woke the game";
        g.comparePixels(out, "paused-" + std::to_string(seed));
        g.input("key 27");
        g.input("click 160 110");
        g.wait(600000);  // full, over, burst
        g.compare("the endless game left alone");
        const uint64_t ticks2 = g.ticks();
        const int wakes2 = g.wakeUps();
        g.wait(60000);
        EXPECT_GT(g.ticks() - ticks2, 70u);
        EXPECT_EQ(g.wakeUps() - wakes2, 0) << "a game over woke the game";
        g.comparePixels(out, "over-" + std::to_string(seed));
        EXPECT_LT(g.wakeUps(), static_cast<int>(g.ticks()));
    }
}

// The edge readies a sleeping audio device just before a tick that is expected to sound: in the
// endless game the new block's tick, from the first on; never while muted, never on a still
// board.
TEST(AudibleTick, TheEndlessGameSaysWhenItsNextBlockSounds) {
    for (bool mute : {false, true}) {
        SCOPED_TRACE(mute ? "muted" : "sound on");
        AppOptions options{KORVANE_BINARY_DIR, 3u};
        options.choices.mute = mute;
        Driver d(std::move(options));
        auto run = [&](const std::string& line) {
            std::ostringstream out;
            std::string error;
            ASSERT_TRUE(d.execute(line, out, error)) << line << ": " << error;
        };
        // A stage board once its blocks are down: nothing to ready for.
        for (const char* line :
             {"wait 2000", "click 320 240", "click 340 315", "click 290 290", "wait 10000"})
            run(line);
        EXPECT_EQ(d.app().nextAudibleDeadline(), Input::kNever);
        run("key 27");
        run("click 545 440");
        run("click 160 110");
        const int64_t start = d.platform().now();
        const int64_t want = mute ? Input::kNever : start + 5000;
        EXPECT_EQ(d.app().nextAudibleDeadline(), want) << "before the first new block";
        run("wait 5001");
        EXPECT_EQ(d.app().nextAudibleDeadline(), mute ? Input::kNever : start + 10000);
    }
}

}  // namespace
}  // namespace korvane
