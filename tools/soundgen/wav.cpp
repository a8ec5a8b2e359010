/*
 * Builds a 16-bit mono PCM WAV image in memory and writes it to disk by way of a temporary file.
 * The helpers put16, put32 and putTag append little-endian integers and four-character tags to a
 * byte vector. encodeWav uses them to lay down the 44-byte header and then the samples. writeWav
 * writes that vector to the target name plus ".tmp", then renames it over the target, and removes
 * the temporary if the write or the rename fails.
 */
#include "wav.hpp"

#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace soundgen {

namespace {

// Low byte first, because RIFF fields are little-endian: 0x1234 goes out as 0x34 then 0x12.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
    }
}

// The parameter is the string literal with its terminator, five chars, but only the four tag
// characters are written.
void putTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(tag[i]));
    }
}

}  // namespace

std::vector<std::uint8_t> encodeWav(const std::vector<std::int16_t>& samples,
                                    std::uint32_t sampleRate) {
    constexpr std::uint16_t kChannels = 1;
    constexpr std::uint16_t kBits = 16;
    constexpr std::uint16_t kBlockAlign = kChannels * kBits / 8;
    // With one channel of 16 bits the block is 2 bytes, so 1000 samples give 2000 data bytes; the
    // header size fields are 32-bit.
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * kBlockAlign);

    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // The RIFF size counts everything after this field: "WAVE" (4), the fmt chunk (8 + 16) and the
    // data chunk header (8) make 36, then the samples.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, kChannels);
    put32(out, sampleRate);
    // Byte rate is sampleRate times the block size, e.g. 44100 Hz gives 88200.
    put32(out, sampleRate * kBlockAlign);
    put16(out, kBlockAlign);
    put16(out, kBits);
    putTag(out, "data");
    put32(out, dataBytes);
    for (std::int16_t s : samples) {
        // The unsigned cast keeps the two's-complement bits, so -1 is written as FF FF.
        put16(out, static_cast<std::uint16_t>(s));
    }
    return out;
}

void writeWav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples,
              std::uint32_t sampleRate) {
    const std::vector<std::uint8_t> bytes = encodeWav(samples, sampleRate);
    std::filesystem::path tmp = path;
    // The temporary sits beside the target with ".tmp" appended: "a.wav" becomes "a.wav.tmp".
    tmp += ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) {
            throw std::runtime_error("cannot open " + tmp.string() + " for writing");
        }
        f.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
        // close() flushes, so checking the stream after it also catches errors that only surface
        // when the buffer is written.
        f.close();
        if (!f) {
            std::error_code ignored;
            std::filesystem::remove(tmp, ignored);
            throw std::runtime_error("failed writing " + tmp.string());
        }
    }
    std::error_code ec;
    // The error_code overload lets the temporary be removed before throwing; rename replaces an
    // existing target.
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(tmp, ignored);
        throw std::runtime_error("cannot move " + tmp.string() + " to " + path.string() + ": " +
                                 ec.message());
    }
}

}  // namespace soundgen
