// One animation tick with every cell of the board bursting, against the plain copy of the
// 360 by 360 play area that starts each tick. Both run on the same game window.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "forms/Picture.h"
#include "game/FrmGame.h"
#include "sim/Driver.h"
#include "title/FrmTitle.h"

namespace {

using namespace korvane;

// The endless game with its timers stopped, so only the benchmark drives the board.
struct GameBench {
    GameBench() : driver(AppOptions{std::filesystem::temp_directory_path().string(), 1u}) {
        FrmTitle& t = driver.app().title();
        t.picTitle_Click(0);
        t.Label1_Click(0);
        game = driver.app().game();
        for (forms::Timer* tm : {game->tmrAni, game->tmrIsiLoad, game->tmrLv, game->tmrScore})
            tm->setEnabled(false);
    }
    // Every cell at the first frame of a burst, the kinds taking turns.
    void burstAll() {
        for (int i = 0; i < 81; ++i)
            game->Board(i % 9, i / 9) = static_cast<int16_t>(10 * (i % 10 + 1) + 105);
    }
    Driver driver;
    FrmGame* game = nullptr;
};

void BM_PlayAreaCopy(benchmark::State& state) {
    GameBench b;
    forms::Picture& surface = b.game->picSurface0->image();
    for (auto _ : state) {
        forms::BitBlt(surface, 140, 60, 360, 360, b.game->picSurface1, 140, 60,
                      forms::Rop::SrcCopy);
        benchmark::DoNotOptimize(surface.data().data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlayAreaCopy);

void BM_AnimationTickAllBursting(benchmark::State& state) {
    GameBench b;
    for (auto _ : state) {
        b.burstAll();  // 81 stores; the tick moves every cell one frame on
        b.game->tmrAni_Timer();
        benchmark::DoNotOptimize(b.game->picSurface0->image().data().data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AnimationTickAllBursting);

// Both again, side by side in one loop: on a shared machine the fastest of many runs of each
// is the fairest figure, and their ratio is the one the tick is held to (at most 3).
void BM_TickOverCopy(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    GameBench b;
    forms::Picture& surface = b.game->picSurface0->image();
    auto best = [](Clock::duration& slot, Clock::duration d) { slot = std::min(slot, d); };
    Clock::duration copy = Clock::duration::max(), tick = Clock::duration::max();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        forms::BitBlt(surface, 140, 60, 360, 360, b.game->picSurface1, 140, 60,
                      forms::Rop::SrcCopy);
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        b.burstAll();
        const auto t2 = Clock::now();
        b.game->tmrAni_Timer();
        benchmark::ClobberMemory();
        const auto t3 = Clock::now();
        best(copy, t1 - t0);
        best(tick, t3 - t2);
    }
    const double c = std::chrono::duration<double, std::micro>(copy).count();
    const double t = std::chrono::duration<double, std::micro>(tick).count();
    state.counters["copy_us"] = c;
    state.counters["tick_us"] = t;
    state.counters["tick_per_copy"] = t / c;
}
BENCHMARK(BM_TickOverCopy)->Iterations(2000);

}  // namespace
