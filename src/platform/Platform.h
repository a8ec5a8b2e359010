// The edge between the game and the machine: clock, screen, windows, sound cues, browser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/StageFile.h"
#include "core/StageFolder.h"
#include "forms/Picture.h"
#include "platform/UtcClock.h"

namespace korvane {

// Size of a window's frame around its client area, in pixels.
struct FrameExtents {
    int left = 0, top = 0, right = 0, bottom = 0;
};

class Platform {
  public:
    virtual ~Platform() = default;

    // Milliseconds on a clock that only moves forward.
    virtual int64_t now() = 0;
    virtual int screenWidth() = 0;
    virtual int screenHeight() = 0;
    virtual FrameExtents frameExtents() = 0;
    // How many screen pixels across and down one client pixel is shown as. Client areas,
    // images and pointer positions stay in client pixels; window positions, the screen and the
    // frame are in screen pixels, so a window's outer size is its client size times this plus
    // the frame.
    virtual int clientScale() { return 1; }

    // One window per form, addressed by a small id. Left/Top are the outer window's position.
    virtual void createWindow(int id, const std::string& caption, const forms::Picture& icon) = 0;
    virtual void destroyWindow(int id) = 0;
    virtual void showWindow(int id, bool visible) = 0;
    virtual void moveWindow(int id, int left, int top) = 0;
    // The composed client area and the parts of it that changed since the last call (the
    // first call names all of it). Called only when something changed; the platform need
    // upload no more than those rectangles.
    virtual void present(int id, const forms::Picture& image,
                         const std::vector<forms::Rect>& changed) = 0;
    // Text input (for input methods) is on while a text box has the focus.
    virtual void textInput(bool on) = 0;

    // Sound cues: one instance each; play always starts from the beginning and cuts off a
    // running instance. Failures leave the cue silent.
    virtual void openCue(const std::string& alias, const std::string& path) = 0;
    virtual void playCue(const std::string& alias) = 0;
    virtual void stopCue(const std::string& alias) = 0;
    virtual void closeCue(const std::string& alias) = 0;

    // Hands an address to the desktop's browser; never through a shell, never waiting.
    virtual void openUrl(const std::string& url) = 0;

    // Today's date in UTC, YYYY-MM-DD, for what goes by the calendar (the stage of the day):
    // the machine's wall clock, apart from the game's own clock above.
    virtual std::string utcDate() { return platform::today(); }

    // What the game remembers between runs, as the short text it last kept; empty when
    // nothing is kept or it cannot be read. An edge that keeps nothing leaves both alone.
    virtual std::string readKept() { return {}; }
    // Keeps `text` for the next run, whole or not at all; a failure is silent.
    virtual void writeKept(const std::string& text) { (void)text; }

    // The player's own stages, made in the editor. On the desktop they are files in the
    // player's stage folder (core/StageFolder.h); an edge with no folder of its own (the
    // browser) keeps them where it can, under names it makes the same way.
    // Where they are kept, in the words the editor's messages use; empty: nowhere.
    virtual std::string stagePlace() { return defaultStageFolder(); }
    // Keeps `stage` under a new name, never over a kept one: that name (a path on the
    // desktop), or empty with the reason in `error`.
    virtual std::string saveStage(const StageFile& stage, std::string* error) {
        return korvane::saveStage(defaultStageFolder(), stage, error);
    }
    // The names of the kept stages, the newest first.
    virtual std::vector<std::string> savedStages() { return listStages(defaultStageFolder()); }
    // Reads the kept stage `name` back: exactly one stage's bytes, or false with the reason.
    virtual bool openSavedStage(const std::string& name, StageFile& out, std::string* error) {
        return openStage(name, out, error);
    }

    // What plays the stage of `code` elsewhere, for Share: on the desktop the command line.
    virtual std::string stageLink(const std::string& code) { return "korvane --stage " + code; }
    // Puts `text` on the clipboard; where the edge has none or it is refused, nothing happens.
    virtual void copyText(const std::string& text) { (void)text; }
};

}  // namespace korvane
