// The real machine: SDL2 windows, SDL2_mixer cues, xdg-open for addresses.
#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <sys/types.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace korvane {

class App;

// SDL itself could not start; the game cannot run without a display.
struct SdlError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SdlPlatform : public Platform {
  public:
    // Starts SDL's video; throws SdlError when there is no display. Sound starts with the
    // first cue and is optional.
    SdlPlatform();
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    int64_t now() override;
    int screenWidth() override;
    int screenHeight() override;
    FrameExtents frameExtents() override;

    void createWindow(int id, const std::string& caption, const forms::Picture& icon) override;
    void destroyWindow(int id) override;
    void showWindow(int id, bool visible) override;
    void moveWindow(int id, int left, int top) override;
    void present(int id, const forms::Picture& image,
                 const std::vector<forms::Rect>& changed) override;
    void textInput(bool on) override;

    void openCue(const std::string& alias, const std::string& path) override;
    void playCue(const std::string& alias) override;
    void stopCue(const std::string& alias) override;
    void closeCue(const std::string& alias) override;

    void openUrl(const std::string& url) override;

    // Waits up to timeout_ms (negative: until something happens) for an event, then hands
    // that event and every other pending one to the app.
    void pumpEvents(App& app, int timeout_ms);

    bool audioOpen() const { return audio_open_; }

  private:
    struct SdlDeleter {
        void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
        void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
        void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
    };
    template <class T>
    using Handle = std::unique_ptr<T, SdlDeleter>;

    // Keeps SDL's video up for as long as the platform lives.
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
        int left = 0, top = 0;     // where the app placed the outer window
        FrameExtents placed_with;  // the frame the position was worked out with
    };

    Window* find(int id);
    Window* findBySdlId(Uint32 window_id, int* id_out = nullptr);
    FrameExtents bordersOf(SDL_Window* w);
    void place(Window& w);
    // Puts the changed rectangles of the shown picture on the screen (all of it when none
    // are named).
    void draw(Window& w, const std::vector<forms::Rect>& changed = {});
    void handle(App& app, const SDL_Event& ev);
    void handleWindowEvent(App& app, const SDL_WindowEvent& ev);
    void handleKey(App& app, const SDL_KeyboardEvent& ev);
    void handleText(App& app, const char* text);
    bool isVisibleWindow(Uint32 window_id);
    void reapChildren();
    bool openAudio();
    void closeAudio();

    VideoSubsystem video_;
    std::map<int, Window> windows_;
    FrameExtents known_frame_;  // the last frame a shown window reported
    bool text_input_ = false;

    bool audio_tried_ = false;
    bool audio_open_ = false;
    struct Cue {
        int channel = -1;
        Handle<Mix_Chunk> chunk;
    };
    std::map<std::string, Cue> cues_;
    int channels_used_ = 0;

    std::vector<pid_t> children_;
};

}  // namespace korvane
