// korvane: the game on the real machine.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>

#include "app/App.h"
#include "forms/Text.h"
#include "platform/sdl/SdlPlatform.h"

namespace {

// The folder of the running executable: the stages and sounds live beside it.
std::string exeFolder() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : p.parent_path().string();
}

// How long to sleep before the next timer is due; negative means until an event comes.
int waitFor(const korvane::App& app, int64_t now) {
    const int64_t deadline = app.nextDeadline();
    if (deadline == korvane::forms::TimerQueue::kNever) return -1;
    constexpr int64_t kLongest = 24 * 60 * 60 * 1000;
    return static_cast<int>(std::clamp<int64_t>(deadline - now, 0, kLongest));
}

}  // namespace

int main() {
    try {
        korvane::SdlPlatform platform;
        korvane::App app(platform, korvane::AppOptions{exeFolder(), std::nullopt});
        app.start();
        // Sleep until the next timer or the next event; nothing runs while nothing happens.
        // Every event and every round of timers settles the windows itself, once.
        while (app.running()) {
            platform.pumpEvents(app, waitFor(app, platform.now()));
            if (!app.running()) break;
            app.runTimers(platform.now());
        }
        return 0;
    } catch (const korvane::forms::FontError& e) {
        std::cerr << "korvane: " << e.what() << "\n";
        return 1;
    } catch (const korvane::SdlError& e) {
        std::cerr << "korvane: " << e.what() << "\n";
        return 1;
    }
}
