// Drawing logs only the pixels it changed, a window is composed again only where it changed,
// and the platform is handed just those rectangles.
#include <functional>
#include <random>

#include "app/App.h"
#include "core/Layout.h"
#include "game_support.h"

namespace korvane::gametest {
namespace {

using forms::BitBlt;
using forms::Damage;
using forms::Picture;
using forms::Rect;
using forms::Rop;

std::vector<Rect> loggedBy(const std::function<void(Picture&)>& draw) {
    // A black picture with one white pixel, watched from now on.
    Picture p(20, 10);
    p.setPixel(5, 5, forms::kWhite);
    p.watch(1);
    p.clearDamage(1);
    draw(p);
    return p.damage(1).rects();
}

TEST(Damage, DrawingLogsOnlyThePixelsItReallyChanged) {
    Picture same(20, 10);
    same.setPixel(5, 5, forms::kWhite);
    Picture one = same;
    one.setPixel(7, 3, forms::rgb(1, 2, 3));
    Picture black(20, 10), white(20, 10, forms::kWhite);
    Picture two(20, 10);
    two.setPixel(2, 1, forms::kWhite);
    two.setPixel(9, 8, forms::kWhite);
    const struct {
        const char* what;
        std::function<void(Picture&)> draw;
        std::vector<Rect> want;
    } cases[] = {
        {"a copy of the pixels already there",
         [&](Picture& p) { BitBlt(p, 0, 0, 20, 10, same, 0, 0, Rop::SrcCopy); },
         {}},
        {"a copy with one new pixel",
         [&](Picture& p) { BitBlt(p, 0, 0, 20, 10, one, 0, 0, Rop::SrcCopy); },
         {{7, 3, 1, 1}}},
        {"a copy onto itself",
         [&](Picture& p) { BitBlt(p, 0, 0, 20, 10, p, 0, 0, Rop::SrcCopy); },
         {}},
        {"OR with black",
         [&](Picture& p) { BitBlt(p, 0, 0, 20, 10, black, 0, 0, Rop::SrcPaint); },
         {}},
        {"AND with white",
         [&](Picture& p) { BitBlt(p, 0, 0, 20, 10, white, 0, 0, Rop::SrcAnd); },
         {}},
        {"AND with black: only the white pixel goes",
         [&](Picture& p) { BitBlt(p, 0, 0, 20, 10, black, 0, 0, Rop::SrcAnd); },
         {{5, 5, 1, 1}}},
        {"OR of two pixels rows apart: two rectangles",
         [&](Picture& p) { BitBlt(p, 0, 0, 20, 10, two, 0, 0, Rop::SrcPaint); },
         {{2, 1, 1, 1}, {9, 8, 1, 1}}},
        {"blackness over black, clipped",
         [&](Picture& p) { BitBlt(p, -5, -5, 8, 8, p, 0, 0, Rop::Blackness); },
         {}},
        {"blackness over the white pixel",
         [&](Picture& p) { BitBlt(p, 4, 4, 3, 3, p, 0, 0, Rop::Blackness); },
         {{5, 5, 1, 1}}},
        {"a fill with the colour there",
         [&](Picture& p) { p.fillRect(0, 0, 4, 4, forms::kBlack); },
         {}},
        {"a fill reaching outside",
         [&](Picture& p) { p.fillRect(18, 8, 5, 5, forms::kWhite); },
         {{18, 8, 2, 2}}},
        {"a pixel set to its own colour", [&](Picture& p) { p.setPixel(5, 5, forms::kWhite); }, {}},
        {"a resize: everything", [&](Picture& p) { p.resize(4, 3); }, {{0, 0, 4, 3}}},
        {"a resize to its own size: everything still",
         [&](Picture& p) {
             p.resize(20, 10);
             EXPECT_EQ(p.pixel(5, 5), forms::kWhite) << "the pixels stay";
         },
         {{0, 0, 20, 10}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(loggedBy(c.draw), c.want) << c.what;
}

TEST(Damage, OverlapsMergeAndTheListStaysShort) {
    Damage d;
    d.add({0, 0, 10, 10});
    d.add({5, 5, 10, 10});  // overlaps: one rectangle round both
    d.add({2, 2, 3, 3});    // inside it: nothing new
    EXPECT_EQ(d.rects(), (std::vector<Rect>{{0, 0, 15, 15}}));
    for (int i = 0; i < 40; ++i)
        d.add({20 + 7 * (i % 10), 20 + 7 * (i / 10), 3, 3});
    EXPECT_LE(d.rects().size(), Damage::kMost);
    // Whatever was merged, every pixel marked is still inside one of the rectangles.
    for (int i = 0; i < 40; ++i) {
        const Rect r{20 + 7 * (i % 10), 20 + 7 * (i / 10), 3, 3};
        bool held = false;
        for (const Rect& k : d.rects())
            held |= k.contains(r);
        EXPECT_TRUE(held) << i;
    }
}

// A stage game whose window is presented at the end of every event, as the game does.
struct Presented {
    explicit Presented(const StageFile& stage) {
        dir.write(0, stage);
        d = std::make_unique<Driver>(AppOptions{dir.path(), 1u}, true);
        FrmTitle& t = d->app().title();
        t.picTitle_Click(0);
        t.Label1_Click(1);
        t.Label1_Click(3);
        d->app().settle();
        d->wait(1000);  // every block has appeared and settled
    }
    std::vector<Rect>& rects() { return d->platform().presentedRects(); }
    AppDir dir;
    std::unique_ptr<Driver> d;
};

TEST(Damage, AStillBoardHandsThePlatformNothing) {
    Presented p(makeStage({{4, 4, 1}, {2, 6, 8}, {7, 1, 4}}, 4, 0, 0, 3));
    ASSERT_TRUE(p.d->app().game()->tmrAni->Enabled());
    p.rects().clear();
    const int presents = p.d->platform().presents();
    for (int tick = 0; tick < 100; ++tick)
        p.d->wait(100);
    EXPECT_EQ(p.rects(), std::vector<Rect>{});
    EXPECT_EQ(p.d->platform().presents(), presents);
}

TEST(Damage, ABurstHandsOverOnlyItsOwnSquare) {
    Presented p(makeStage({{4, 4, 1}, {2, 6, 8}, {7, 1, 4}}, 4, 0, 0, 3));
    run(*p.d, {"set 4 4 115"});  // the red block bursts, as a strike would make it
    const Rect square{board::burstX(4), board::burstY(4), 60, 60};
    for (int tick = 1; tick <= 6; ++tick) {
        p.rects().clear();
        p.d->wait(100);
        if (tick <= 5) {
            EXPECT_FALSE(p.rects().empty()) << "tick " << tick;
        }
        for (const Rect& r : p.rects())
            EXPECT_TRUE(square.contains(r))
                << "tick " << tick << ": " << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
    EXPECT_EQ(p.d->app().game()->Board(4, 4), 0);
    // The tick after the last frame wiped it; from then on nothing moves and nothing is sent.
    p.rects().clear();
    p.d->wait(1000);
    EXPECT_EQ(p.rects(), std::vector<Rect>{});
}

// What the platform was handed, piece by piece, always adds up to the whole window composed
// afresh: nothing that changed was left out. A long run of random play over both windows.
TEST(Damage, TheScreenAlwaysShowsTheWholeWindowComposedAfresh) {
    AppDir dir;
    dir.write(0, makeStage({{4, 4, 1}, {3, 4, 7}, {0, 0, 5}, {8, 8, 6}}, 4, 0, 0, 3));
    dir.write(1, makeStage({{1, 1, 2}, {1, 2, 9}}, 1, 0, 0, 2));
    Driver d(AppOptions{dir.path(), 3u}, true);
    ProgramApp& app = d.app();
    std::mt19937 rng(11);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    int checked = 0, in_game = 0;
    for (int step = 0; step < 3000 && app.running(); ++step) {
        const int what = pick(100);
        int x = pick(640), y = pick(480);
        // Everything but the title's "E n d", which would end the run.
        if (const forms::Label* end = app.title().Label1[2];
            app.visibleForm() == &app.title() && end->shown() &&
            end->clientRect().contains({x, y, 1, 1}))
            x = 10;
        std::string line;
        if (what < 55)
            line = "wait " + std::to_string(1 + pick(150));
        else if (what < 75)
            line = "click " + std::to_string(x) + " " + std::to_string(y);
        else if (what < 85) {
            // A drag from one cell to a neighbour's side.
            run(d, {"down " + std::to_string(cx(pick(9))) + " " + std::to_string(cy(pick(9)))});
            line = "move " + std::to_string(x) + " " + std::to_string(y) + " 1";
            run(d, {line});
            line = "up " + std::to_string(x) + " " + std::to_string(y);
        } else if (what < 90)
            line = "move " + std::to_string(x) + " " + std::to_string(y);
        else if (what < 93)
            line = "click " + std::to_string(x) + " " + std::to_string(y) + " 2";
        else if (what < 95)
            line = "type ab";
        else if (what < 97)
            line = "key 13";
        else if (what < 98)
            line = "key 27";
        else
            line = "key 8";
        run(d, {line});
        forms::Form* f = app.visibleForm();
        if (!f) break;
        const int id = app.visibleWindow();
        Picture whole;
        f->compose(whole);
        const auto& windows = d.platform().windows();
        ASSERT_TRUE(windows.count(id));
        ASSERT_TRUE(samePicture(windows.at(id).image, whole)) << "step " << step << ": " << line;
        ++checked;
        in_game += f == app.game();
    }
    EXPECT_GT(checked, 1000);
    EXPECT_GT(in_game, 500);  // most of it on the board, not on the title
}

}  // namespace
}  // namespace korvane::gametest
