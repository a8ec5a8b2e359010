// The forms toolkit on its own: rectangle copies and their clipping, masked sprites, timers on a
// virtual clock, mouse routing with capture, and the text box's length limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "forms/Form.h"
#include "forms/Picture.h"
#include "forms/Text.h"
#include "forms/Timer.h"

namespace korvane::forms {
namespace {

// ---- raster operations and clipping ----

struct Rect {
    int x, y, w, h;
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

struct BlitCase {
    const char* name;
    int x, y, w, h, xs, ys;
    Rect written;  // the part of the destination a source-reading operation may write
    Rect blacked;  // the part BLACKNESS writes: clipped by the destination only
};

// Destination 8 by 6, source 6 by 5.
const BlitCase kBlitCases[] = {
    {"inside both", 2, 2, 3, 2, 1, 1, {2, 2, 3, 2}, {2, 2, 3, 2}},
    {"whole source onto the corner", 0, 0, 6, 5, 0, 0, {0, 0, 6, 5}, {0, 0, 6, 5}},
    {"past the destination's left and top", -2, -1, 4, 3, 0, 0, {0, 0, 2, 2}, {0, 0, 2, 2}},
    {"past the destination's right and bottom", 6, 4, 4, 4, 0, 0, {6, 4, 2, 2}, {6, 4, 2, 2}},
    {"before the source's left and top", 1, 1, 4, 3, -2, -1, {3, 2, 2, 2}, {1, 1, 4, 3}},
    {"past the source's right and bottom", 0, 0, 4, 4, 4, 3, {0, 0, 2, 2}, {0, 0, 4, 4}},
    {"past both at once", -1, 4, 4, 4, 3, -1, {0, 5, 2, 1}, {0, 4, 3, 2}},
    {"larger than both", -3, -3, 20, 20, -1, -2, {0, 0, 4, 4}, {0, 0, 8, 6}},
    {"wholly right of the destination", 8, 0, 3, 3, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"wholly above the destination", 0, -5, 3, 5, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"wholly right of the source", 1, 1, 3, 3, 6, 0, {0, 0, 0, 0}, {1, 1, 3, 3}},
    {"wholly below the source", 1, 1, 3, 3, 0, 5, {0, 0, 0, 0}, {1, 1, 3, 3}},
    {"wholly left of the source", 1, 1, 3, 3, -3, 0, {0, 0, 0, 0}, {1, 1, 3, 3}},
    {"zero width", 1, 1, 0, 3, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"negative height", 1, 1, 3, -2, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
};

uint32_t combine(Rop rop, uint32_t d, uint32_t s) {
    switch (rop) {
        case Rop::SrcCopy:
            return s;
        case Rop::SrcPaint:
            return d | s;
        case Rop::SrcAnd:
            return d & s;
        case Rop::Blackness:
            return kBlack;
    }
    return d;
}

const char* ropName(Rop rop) {
    switch (rop) {
        case Rop::SrcCopy:
            return "SRCCOPY";
        case Rop::SrcPaint:
            return "SRCPAINT";
        case Rop::SrcAnd:
            return "SRCAND";
        case Rop::Blackness:
            return "BLACKNESS";
    }
    return "?";
}

TEST(BitBlt, EachOperationWritesOnlyWhatLiesInsideBothImages) {
    // Bit patterns chosen so that OR and AND both change every pixel they touch.
    Picture src(6, 5), ground(8, 6);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            src.setPixel(x, y, 0x5A0F00 | static_cast<uint32_t>(16 * y + x));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            ground.setPixel(x, y, 0xA5F0C0 | static_cast<uint32_t>(x));
    for (const BlitCase& c : kBlitCases) {
        for (Rop rop : {Rop::SrcCopy, Rop::SrcPaint, Rop::SrcAnd, Rop::Blackness}) {
            SCOPED_TRACE(std::string(c.name) + ", " + ropName(rop));
            Picture dst = ground;
            const Picture before = src;
            BitBlt(dst, c.x, c.y, c.w, c.h, src, c.xs, c.ys, rop);
            const Rect& region = rop == Rop::Blackness ? c.blacked : c.written;
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 8; ++x) {
                    const uint32_t want = region.contains(x, y)
                                              ? combine(rop, ground.pixel(x, y),
                                                        src.pixel(x - c.x + c.xs, y - c.y + c.ys))
                                              : ground.pixel(x, y);
                    ASSERT_EQ(dst.pixel(x, y), want) << "at (" << x << ", " << y << ")";
                }
            EXPECT_EQ(src, before);
        }
    }
}

TEST(BitBlt, OverlappingCopyWithinOnePictureReadsTheOldPixels) {
    Picture p(5, 1);
    for (int x = 0; x < 5; ++x)
        p.setPixel(x, 0, static_cast<uint32_t>(x + 1));
    BitBlt(p, 1, 0, 4, 1, p, 0, 0, Rop::SrcCopy);
    EXPECT_EQ(p.data(), (std::vector<uint32_t>{1, 1, 2, 3, 4}));
}

TEST(BitBlt, MaskedSpriteKeepsItsColoursOverAnyGround) {
    // A 4 by 3 sprite: mask white where the sprite is, picture white around it. Its colours
    // include white and black, which a careless rule would lose.
    const char* shape[] = {".##.", "####", "#..#"};
    const uint32_t colours[] = {rgb(255, 0, 0), kWhite, kBlack, rgb(12, 200, 99)};
    Picture mask(4, 3, kBlack), sprite(4, 3, kWhite);
    int k = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            if (shape[y][x] == '#') {
                mask.setPixel(x, y, kWhite);
                sprite.setPixel(x, y, colours[k++ % 4]);
            }
    Picture noise(6, 5);
    uint32_t v = 12345;
    for (auto& px : noise.data())
        px = (v = v * 1103515245u + 12345u) & 0xFFFFFF;
    for (const Picture& ground :
         {Picture(6, 5, kBlack), Picture(6, 5, kWhite), Picture(6, 5, rgb(10, 140, 250)), noise}) {
        Picture dst = ground;
        BitBlt(dst, 1, 1, 4, 3, mask, 0, 0, Rop::SrcPaint);
        BitBlt(dst, 1, 1, 4, 3, sprite, 0, 0, Rop::SrcAnd);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool inside =
                    mask.pixel(x - 1, y - 1) == kWhite && Rect{1, 1, 4, 3}.contains(x, y);
                EXPECT_EQ(dst.pixel(x, y), inside ? sprite.pixel(x - 1, y - 1) : ground.pixel(x, y))
                    << "at (" << x << ", " << y << ")";
            }
    }
}

// ---- text ----

TEST(TextRenderer, OneRendererGoingLeavesAnotherWorking) {
    // Two programs in one process (as in these tests): the fonts library is shared between them.
    auto first = std::make_unique<TextRenderer>();
    TextRenderer second;
    first.reset();
    EXPECT_GT(second.textWidth("ゲーム", 24, true), 40);
    EXPECT_EQ(second.lineHeight(32, false), 32);
}

// ---- timers on a virtual clock ----

struct Clock {
    int64_t now = 0;
    TimerQueue queue{[this] { return now; }};
    // Moves the clock on by ms, firing each timer at its deadline, as the driver does.
    void advance(int64_t ms) {
        const int64_t end = now + ms;
        for (int64_t next; (next = queue.nextDeadline()) <= end;) {
            now = std::max(now, next);
            while (queue.fireNext(now)) {
            }
        }
        now = end;
    }
};

TEST(Timer, FiresEveryIntervalWhileEnabled) {
    Clock clock;
    Timer t(clock.queue, 100, true);
    std::vector<int64_t> fired;
    t.onTimer = [&] { fired.push_back(clock.now); };
    clock.advance(1000);
    EXPECT_EQ(fired, (std::vector<int64_t>{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}));
}

TEST(Timer, RestartsTheCountdownWhenReEnabledOrGivenAnInterval) {
    Clock clock;
    Timer t(clock.queue, 100, true);
    std::vector<int64_t> fired;
    t.onTimer = [&] { fired.push_back(clock.now); };
    clock.advance(150);  // fires at 100
    t.setEnabled(false);
    clock.advance(100);  // 250: nothing while disabled
    t.setEnabled(true);  // counts 100 from 250, not from the 200 it would have had
    clock.advance(120);  // fires at 350
    t.setEnabled(true);  // already running: changes nothing
    clock.advance(60);   // 430
    t.setInterval(100);  // the same value still restarts: next at 530, not 450
    clock.advance(100);
    t.setInterval(40);  // 530: next at 570
    clock.advance(50);
    EXPECT_EQ(fired, (std::vector<int64_t>{100, 350, 530, 570}));
}

TEST(Timer, IntervalZeroNeverFires) {
    Clock clock;
    Timer t(clock.queue, 0, true);
    int fired = 0;
    t.onTimer = [&] { ++fired; };
    clock.advance(10000);
    t.setEnabled(false);
    t.setEnabled(true);
    clock.advance(10000);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(clock.queue.nextDeadline(), TimerQueue::kNever);
}

TEST(Timer, ALateTimerFiresOnceAndCountsOnFromThen) {
    Clock clock;
    Timer t(clock.queue, 100, true);
    int fired = 0;
    t.onTimer = [&] { ++fired; };
    clock.now = 750;  // the program was busy for seven intervals
    while (clock.queue.fireNext(clock.now)) {
    }
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(clock.queue.nextDeadline(), 850);
}

TEST(Timer, DueTogetherTheyFireInDeadlineThenCreationOrder) {
    Clock clock;
    Timer b(clock.queue, 200, true);  // created first, due at 200
    Timer a(clock.queue, 100, true);  // due at 100
    Timer c(clock.queue, 200, true);  // created last, due at 200
    std::string order;
    a.onTimer = [&] { order += 'a'; };
    b.onTimer = [&] { order += 'b'; };
    c.onTimer = [&] { order += 'c'; };
    clock.now = 250;
    while (clock.queue.fireNext(clock.now)) {
    }
    EXPECT_EQ(order, "abc");
}

// A timer is audible while its last tick played a sound (or it was said to be before its first):
// the edge readies its audio for that timer's next tick and for no other.
TEST(Timer, TheNextAudibleTickIsTheNextOfATimerWhoseLastTickSounded) {
    Clock clock;
    Timer quiet(clock.queue, 100, true);
    Timer spawn(clock.queue, 500, true);
    Timer sometimes(clock.queue, 300, true);
    bool sounds = true;
    spawn.onTimer = [&] { clock.queue.markAudible(); };
    sometimes.onTimer = [&] {
        if (sounds) clock.queue.markAudible();
    };
    clock.queue.markAudible();  // outside a tick: marks nothing
    EXPECT_EQ(clock.queue.nextAudible(), TimerQueue::kNever);
    spawn.setAudible(true);  // before its first tick
    EXPECT_EQ(clock.queue.nextAudible(), 500);
    clock.advance(350);  // sometimes sounded at 300: next at 600, after spawn's 500
    EXPECT_EQ(clock.queue.nextAudible(), 500);
    clock.advance(200);  // 550: spawn sounded, next 1000; sometimes still due at 600
    EXPECT_EQ(clock.queue.nextAudible(), 600);
    sounds = false;
    clock.advance(100);  // 650: sometimes's silent tick took its mark off
    EXPECT_EQ(clock.queue.nextAudible(), 1000);
    spawn.setEnabled(false);  // a stopped timer has no next tick
    EXPECT_EQ(clock.queue.nextAudible(), TimerQueue::kNever);
    spawn.setEnabled(true);  // restarted at 650: still audible
    EXPECT_EQ(clock.queue.nextAudible(), 1150);
    {
        // A timer that goes away in its own tick leaves nothing marked behind.
        auto gone = std::make_unique<Timer>(clock.queue, 50, true);
        gone->onTimer = [&] {
            TimerQueue& queue = clock.queue;
            gone.reset();
            queue.markAudible();
        };
        clock.advance(50);
        EXPECT_EQ(gone, nullptr);
    }
    EXPECT_EQ(clock.queue.nextAudible(), 1150);
}
// ---- mouse routing and the text box ----

// A form with a panel holding, front to back: a hidden label, label A, label B (overlapping A),
// a disabled label, and a text box.
struct Routed : ::testing::Test {
    TextRenderer text;
    int64_t now = 0;
    TimerQueue timers{[this] { return now; }};
    Form form{text, timers, "frmTest"};
    PictureBox& panel = form.create<PictureBox>("panel");
    Label& hidden = form.create<Label>("hidden");
    Label& a = form.create<Label>("a");
    Label& b = form.create<Label>("b");
    Label& off = form.create<Label>("off");
    TextBox& box = form.create<TextBox>("box");
    std::vector<std::string> log;

