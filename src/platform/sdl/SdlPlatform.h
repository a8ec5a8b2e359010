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

#include "platform/Input.h"
#include "platform/Platform.h"

namespace korvane {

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
    void present(int id, const forms::Picture& image) override;
    void textInput(bool on) override;

    void openCue(const std::string& alias, const std::string& path) override;
    void playCue(const std::string& alias) override;
    void stopCue(const std::string& alias) override;
    void closeCue(const std::string& alias) override;

    void openUrl(const std::string& url) override;

    // Sleeps until the next event or the next timer, whichever comes first, then hands the
    // program that event and every other pending one. Before each, the clock moves on and the
    // timers due by then fire, as the script driver's `wait` fires them.
    void pumpEvents(Input& input);

    bool audioOpen() const { return audio_open_; }

  private:
    struct SdlDeleter {
        void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
        void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
        void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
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
        // Members go in reverse: texture, then renderer, then window.
        Handle<SDL_Window> window;
        Handle<SDL_Renderer> renderer;
        Handle<SDL_Texture> texture;
        int texture_w = 0, texture_h = 0;
        forms::Picture shown;  // the last image presented, drawn again on exposure
        bool has_image = false;
        bool visible = false;
        int left = 0, top = 0;     // where the app placed the outer window
        FrameExtents placed_with;  // the frame the position was worked out with
    };

    Window* find(int id);
    Window* findBySdlId(Uint32 window_id, int* id_out = nullptr);
    FrameExtents bordersOf(SDL_Window* w);
    void place(Window& w);
    void draw(Window& w);
    int64_t liveClock() const;
    bool waitEvent(const Input& input, SDL_Event& ev);
    void advanceClock(Input& input);
    void handle(Input& input, const SDL_Event& ev);
    void handleWindowEvent(Input& input, const SDL_WindowEvent& ev);
    void handleKey(Input& input, const SDL_KeyboardEvent& ev);
    void handleText(Input& input, const char* text);
    bool isVisibleWindow(Input& input, Uint32 window_id);
    void reapChildren();
    bool openAudio();
    void closeAudio();

    VideoSubsystem video_;
    // The game's clock: it starts at 0, stands still while the program handles an event, and
    // falls behind SDL's clock by the time timers were late (clock = SDL ticks - behind).
    int64_t clock_ = 0;
    int64_t behind_ = 0;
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
