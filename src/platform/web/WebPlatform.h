// The browser's edge: one canvas for the visible window, timers from setTimeout, the pointer
// and keys from the page, cues through Web Audio, addresses in a new tab. The page's side lives
// in korvane.js (an Emscripten JavaScript library).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Input.h"
#include "platform/Platform.h"

namespace korvane {

class WebPlatform final : public Platform {
  public:
    WebPlatform();
    ~WebPlatform() override;
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

    // From now on the page's events and the timers go to `input`.
    void attach(Input& input);

    int64_t now() override { return now_; }
    int screenWidth() override { return kWidth; }
    int screenHeight() override { return kHeight; }
    FrameExtents frameExtents() override { return {}; }

    void createWindow(int id, const std::string& caption, const forms::Picture& icon) override;
    void destroyWindow(int id) override;
    void showWindow(int id, bool visible) override;
    void moveWindow(int, int, int) override {}
    void present(int id, const forms::Picture& image,
                 const std::vector<forms::Rect>& changed) override;
    void textInput(bool on) override;

    void openCue(const std::string& alias, const std::string& path) override;
    void playCue(const std::string& alias) override;
    void stopCue(const std::string& alias) override;
    void closeCue(const std::string& alias) override;

    void openUrl(const std::string& url) override;
    // In the page's localStorage (WebKeep.cpp).
    std::string readKept() override;
    void writeKept(const std::string& text) override;
    // The editor's stages in the page's localStorage, Share's link to this page and the
    // clipboard (WebStages.cpp).
    std::string stagePlace() override;
    std::string saveStage(const StageFile& stage, std::string* error) override;
    std::vector<std::string> savedStages() override;
    bool openSavedStage(const std::string& name, StageFile& out, std::string* error) override;
    std::string stageLink(const std::string& code) override;
    void copyText(const std::string& text) override;

    // ---- from the page (korvane.js), each one event ----
    void pointer(int kind, int x, int y, int button);
    // Returns whether the key was the game's (the page then does nothing else with it).
    bool key(const std::string& name, bool alt, bool ctrl, bool meta, bool composing);
    void text(const std::string& committed);
    void compose(const std::string& composing);
    // The second data package (the sounds) is in the file system now.
    void soundsArrived();
    // The package of the game's sheets and glyphs is in the file system now: the input held
    // until then is handed on, in order.
    void sheetsArrived();
    // One of the page's own controls, as one event on the game's clock.
    void control(const std::function<void()>& act);

    // What the page's controls need to know of the program, as bits; the page hears of every
    // change at the end of the event that made it.
    void setPageState(std::function<int()> state) { page_state_ = std::move(state); }

  private:
    static constexpr int kWidth = 640, kHeight = 480;
    struct Window {
        std::vector<uint8_t> rgba;  // the client area as the canvas takes it
        int width = 0, height = 0;
        bool visible = false;
    };
    // The clock for one event: it stands still while the event is handled.
    void beginEvent();
    // Milliseconds from the page's now to `at` on the game's clock, none if it has passed.
    double msUntil(int64_t at) const;
    // Sets the one browser timeout to the next deadline.
    void schedule();
    static void onTimeout(void* self);
    // A sleeping audio context takes tens of milliseconds to run again: the page wakes it this
    // long before a tick whose timer played a cue last time, so that the cue finds it awake.
    static constexpr int64_t kAudioLead = 100;  // ms
    void readyAudio();
    static void onReady(void* self);
    void showOnCanvas(int id, const std::vector<forms::Rect>& rects);
    void openCueNow(const std::string& alias, const std::string& path);
    void placeTextInput();
    // Before the sheets are here the title is all the program can show: the player's input
    // waits for them. Returns whether `event` was held.
    bool held(std::function<void()> event);

    Input* input_ = nullptr;
    int64_t now_ = 0;
    double origin_ = 0;
    long timeout_ = 0;
    int64_t timeout_at_ = Input::kNever;
    long ready_timeout_ = 0;
    int64_t ready_for_ = Input::kNever;  // the tick the audio is readied for
    std::map<int, Window> windows_;
    int shown_ = Input::kNoWindow;
    bool text_input_ = false;
    bool sounds_here_ = false;
    std::map<std::string, std::string> cues_waiting_;  // opened before the sounds came
    bool sheets_here_ = false;
    std::vector<std::function<void()>> held_;  // input that came before the sheets
    std::function<int()> page_state_;
    int page_state_told_ = -1;
};

}  // namespace korvane
