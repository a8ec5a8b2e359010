// The real machine: SDL2 windows, SDL2_mixer cues, xdg-open for addresses.
#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Input.h"
#include "platform/Platform.h"
#include "platform/Scale.h"

namespace korvane {

// SDL itself could not start; the game cannot run without a display.
struct SdlError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SdlPlatform : public Platform {
  public:
    // Starts SDL's video; throws SdlError when there is no display. Sound starts with the
    // first cue and is optional; the sound device is open only while cues play.
    SdlPlatform();
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    int64_t now() override;
    int screenWidth() override;
    int screenHeight() override;
    FrameExtents frameExtents() override;
    // The largest whole number at which a window, frame included, fits within 95% of the
    // display's usable area (KORVANE_SCALE=N forces N). Decided again when the frame is learnt.
    int clientScale() override { return scale_; }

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

    // Sleeps until the next event or the next timer, whichever comes first, then hands the
    // program that event and every other pending one. Before each, the clock moves on and the
    // timers due by then fire, as the script driver's `wait` fires them.
    void pumpEvents(Input& input);

    bool audioOpen() const { return audio_open_; }
    // Whether the sound device is open right now: it closes, and SDL's audio with it, once
    // nothing has played for kIdleClose, so a still game has no audio thread waking up.
    bool audioDeviceOpen();

    // Frames per mixer buffer, the delay between a cue's start and its first sound: 1024
    // frames is 23 ms at 44.1 kHz. 512 underran under PulseAudio on a busy two-core machine.
    static constexpr int kMixFrames = 1024;
    // How long a restarted cue's running instance takes to fade out.
    static constexpr int kFadeMs = 4;
    static constexpr std::chrono::milliseconds kIdleClose{1500};

    // Each wake-up that runs timers writes the game's clock on a line of `log` (none: null):
    // how a still screen is checked to sleep.
    void logWakeUps(std::ostream* log) { wake_log_ = log; }

  private:
    struct SdlDeleter {
        void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
        void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
    };
    template <class T>
    using Handle = std::unique_ptr<T, SdlDeleter>;

    // SDL2_mixer's functions, from the library loaded when the first cue is opened: what it
    // brings in (synthesisers, sound servers, sound file readers) would only hold up the
    // first picture.
    struct Mixer;
    struct MixerDeleter {
        void operator()(Mixer* m) const;
    };
    struct ChunkDeleter {
        ChunkDeleter() noexcept : mixer(nullptr) {}
        explicit ChunkDeleter(const Mixer* m) noexcept : mixer(m) {}
        const Mixer* mixer;
        void operator()(Mix_Chunk* c) const;
    };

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
        bool fullscreen = false;
        int factor = 1;            // the scale its windowed size was set for
        scale::View view;          // how the image was last put on the window's surface
        int left = 0, top = 0;     // where the app placed the outer window
        FrameExtents placed_with;  // the frame the position was worked out with
    };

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
    int64_t liveClock() const;
    bool waitEvent(const Input& input, SDL_Event& ev);
    void advanceClock(Input& input);
    void handle(Input& input, const SDL_Event& ev);
    void handleWindowEvent(Input& input, const SDL_WindowEvent& ev);
    void handleKey(Input& input, const SDL_KeyboardEvent& ev);
    void handleText(Input& input, const char* text);
    bool isVisibleWindow(Input& input, Uint32 window_id);
    // A window pixel of a pointer event as a client pixel of its image.
    scale::Point toClient(Uint32 window_id, int x, int y);
    void reapChildren();
    bool loadMixer();
    bool openAudio();
    void closeAudio();
    bool openDevice();
    void closeDevice();
    void closeWhenIdle(const Mix_Chunk* played);
    void idleLoop();
    static void fadeEffect(int channel, void* stream, int len, void* fade);

    VideoSubsystem video_;
    // The game's clock: it starts at 0, stands still while the program handles an event, and
    // falls behind SDL's clock by the time timers were late (clock = SDL ticks - behind).
    int64_t clock_ = 0;
    int64_t behind_ = 0;
    std::ostream* wake_log_ = nullptr;
    std::map<int, Window> windows_;
    FrameExtents known_frame_;  // the last frame a shown window reported
    int forced_scale_ = 0;      // KORVANE_SCALE, or 0
    int scale_ = 1;
    bool fullscreen_ = false;    // the player's choice, kept from window to window
    std::vector<uint32_t> row_;  // one scaled row, reused while drawing
    bool text_input_ = false;

    // Sound. audio_open_ says sound works at all (the first device opened); the device
    // itself is opened again on demand after the idle closer shut it, and SDL's audio
    // subsystem lives exactly as long as the device is open: its device watcher wakes ten
    // times a second. Every mixer call is made under mixerMutex(), which the idle closer's
    // thread takes too.
    std::unique_ptr<Mixer, MixerDeleter> mixer_;
    bool audio_tried_ = false;
    bool audio_open_ = false;
    bool device_open_ = false;
    int device_rate_ = 0;
    Uint16 device_format_ = 0;
    int device_channels_ = 0;
    // The fade of one channel, read by the mixer thread: the frame reached in the fade,
    // or -1 while the channel plays at full level.
    struct Fade {
        std::atomic<int> frame{-1};
        int length = 1;    // frames
        int channels = 2;  // interleaved samples per frame
    };
    // Each cue owns two neighbouring channels: a restart fades out the instance on the
    // live one and starts afresh on the other.
    struct Cue {
        int channel = -1;  // the first of the two
        int live = 0;      // 0 or 1: which of the two holds the latest start
        Fade fade[2];
        std::unique_ptr<Mix_Chunk, ChunkDeleter> chunk;
    };
    std::map<std::string, Cue> cues_;
    int channels_used_ = 0;

    std::condition_variable_any idle_wake_;
    std::optional<std::chrono::steady_clock::time_point> idle_deadline_;
    bool idle_quit_ = false;
    std::thread idle_closer_;

    std::vector<pid_t> children_;
};

}  // namespace korvane
