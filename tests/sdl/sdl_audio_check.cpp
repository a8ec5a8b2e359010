// The SDL edge's sound, recorded through SDL's disk audio driver: no sound card and no
// display needed. A restarted cue fades out its running instance instead of cutting it,
// only one instance is heard beyond the fade, and the device is closed while nothing plays.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/SdlPlatform.h"
#include "scratch_dir.h"

#ifndef KORVANE_SOURCE_DIR
#error "KORVANE_SOURCE_DIR must name the repository root"
#endif

namespace {

using korvane::SdlPlatform;
using namespace std::chrono_literals;

std::vector<uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The samples of a mono 16-bit WAV file, as the cue generator writes them.
std::vector<int> wavSamples(const std::string& path) {
    const std::vector<uint8_t> b = readBytes(path);
    std::vector<int> out;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | b[at + 7] << 24;
        if (std::string(b.begin() + at, b.begin() + at + 4) == "data")
            for (size_t i = at + 8; i + 1 < at + 8 + size && i + 1 < b.size(); i += 2)
                out.push_back(static_cast<int16_t>(b[i] | b[i + 1] << 8));
        at += 8 + size + (size & 1);
    }
    return out;
}

// The disk driver writes the device's own format: 16-bit, interleaved channels.
std::vector<int> firstChannel(const std::filesystem::path& path, int channels) {
    const std::vector<uint8_t> b = readBytes(path);
    std::vector<int> out;
    for (size_t i = 0; i + 1 < b.size(); i += 2 * channels)
        out.push_back(static_cast<int16_t>(b[i] | b[i + 1] << 8));
    return out;
}

// SDL converts the mono cue to the device's channels through floating point, which may
// round a sample by one either way.
constexpr int kRounding = 1;
bool same(int recorded, int cue) {
    return std::abs(recorded - cue) <= kRounding;
}

class SdlAudio : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", recording().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
    std::string recording() const { return (dir_.root() / "recording.raw").string(); }
    static std::string cue(const char* name) {
        return std::string(KORVANE_SOURCE_DIR) + "/oto/" + name + ".wav";
    }

    korvane::testsupport::ScratchDir dir_;
};

// Title restarted 150 ms into its run, as the title's flicker does.
TEST_F(SdlAudio, ARestartFadesTheRunningInstanceAndOnlyOneIsHeardBeyondTheFade) {
    int rate = 0, channels = 0;
    {
        SdlPlatform platform;
        platform.openCue("Title", cue("Title"));
        ASSERT_TRUE(platform.audioOpen()) << SDL_GetError();
        Uint16 format = 0;
        Mix_QuerySpec(&rate, &format, &channels);
        ASSERT_EQ(format, AUDIO_S16SYS);
        platform.playCue("Title");
        std::this_thread::sleep_for(150ms);
        platform.playCue("Title");
        std::this_thread::sleep_for(700ms);
    }
    const std::vector<int> wav = wavSamples(cue("Title"));
    const std::vector<int> rec = firstChannel(recording(), channels);
    ASSERT_EQ(rate, 44100) << "the cue is recorded unconverted only at its own rate";
    ASSERT_GT(rec.size(), static_cast<size_t>(rate / 2));
    const int fade = std::max(1, rate * SdlPlatform::kFadeMs / 1000);

    // The first instance: where the recording first sounds, less the cue's own silent lead.
    const size_t lead =
        std::find_if(wav.begin(), wav.end(), [](int v) { return v != 0; }) - wav.begin();
    const size_t heard =
        std::find_if(rec.begin(), rec.end(), [](int v) { return v != 0; }) - rec.begin();
    ASSERT_GE(heard, lead);
    const size_t first = heard - lead;
    // It plays alone, sample for sample, until the restart.
    size_t restart = first;
    while (restart < rec.size() && restart - first < wav.size() &&
           same(rec[restart], wav[restart - first]))
        ++restart;
    const double ranMs = 1000.0 * static_cast<double>(restart - first) / rate;
    EXPECT_GT(ranMs, 100);
    EXPECT_LT(ranMs, 500);

    // The new instance starts with the fade (its own first samples are near silence, so the
    // recording may part from the old instance a sample or two after it), or one buffer
    // later at the latest; beyond the fade the recording is that instance alone.
    size_t second = 0;
    for (size_t s = restart - lead - 2; s <= restart + SdlPlatform::kMixFrames && second == 0;
         ++s) {
        bool alone = true;
        for (size_t n = s + fade; n < rec.size() && n - s < wav.size() && alone; ++n)
            alone = same(rec[n], wav[n - s]);
        if (alone) second = s;
    }
    ASSERT_NE(second, 0u) << "two instances sound together beyond the fade";
    EXPECT_LE(second, restart + SdlPlatform::kMixFrames);

    // What the old instance leaves in the recording only ever fades: never louder than the
    // instance itself, and no step larger than its own plus its level over the fade's length.
    // The recording itself steps no further than the two instances and the fade allow.
    int largestStep = 0, allowed = 0;
    bool faded = false;
    auto fresh = [&](size_t n) { return n >= second ? wav[n - second] : 0; };
    auto residual = [&](size_t n) { return rec[n] - fresh(n); };
    for (size_t n = std::min(restart, second); n < second + fade + 2; ++n) {
        const int old = wav[n - first], before = wav[n - 1 - first];
        const int bound = std::abs(old - before) + std::abs(old) / fade + 2 * kRounding;
        EXPECT_LE(std::abs(residual(n)), std::abs(old) + kRounding) << "at " << n;
        EXPECT_LE(std::abs(residual(n) - residual(n - 1)), bound) << "a click at sample " << n;
        faded = faded || std::abs(residual(n)) > kRounding;
        const int step = std::abs(rec[n] - rec[n - 1]);
        const int stepAllowed = bound + std::abs(fresh(n) - fresh(n - 1));
        EXPECT_LE(step, stepAllowed) << "at " << n;
        largestStep = std::max(largestStep, step);
        allowed = std::max(allowed, stepAllowed);
    }
    EXPECT_TRUE(faded) << "the running instance was cut, not faded";
    std::cout << "restart after " << ranMs << " ms; new instance "
              << 1000.0 * (static_cast<double>(second) - static_cast<double>(restart)) / rate
              << " ms after it; largest step at the restart " << largestStep << " (the fade allows "
              << allowed << ")\n";
}

