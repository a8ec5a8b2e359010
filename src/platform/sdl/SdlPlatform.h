// The real machine: the edge put together from its parts, the windows and their events
// (SDL2's video), the clock, the sound cues (SDL2_mixer) and the browser (xdg-open).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/Input.h"
#include "platform/Platform.h"
#include "platform/keep/KeepFile.h"
#include "platform/sdl/SdlBrowser.h"
#include "platform/sdl/SdlClock.h"
#include "platform/sdl/SdlSound.h"
#include "platform/sdl/SdlWindows.h"

namespace korvane {

class SdlPlatform : public Platform {
  public:
    // Starts SDL's video; throws SdlError when there is no display. Sound starts with the
    // first cue and is optional; the sound device is open only while cues play.
    SdlPlatform() = default;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    int64_t now() override { return clock_.now(); }
    int screenWidth() override { return windows_.screenWidth(); }
    int screenHeight() override { return windows_.screenHeight(); }
    FrameExtents frameExtents() override { return windows_.frameExtents(); }
    int clientScale() override { return windows_.clientScale(); }

    void createWindow(int id, const std::string& caption, const forms::Picture& icon) override {
        windows_.createWindow(id, caption, icon);
    }
    void destroyWindow(int id) override { windows_.destroyWindow(id); }
    void showWindow(int id, bool visible) override { windows_.showWindow(id, visible); }
    void moveWindow(int id, int left, int top) override { windows_.moveWindow(id, left, top); }
    void present(int id, const forms::Picture& image,
                 const std::vector<forms::Rect>& changed) override {
        windows_.present(id, image, changed);
    }
    void textInput(bool on) override { windows_.textInput(on); }

    void openCue(const std::string& alias, const std::string& path) override {
        sound_.openCue(alias, path);
    }
    void playCue(const std::string& alias) override { sound_.playCue(alias); }
    void stopCue(const std::string& alias) override { sound_.stopCue(alias); }
    void closeCue(const std::string& alias) override { sound_.closeCue(alias); }

    void openUrl(const std::string& url) override { browser_.open(url); }
    void copyText(const std::string& text) override { windows_.copyText(text); }

    // The game's memory between runs lives in the file at `path` (none: empty, the default).
    void keepIn(std::string path) { keep_path_ = std::move(path); }
    std::string readKept() override { return readKeepFile(keep_path_); }
    void writeKept(const std::string& text) override { writeKeepFile(keep_path_, text); }

    // Sleeps until the next event or the next timer, whichever comes first, then hands the
    // program that event and every other pending one. Before each, the clock moves on and the
    // timers due by then fire, as the script driver's `wait` fires them.
    void pumpEvents(Input& input) {
        browser_.reap();
        windows_.pumpEvents(input, clock_);
    }

    bool audioOpen() const { return sound_.audioOpen(); }
    bool audioDeviceOpen() { return sound_.audioDeviceOpen(); }
    static constexpr int kMixFrames = SdlSound::kMixFrames;
    static constexpr int kFadeMs = SdlSound::kFadeMs;
    static constexpr std::chrono::milliseconds kIdleClose = SdlSound::kIdleClose;

    // Each wake-up that runs timers writes the game's clock on a line of `log` (none: null):
    // how a still screen is checked to sleep.
    void logWakeUps(std::ostream* log) { clock_.logWakeUps(log); }

  private:
    // In this order: SDL's video comes up first and goes last, the sound goes first.
    SdlWindows windows_;
    SdlClock clock_;
    SdlBrowser browser_;
    std::string keep_path_;
    SdlSound sound_;
};

}  // namespace korvane
