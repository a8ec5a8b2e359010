// Checks the six sound cues in oto/ as the mixer will load them: a plain
// RIFF/WAVE PCM file, mono 16-bit at a rate the mixer accepts, short enough,
// with headroom below full scale and silent ends (no click on start or stop).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#ifndef KORVANE_SOURCE_DIR
#error "KORVANE_SOURCE_DIR must name the repository root"
#endif

namespace {

struct Wav {
    std::uint16_t format = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t byteRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::vector<std::int16_t> samples;
};

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

bool tagAt(const std::vector<std::uint8_t>& b, std::size_t at, const char* tag) {
    return std::equal(tag, tag + 4, b.begin() + static_cast<std::ptrdiff_t>(at));
}

// Reads a WAV file, walking its chunks rather than assuming a 44-byte header.
// On a malformed file, records a failure and returns false.
bool readWav(const std::string& path, Wav& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        ADD_FAILURE() << "cannot open " << path;
        return false;
    }
    const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(f),
                                      std::istreambuf_iterator<char>()};
    if (b.size() < 12 || !tagAt(b, 0, "RIFF") || !tagAt(b, 8, "WAVE")) {
        ADD_FAILURE() << path << ": not a RIFF/WAVE file";
        return false;
    }
    if (le32(b, 4) != b.size() - 8) {
        ADD_FAILURE() << path << ": RIFF size " << le32(b, 4) << " does not match file size "
                      << b.size();
        return false;
    }
    bool haveFmt = false;
    bool haveData = false;
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::uint32_t size = le32(b, at + 4);
        const std::size_t body = at + 8;
        if (size > b.size() - body) {
            ADD_FAILURE() << path << ": chunk at byte " << at << " runs past the end of the file";
            return false;
        }
        if (tagAt(b, at, "fmt ")) {
            if (size < 16) {
                ADD_FAILURE() << path << ": fmt chunk too short";
                return false;
            }
            out.format = le16(b, body);
            out.channels = le16(b, body + 2);
            out.sampleRate = le32(b, body + 4);
            out.byteRate = le32(b, body + 8);
            out.blockAlign = le16(b, body + 12);
            out.bitsPerSample = le16(b, body + 14);
            haveFmt = true;
        } else if (tagAt(b, at, "data")) {
            if (!haveFmt) {
                ADD_FAILURE() << path << ": data chunk before fmt chunk";
                return false;
            }
            if (size % 2 != 0) {
                ADD_FAILURE() << path << ": odd data size " << size << " for 16-bit samples";
                return false;
            }
            out.samples.resize(size / 2);
            for (std::size_t i = 0; i < out.samples.size(); ++i) {
                out.samples[i] = static_cast<std::int16_t>(le16(b, body + 2 * i));
            }
            haveData = true;
        }
        at = body + size + (size & 1U);  // chunks are padded to an even length
    }
    if (!haveFmt || !haveData) {
        ADD_FAILURE() << path << ": missing " << (haveFmt ? "data" : "fmt ") << " chunk";
        return false;
    }
    return true;
}

struct Cue {
    const char* file;
    double maxSeconds;
};

void PrintTo(const Cue& cue, std::ostream* os) {
    *os << cue.file;
}

class SoundFile : public ::testing::TestWithParam<Cue> {};

TEST_P(SoundFile, IsShortCleanMonoPcm) {
    const Cue& cue = GetParam();
    Wav wav;
    ASSERT_TRUE(readWav(std::string(KORVANE_SOURCE_DIR) + "/oto/" + cue.file, wav));

    EXPECT_EQ(wav.format, 1) << "not integer PCM";
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.bitsPerSample, 16);
    EXPECT_TRUE(wav.sampleRate == 22050 || wav.sampleRate == 44100) << wav.sampleRate;
    EXPECT_EQ(wav.blockAlign, 2);
    EXPECT_EQ(wav.byteRate, wav.sampleRate * 2);
    ASSERT_FALSE(wav.samples.empty());

    const double seconds = static_cast<double>(wav.samples.size()) / wav.sampleRate;
    EXPECT_LT(seconds, cue.maxSeconds);
    EXPECT_GT(seconds, 0.03) << "too short to be heard as a sound";

    int peak = 0;
    for (std::int16_t s : wav.samples) {
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    // Headroom: nothing clipped at the rails, and at least about 0.5 dB spare.
    EXPECT_LE(peak, 31100) << "peak too close to full scale";
    EXPECT_GE(peak, 8192) << "cue is almost silent";

    // Ends fade to (near) silence so starting or cutting the sound cannot click.
    constexpr int kQuiet = 64;
    EXPECT_LE(std::abs(static_cast<int>(wav.samples.front())), kQuiet);
    EXPECT_LE(std::abs(static_cast<int>(wav.samples.back())), kQuiet);
}

INSTANTIATE_TEST_SUITE_P(Cues, SoundFile,
                         ::testing::Values(Cue{"Raimei.wav", 2.5}, Cue{"Title.wav", 2.5},
                                           Cue{"Break.wav", 0.6}, Cue{"Toru.wav", 0.6},
                                           Cue{"Oku.wav", 0.6}, Cue{"Load.wav", 0.6}),
                         [](const ::testing::TestParamInfo<Cue>& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
