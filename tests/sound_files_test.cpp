// Checks the six sound cues in oto/ as the mixer will load them: a plain
// RIFF/WAVE PCM file, mono 16-bit at a rate the mixer accepts, short enough,
// with headroom below full scale and silent ends (no click on start or stop);
// and, as a set, balanced in loudness and free of a shrill top.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <ostream>
#include <sstream>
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

std::string cuePath(const char* file) {
    return std::string(KORVANE_SOURCE_DIR) + "/oto/" + file;
}

// The loudness a player hears when the cue is at its loudest: the RMS of its
// loudest 100 ms, in dB below full scale.
double loudestDecibels(const Wav& wav) {
    const std::size_t window = wav.sampleRate / 10;
    std::vector<double> sq(wav.samples.size() + 1, 0.0);
    for (std::size_t i = 0; i < wav.samples.size(); ++i) {
        const double v = wav.samples[i] / 32768.0;
        sq[i + 1] = sq[i] + v * v;
    }
    double best = 0;
    for (std::size_t i = 0; i + window <= wav.samples.size() || i == 0; ++i) {
        const std::size_t end = std::min(i + window, wav.samples.size());
        best = std::max(best, (sq[end] - sq[i]) / static_cast<double>(window));
        if (end == wav.samples.size()) break;
    }
    return 10.0 * std::log10(std::max(best, 1e-12));
}

void fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2.0 * M_PI / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1;
            for (std::size_t k = 0; k < len / 2; ++k, wk *= w) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// The cue's power spectrum, averaged over Hann windows of 2048 samples that
// overlap by half; bin b is at b * rate / 2048 Hz.
std::vector<double> powerSpectrum(const Wav& wav) {
    constexpr std::size_t kN = 2048;
    std::vector<double> power(kN / 2, 0.0);
    std::vector<std::int16_t> s = wav.samples;
    s.resize(std::max(s.size(), kN), 0);
    for (std::size_t at = 0; at + kN <= s.size(); at += kN / 2) {
        std::vector<std::complex<double>> frame(kN);
        for (std::size_t i = 0; i < kN; ++i)
            frame[i] = s[at + i] * (0.5 - 0.5 * std::cos(2.0 * M_PI * i / kN));
        fft(frame);
        for (std::size_t b = 0; b < kN / 2; ++b)
            power[b] += std::norm(frame[b]);
    }
    return power;
}

struct CueFigures {
    double loudness;  // dBFS, loudest 100 ms
    double topPeak;   // strongest bin above 8 kHz, dB under the strongest bin
    double aboveSix;  // share of the power above 6 kHz, dB
};

CueFigures measure(const Wav& wav) {
    CueFigures f{};
    f.loudness = loudestDecibels(wav);
    const std::vector<double> p = powerSpectrum(wav);
    const double binHz = wav.sampleRate / 2048.0;
    double all = 0, top = 0, total = 0, high = 0;
    for (std::size_t b = 1; b < p.size(); ++b) {
        all = std::max(all, p[b]);
        total += p[b];
        if (b * binHz > 8000) top = std::max(top, p[b]);
        if (b * binHz > 6000) high += p[b];
    }
    f.topPeak = 10.0 * std::log10(all / std::max(top, 1e-30));
    f.aboveSix = 10.0 * std::log10(std::max(high, 1e-30) / total);
    return f;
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
    ASSERT_TRUE(readWav(cuePath(cue.file), wav));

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

// The cues as a set: none drowns another. The burst is heard over the thunder it
// rides on, the most frequent cue is not the loudest, and none has a shrill top.
TEST(SoundFiles, AreBalancedAndWithoutAShrillTop) {
    const char* files[] = {"Raimei.wav", "Break.wav", "Toru.wav",
                           "Oku.wav",    "Title.wav", "Load.wav"};
    std::ostringstream table;
    table << "cue          loudest 100 ms   top peak under max   power above 6 kHz\n";
    double lo = 1e9, hi = -1e9, raimei = 0, brk = 0, load = 0;
    for (const char* file : files) {
        Wav wav;
        ASSERT_TRUE(readWav(cuePath(file), wav));
        const CueFigures f = measure(wav);
        table << file << "\t" << f.loudness << " dBFS\t" << f.topPeak << " dB\t" << f.aboveSix
              << " dB\n";
        lo = std::min(lo, f.loudness);
        hi = std::max(hi, f.loudness);
        if (std::string(file) == "Raimei.wav") raimei = f.loudness;
        if (std::string(file) == "Break.wav") brk = f.loudness;
        if (std::string(file) == "Load.wav") load = f.loudness;
        // Nothing above 8 kHz comes within 30 dB of the cue's strongest component.
        EXPECT_GE(f.topPeak, 30) << file;
    }
    std::cout << table.str();
    EXPECT_LE(hi - lo, 6) << table.str();
    EXPECT_GE(brk, raimei - 3) << table.str();
    // Load plays sixteen times at the start of every endless game: it sits in the
    // softer half of the set and keeps its power low.
    EXPECT_LE(load, (lo + hi) / 2) << table.str();
    Wav wav;
    ASSERT_TRUE(readWav(cuePath("Load.wav"), wav));
    EXPECT_LE(measure(wav).aboveSix, -20) << table.str();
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
