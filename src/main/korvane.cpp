// korvane [--record FILE] [--stage CODE] [--symbols] [--mute] [--calm-title]: the game on the
// real machine.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>

#include "core/ExeFolder.h"
#include "core/StageCode.h"
#include "forms/Text.h"
#include "main/Options.h"
#include "main/Recorder.h"
#include "platform/sdl/SdlPlatform.h"
#include "program/ProgramApp.h"

namespace {

using korvane::exeFolder;

// Sleeps until the next timer or the next event; nothing runs while nothing happens. Every
// event and every round of timers brings the windows up to date itself, once.
void play(korvane::App& app, korvane::SdlPlatform& platform, korvane::Input& input) {
    app.start();
    while (app.running())
        platform.pumpEvents(input);
}

}  // namespace

int main(int argc, char** argv) {
    korvane::Options given;
    if (auto status = korvane::handleOptions(korvane::Program::Game, argc, argv, given))
        return *status;
    const std::optional<std::string>& record = given.record;
    std::ofstream script;
    korvane::AppOptions options{exeFolder(), std::nullopt};
    options.choices = given.choices;
    options.stage = given.stage;
    if (record) {
        script.open(*record, std::ios::trunc);
        if (!script) {
            std::cerr << "korvane: cannot write " << *record << "\n";
            return 1;
        }
        // A recorded session seeds every game window with a number the script keeps.
        options.seed = std::random_device{}();
    }
    try {
        korvane::SdlPlatform platform;
        // A recorded session starts as new and keeps nothing: the driver plays it the same.
        if (!record) platform.keepIn(given.keep.value_or(korvane::defaultKeepPath()));
        // KORVANE_WAKE_LOG=FILE: the game's clock at each timer wake-up, a line each.
        std::ofstream wake_log;
        if (const char* path = std::getenv("KORVANE_WAKE_LOG"); path && *path) {
            wake_log.open(path, std::ios::trunc);
            if (wake_log) platform.logWakeUps(&wake_log);
        }
        korvane::ProgramApp app(platform, options);
        if (!record) {
            play(app, platform, app);
        } else {
            korvane::Recorder recorder(
                app, platform, script, *options.seed, given.choices,
                given.stage ? korvane::stagecode::encode(*given.stage) : std::string());
            play(app, platform, recorder);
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