    void SetUp() override {
        form.add(panel);
        panel.Move(10, 10);
        panel.Resize(300, 200);
        for (Label* l : {&hidden, &a, &b, &off}) {
            l->setAutoSize(false);
            l->setSize(40, 20);
            panel.add(*l);
        }
        hidden.Move(20, 20);
        hidden.setVisible(false);
        a.Move(20, 20);  // client (30, 30) to (69, 49)
        b.Move(40, 30);  // client (50, 40) to (89, 59), under a where they overlap
        off.Move(100, 20);
        off.setEnabled(false);
        panel.add(box);
        box.Move(20, 100);
        box.setSize(200, 22);
        box.setMaxLength(5);
        for (Control* c : std::initializer_list<Control*>{&panel, &hidden, &a, &b, &off}) {
            const std::string n = c->name();
            c->onMouseDown = [this, n](int btn, int x, int y) {
                log.push_back(n + " down " + std::to_string(btn) + " " + std::to_string(x) + "," +
                              std::to_string(y));
            };
            c->onMouseMove = [this, n](int btns, int x, int y) {
                log.push_back(n + " move " + std::to_string(btns) + " " + std::to_string(x) + "," +
                              std::to_string(y));
            };
            c->onMouseUp = [this, n](int btn, int, int) {
                log.push_back(n + " up " + std::to_string(btn));
            };
            c->onClick = [this, n] { log.push_back(n + " click"); };
        }
        form.setVisible(true);
    }
    std::vector<std::string> take() { return std::exchange(log, {}); }
};

TEST_F(Routed, TheTopmostShownEnabledControlGetsThePress) {
    form.mouseDown(55, 45, kLeftButton);  // over a and b; the hidden label is over both
    form.mouseUp(55, 45, kLeftButton);
    EXPECT_EQ(take(), (std::vector<std::string>{"a down 1 25,15", "a up 1", "a click"}));
    form.mouseMove(85, 55);    // only b
    form.mouseMove(200, 150);  // bare panel
    EXPECT_EQ(take(), (std::vector<std::string>{"b move 0 35,15", "panel move 0 190,140"}));
}

TEST_F(Routed, ADisabledLabelTakesNoClicksTheContainerBehindItDoes) {
    form.mouseDown(115, 35, kLeftButton);
    form.mouseUp(115, 35, kLeftButton);
    EXPECT_EQ(take(),
              (std::vector<std::string>{"panel down 1 105,25", "panel up 1", "panel click"}));
}

TEST_F(Routed, ThePressedControlKeepsThePointerUntilEveryButtonIsUp) {
    form.mouseDown(35, 35, kLeftButton);     // on a
    form.mouseMove(200, 150);                // over the panel: still a's, in a's coordinates
    form.mouseDown(200, 150, kRightButton);  // a second button joins the same capture
    form.mouseUp(200, 150, kLeftButton);     // released away from a: no Click
    form.mouseMove(85, 55);                  // right still down: still a's
    form.mouseUp(85, 55, kRightButton);      // over b, but b was not pressed: no Click
    form.mouseMove(85, 55);                  // capture over: b again
    EXPECT_EQ(take(),
              (std::vector<std::string>{"a down 1 5,5", "a move 1 170,120", "a down 2 170,120",
                                        "a up 1", "a move 2 55,25", "a up 2", "b move 0 35,15"}));
}

TEST_F(Routed, ClickComesOnlyFromTheLeftButtonReleasedOverThePressedControl) {
    form.mouseDown(35, 35, kRightButton);
    form.mouseUp(35, 35, kRightButton);
    form.mouseDown(35, 35, kLeftButton);
    form.mouseMove(200, 150);
    form.mouseMove(36, 36);  // back over a before letting go
    form.mouseUp(36, 36, kLeftButton);
    EXPECT_EQ(take(),
              (std::vector<std::string>{"a down 2 5,5", "a up 2", "a down 1 5,5",
                                        "a move 1 170,120", "a move 1 6,6", "a up 1", "a click"}));
}

TEST_F(Routed, TheTextBoxCountsCharactersNotBytes) {
    form.mouseDown(40, 115, kLeftButton);  // a press gives the box the focus
    form.mouseUp(40, 115, kLeftButton);
    ASSERT_EQ(form.focused(), &box);
    form.typeText("山田");
    form.typeText("A");
    form.typeText("太郎です");  // room for two of these four
    EXPECT_EQ(box.Text(), "山田A太郎");
    form.keyPress(8);  // backspace takes one character, all three bytes of it
    EXPECT_EQ(box.Text(), "山田A太");
    box.setCaret(0);
    form.typeText("ｶﾅ");  // only one fits, in front
    EXPECT_EQ(box.Text(), "ｶ山田A太");
}

TEST_F(Routed, AnInputMethodsCompositionShowsAtTheCaretUntilItIsCommitted) {
    form.mouseDown(40, 115, kLeftButton);
    form.mouseUp(40, 115, kLeftButton);
    form.typeText("ab");
    Picture plain, composing;
    form.compose(plain);
    form.setComposition("にほ");
    form.compose(composing);
    EXPECT_EQ(box.Text(), "ab");  // being edited is not typed yet
    // Drawn inside the box, to the right of what is typed: the typed text stays where it was.
    const int caret_x = 30 + 3 + text.textWidth("ab", box.FontSize(), false);
    bool changed_after = false;
    for (int y = 110; y < 132; ++y)
        for (int x = 30; x < 230; ++x) {
            if (x < caret_x) {
                ASSERT_EQ(plain.pixel(x, y), composing.pixel(x, y)) << x << "," << y;
            }
            changed_after |= plain.pixel(x, y) != composing.pixel(x, y);
        }
    EXPECT_TRUE(changed_after);
    form.typeText("日本語");  // the commit replaces the composition, within the limit
    EXPECT_EQ(box.composition(), "");
    EXPECT_EQ(box.Text(), "ab日本語");
}

}  // namespace
}  // namespace korvane::forms
