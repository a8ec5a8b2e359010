// A whole frame as the game pays for it: the animation tick, the compose of what changed and
// the hand-over to the platform (a fake that only counts), for a board standing still, one
// burst and all 81 cells bursting; next to the plain copy of the 360 by 360 play area that
// every tick used to begin with.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "forms/Picture.h"
#include "game/FrmGame.h"
#include "platform/headless/HeadlessPlatform.h"
#include "program/ProgramApp.h"
#include "title/FrmTitle.h"

namespace {

using namespace korvane;

struct CountingPlatform : HeadlessPlatform {
    void present(int, const forms::Picture&, const std::vector<forms::Rect>& changed) override {
        ++presents;
        for (const forms::Rect& r : changed)
            pixels += static_cast<long>(r.w) * r.h;
    }
    long presents = 0, pixels = 0;
};

// The endless game with its timers stopped: only the benchmark ticks the board.
struct Frame {
    Frame() : app(platform, AppOptions{std::filesystem::temp_directory_path().string(), 1u}) {
        app.start();
        app.title().picTitle_Click(0);
        app.title().Label1_Click(0);
        game = app.game();
        for (forms::Timer* tm : {game->tmrAni, game->tmrIsiLoad, game->tmrLv, game->tmrScore})
            tm->setEnabled(false);
        for (int i = 0; i < 6; ++i)  // the first blocks appear and settle
            tick();
        platform.presents = platform.pixels = 0;
    }
    void tick() {
        game->tmrAni_Timer();
        app.settle();
    }
    void report(benchmark::State& state) {
        const double n = static_cast<double>(state.iterations());
        state.counters["presents_per_frame"] = static_cast<double>(platform.presents) / n;
        state.counters["pixels_per_frame"] = static_cast<double>(platform.pixels) / n;
    }
    CountingPlatform platform;
    ProgramApp app;
    FrmGame* game = nullptr;
};

void BM_FrameStill(benchmark::State& state) {
    Frame f;
    for (auto _ : state)
        f.tick();
    f.report(state);
}
BENCHMARK(BM_FrameStill);

void BM_FrameOneBurst(benchmark::State& state) {
    Frame f;
    int frame = 0;
    for (auto _ : state) {
        // A red block bursting in the middle, its five frames in turn.
        f.game->Board(4, 4) = static_cast<int16_t>(115 - frame);
        f.game->BlockCount = 40;
        frame = (frame + 1) % 5;
        f.tick();
    }
    f.report(state);
}
BENCHMARK(BM_FrameOneBurst);

void BM_FrameAllBursting(benchmark::State& state) {
    Frame f;
    int frame = 0;
    for (auto _ : state) {
        for (int i = 0; i < 81; ++i)
            f.game->Board(i % 9, i / 9) = static_cast<int16_t>(10 * (i % 10 + 1) + 105 - frame);
        f.game->BlockCount = 81;
        frame = (frame + 1) % 5;
        f.tick();
    }
    f.report(state);
}
BENCHMARK(BM_FrameAllBursting);

// The copy every tick began with before the surfaces kept their damage.
void BM_FramePlayAreaCopy(benchmark::State& state) {
    forms::Picture back(640, 480, forms::rgb(10, 20, 30)), visible(640, 480);
    for (auto _ : state) {
        forms::BitBlt(visible, 140, 60, 360, 360, back, 140, 60, forms::Rop::SrcCopy);
        benchmark::DoNotOptimize(visible.data().data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FramePlayAreaCopy);

}  // namespace