// The device closes once nothing has played for a while, SDL's audio with it, so a still
// game has no audio thread (neither the mixer's nor a device watcher), and the next cue
// opens it again at once.
TEST_F(SdlAudio, TheDeviceIsOpenOnlyWhileCuesPlay) {
    // SDL's audio thread names itself once it runs.
    auto audioThreads = [] {
        int n = 0;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            std::getline(comm, name);
            if (name.rfind("SDLAudio", 0) == 0) ++n;
        }
        return n;
    };
    SdlPlatform platform;
    platform.openCue("Toru", cue("Toru"));
    ASSERT_TRUE(platform.audioOpen()) << SDL_GetError();
    EXPECT_TRUE(platform.audioDeviceOpen());
    for (int i = 0; i < 50 && audioThreads() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(audioThreads(), 1);
    std::this_thread::sleep_for(SdlPlatform::kIdleClose + 400ms);
    EXPECT_FALSE(platform.audioDeviceOpen());
    EXPECT_EQ(audioThreads(), 0);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "SDL's audio still runs with the device shut";

    const auto before = std::chrono::steady_clock::now();
    platform.playCue("Toru");
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_TRUE(platform.audioDeviceOpen());
    EXPECT_LT(took, 30ms);
    std::cout << "reopening the device for a cue took "
              << std::chrono::duration<double, std::milli>(took).count() << " ms\n";
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(platform.audioDeviceOpen()) << "closed while the cue still sounded";
    std::this_thread::sleep_for(SdlPlatform::kIdleClose + 200ms);
    EXPECT_FALSE(platform.audioDeviceOpen());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

// A cue whose file is missing stays silent, and the device it opened still closes.
TEST_F(SdlAudio, TheDeviceClosesWhenNoCueLoaded) {
    SdlPlatform platform;
    platform.openCue("Gone", (dir_.root() / "missing.wav").string());
    ASSERT_TRUE(platform.audioOpen()) << SDL_GetError();
    platform.playCue("Gone");
    std::this_thread::sleep_for(SdlPlatform::kIdleClose + 400ms);
    EXPECT_FALSE(platform.audioDeviceOpen());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

// With no device to open, the game goes on silent and leaves nothing of SDL's audio running.
TEST_F(SdlAudio, NoDeviceLeavesNoAudioRunning) {
    setenv("SDL_DISKAUDIOFILE", dir_.root().c_str(), 1);  // a folder: the device cannot open
    SdlPlatform platform;
    platform.openCue("Toru", cue("Toru"));
    EXPECT_FALSE(platform.audioOpen());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    platform.playCue("Toru");
    platform.stopCue("Toru");
    platform.closeCue("Toru");
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

}  // namespace
