// The game's windows on SDL2's video, and the events that come to them: one window per form,
// scaled by whole numbers, fullscreen on F11 or Alt+Enter, and the player's input handed to
// the program.
#pragma once

#include <SDL2/SDL.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Input.h"
#include "platform/Platform.h"
#include "platform/Scale.h"
#include "platform/sdl/SdlClock.h"

namespace korvane {

// SDL itself could not start; the game cannot run without a display.
struct SdlError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SdlWindows {
  public:
    // Starts SDL's video; throws SdlError when there is no display.
    SdlWindows();
    SdlWindows(const SdlWindows&) = delete;
    SdlWindows& operator=(const SdlWindows&) = delete;

    int screenWidth();
    int screenHeight();
    FrameExtents frameExtents();
    // The largest whole number at which a window, frame included, fits within 95% of the
    // display's usable area (KORVANE_SCALE=N forces N). Decided again when the frame is learnt.
    int clientScale() const { return scale_; }

    void createWindow(int id, const std::string& caption, const forms::Picture& icon);
    void destroyWindow(int id);
    void showWindow(int id, bool visible);
    void moveWindow(int id, int left, int top);
    void present(int id, const forms::Picture& image, const std::vector<forms::Rect>& changed);
    void textInput(bool on);
    // Puts `text` on the desktop's clipboard.
    void copyText(const std::string& text);

    // Sleeps until the next event or the next timer, whichever comes first, then hands the
    // program that event and every other pending one. Before each, the clock moves on and the
    // timers due by then fire.
    void pumpEvents(Input& input, SdlClock& clock);

  private:
    struct SdlDeleter {
        void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
        void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
    };
    template <class T>
    using Handle = std::unique_ptr<T, SdlDeleter>;

    // Keeps SDL's video up for as long as the windows live.
    struct VideoSubsystem {
        VideoSubsystem();
        ~VideoSubsystem();
        VideoSubsystem(const VideoSubsystem&) = delete;
        VideoSubsystem& operator=(const VideoSubsystem&) = delete;
    };

    struct Window {
        Handle<SDL_Window> window;
        forms::Picture shown;  // the last image presented, drawn again on exposure
        // The window surface the pixels last went to: a new one (the window was resized or
        // the surface lost) starts empty and takes the whole picture.
        SDL_Surface* surface = nullptr;
        bool has_image = false;
        bool visible = false;
        bool fullscreen = false;
        int factor = 1;            // the scale its windowed size was set for
        scale::View view;          // how the image was last put on the window's surface
        int left = 0, top = 0;     // where the app placed the outer window
        FrameExtents placed_with;  // the frame the position was worked out with
    };

    // ---- SdlWindows.cpp ----
    Window* find(int id);
    Window* findBySdlId(Uint32 window_id, int* id_out = nullptr);
    FrameExtents bordersOf(SDL_Window* w);
    void place(Window& w);
    // Sizes the window for the image at the current scale (not in fullscreen).
    void fitSize(Window& w);
    // Takes a shown window's frame; true when it is news.
    bool learnFrame(const FrameExtents& f);
    void decideScale();
    // How the window shows its image now: at its scale, or centred at the largest whole scale
    // that fits the screen in fullscreen.
    scale::View viewOf(const Window& w, const SDL_Surface& surface) const;
    // F11 and Alt+Enter: fullscreen on or off, for the visible window and every one shown later.
    void toggleFullscreen(Input& input);
    void applyFullscreen(Window& w);
    // Puts the changed rectangles of the shown picture on the screen (all of it when none
    // are named).
    void draw(Window& w, const std::vector<forms::Rect>& changed = {});

    // ---- SdlEvents.cpp ----
    bool waitEvent(const Input& input, const SdlClock& clock, SDL_Event& ev);
    void handle(Input& input, const SDL_Event& ev);
    void handleButton(Input& input, const SDL_MouseButtonEvent& ev);
    void handleWindowEvent(Input& input, const SDL_WindowEvent& ev);
    void handleKey(Input& input, const SDL_KeyboardEvent& ev);
    void handleText(Input& input, const char* text);
    // The input method shows its candidates under the text box that has the focus.
    void placeCandidates(Input& input);
    bool isVisibleWindow(Input& input, Uint32 window_id);
    // A window pixel of a pointer event as a client pixel of its image.
    scale::Point toClient(Uint32 window_id, int x, int y);

    VideoSubsystem video_;
    std::map<int, Window> windows_;
    FrameExtents known_frame_;  // the last frame a shown window reported
    int forced_scale_ = 0;      // KORVANE_SCALE, or 0
    int scale_ = 1;
    bool fullscreen_ = false;    // the player's choice, kept from window to window
    std::vector<uint32_t> row_;  // one scaled row, reused while drawing
    bool text_input_ = false;
};

}  // namespace korvane
