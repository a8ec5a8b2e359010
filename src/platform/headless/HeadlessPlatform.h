// A platform without a display or sound: a virtual clock, a fixed screen and logs.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/keep/KeepFile.h"

namespace korvane {

class HeadlessPlatform : public Platform {
  public:
    struct Window {
        std::string caption;
        bool visible = false;
        int left = 0, top = 0;
        forms::Picture image;  // the client area as presented
    };

    int64_t now() override { return clock_; }
    void advance(int64_t ms) { clock_ += ms; }
    void setNow(int64_t t) { clock_ = t; }
    int screenWidth() override { return 1024; }
    int screenHeight() override { return 768; }
    // A 3 pixel border and a 22 pixel caption bar: a 646 by 505 window.
    FrameExtents frameExtents() override { return {3, 22, 3, 3}; }

    void createWindow(int id, const std::string& caption, const forms::Picture& icon) override;
    void destroyWindow(int id) override;
    void showWindow(int id, bool visible) override;
    void moveWindow(int id, int left, int top) override;
    void present(int id, const forms::Picture& image,
                 const std::vector<forms::Rect>& changed) override;
    void textInput(bool on) override { text_input_ = on; }

    void openCue(const std::string& alias, const std::string& path) override;
    void playCue(const std::string& alias) override;
    void stopCue(const std::string& alias) override;
    void closeCue(const std::string& alias) override;
    void openUrl(const std::string& url) override { urls_.push_back(url); }
    // The machine's date, or the one a test set (the driver's `date`).
    std::string utcDate() override { return date_.empty() ? Platform::utcDate() : date_; }
    void setUtcDate(std::string date) { date_ = std::move(date); }

    // Nothing is kept between runs unless a file is named for it.
    void keepIn(std::string path) { keep_path_ = std::move(path); }
    std::string readKept() override { return readKeepFile(keep_path_); }
    void writeKept(const std::string& text) override { writeKeepFile(keep_path_, text); }

    // The clipboard is the text last put on it (empty until then).
    void copyText(const std::string& text) override { clipboard_ = text; }
    const std::string& clipboard() const { return clipboard_; }

    const std::map<int, Window>& windows() const { return windows_; }
    int presents() const { return presents_; }
    // Every rectangle handed over by present, in order; tests clear it to count afresh.
    std::vector<forms::Rect>& presentedRects() { return rects_; }
    bool textInputOn() const { return text_input_; }
    // Names of the cues played, and every cue command in order ("open Raimei /x/oto/Raimei.wav").
    std::vector<std::string> takeCues();
    const std::vector<std::string>& cueCommands() const { return commands_; }
    std::vector<std::string> takeUrls();

  private:
    std::string keep_path_;
    int64_t clock_ = 0;
    std::map<int, Window> windows_;
    int presents_ = 0;
    std::vector<forms::Rect> rects_;
    bool text_input_ = false;
    std::vector<std::string> played_;
    std::vector<std::string> commands_;
    std::vector<std::string> urls_;
    std::string date_;
    std::string clipboard_;
};

}  // namespace korvane
