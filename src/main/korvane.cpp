// korvane: the game on the real machine.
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

// Sleeps until the next timer or the next event; nothing runs while nothing happens.
void play(korvane::App& app, korvane::SdlPlatform& platform, korvane::Input& input) {
    app.start();
    while (app.running()) {
        platform.pumpEvents(input);
        app.settle();
    }
}

}  // namespace

int main() {
    try {
        korvane::SdlPlatform platform;
        korvane::App app(platform, korvane::AppOptions{exeFolder(), std::nullopt});
        play(app, platform, app);
        return 0;
    } catch (const korvane::forms::FontError& e) {
        std::cerr << "korvane: " << e.what() << "\n";
        return 1;
    } catch (const korvane::SdlError& e) {
        std::cerr << "korvane: " << e.what() << "\n";
        return 1;
    }
}
