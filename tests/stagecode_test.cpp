// Stage codes: every stage comes back byte for byte from its code, and a bad code is refused
// with one line that says what is wrong with it.
#include "core/StageCode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/Generate.h"

#ifndef KORVANE_SOURCE_DIR
#error "KORVANE_SOURCE_DIR must name the repository root"
#endif

namespace {

using namespace korvane;
namespace fs = std::filesystem;

// Encodes the stage, decodes the code and compares the two as raw bytes, so any field the codec
// drops shows up here. The code must also fit kMaxLength and use only the 64 characters letters,
// digits, '-' and '_'. The ASSERT returns from this helper only: on a failed decode the byte check
// is skipped, but the calling test goes on.
void expectRoundTrip(const StageFile& stage, const std::string& what) {
    const std::string code = stagecode::encode(stage);
    StageFile back;
    std::string error;
    ASSERT_TRUE(stagecode::decode(code, back, error)) << what << ": " << code << ": " << error;
    EXPECT_EQ(back.toBytes(), stage.toBytes()) << what << ": " << code;
    EXPECT_LE(code.size(), stagecode::kMaxLength) << what;
    EXPECT_EQ(code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                     "0123456789-_"),
              std::string::npos)
        << code;
}

TEST(StageCode, EveryShippedStageComesBackShort) {
    int stages = 0;
    size_t longest = 0;
    // Counts stage files by number from 0.stg and stops at the first number with no file, so a
    // file after a gap in the numbering is never checked.
    for (; fs::exists(fs::path(KORVANE_SOURCE_DIR) / "stage" / (std::to_string(stages) + ".stg"));
         ++stages) {
        const std::string path =
            (fs::path(KORVANE_SOURCE_DIR) / "stage" / (std::to_string(stages) + ".stg")).string();
        const StageFile s = StageFile::read(path);
        expectRoundTrip(s, path);
        longest = std::max(longest, stagecode::encode(s).size());
    }
    EXPECT_GE(stages, 60);
    EXPECT_LE(longest, 60u);
}

TEST(StageCode, AThousandGeneratedStagesComeBack) {
    std::set<std::string> codes;
    int stages = 0;
    // Seeds start at 1 and the level cycles through 1 to 5 (seed 1 gives level 2, seed 5 gives
    // level 1). A seed whose generation finds no stage is skipped and not counted, so the loop
    // runs until 1000 stages have been found.
    for (uint64_t seed = 1; stages < 1000; ++seed) {
        const int level = static_cast<int>(seed % 5) + 1;
        const generator::Generated g = generator::generate(seed, level, {});
        if (!g.found) continue;
        ++stages;
        expectRoundTrip(g.stage, "seed " + std::to_string(seed));
        codes.insert(stagecode::encode(g.stage));
    }
    // Different stages, different codes.
    EXPECT_GT(codes.size(), 990u);
}

TEST(StageCode, AnyStageFileComesBackInThePlainForm) {
    // The all-zero StageFile is the first round trip checked.
    expectRoundTrip(StageFile{}, "all zero");
    uint64_t x = 12345;
    for (int n = 0; n < 200; ++n) {
        StageFile s;
        for (int16_t& v : s.values) {
            // A 64-bit linear congruential step; each value takes the top 16 bits of the state, so
            // every bit pattern of a value can occur.
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            v = static_cast<int16_t>(x >> 48);
        }
        expectRoundTrip(s, "random bytes " + std::to_string(n));
    }
    // Only a value out of the compact form's reach makes the code long.
    StageFile s;
    // A value of 11 here forces the long plain form (over 200 characters), while 10 stays in the
    // short form (under 30).
    s.values[40] = 11;
    EXPECT_GT(stagecode::encode(s).size(), 200u);
    s.values[40] = 10;
    EXPECT_LT(stagecode::encode(s).size(), 30u);
}

TEST(StageCode, BadCodesAreRefusedWithWhatIsWrong) {
    StageFile stage;
    stage.values[40] = board::kRedOrb;
    stage.values[41] = board::kRed;
    stage.values[StageFile::kStrikes] = 1;
    const std::string good = stagecode::encode(stage);
    std::string typo = good;
    // Swapping between 'A' and 'B' ensures the typo always differs from the good code, whatever
    // character stood there.
    typo[5] = typo[5] == 'A' ? 'B' : 'A';
    std::string swapped = good;
    std::swap(swapped[2], swapped[3]);
    ASSERT_NE(swapped, good);
    // Drops the last three characters of the good code; the cases below rebuild a checksum over
    // this body plus extra bits.
    const std::string body = good.substr(0, good.size() - 3);
    // The messages count characters from 1, so good + "=" reports position good.size() + 1. They
    // count bytes, not letters: the two-byte 'é' is reported by its first byte 0xC3 at character
    // 2. The first character gives the version: 'C' reads as 2 and '_' as 63.
    const struct {
        std::string code, message;
    } cases[] = {
        {"", "the stage code is empty"},
        {"  \n", "the stage code is empty"},
        {std::string(241, 'B'),
         "the stage code is 241 characters long: a stage code has at most 240"},
        {good + "=", "the stage code has '=' at character " + std::to_string(good.size() + 1) +
                         ": a stage code is only letters, digits, '-' and '_'"},
        {"B\xC3\xA9",
         "the stage code has byte 0xC3 at character 2: a stage code is only letters, "
         "digits, '-' and '_'"},
        {"B A",
         "the stage code has byte 0x20 at character 2: a stage code is only letters, "
         "digits, '-' and '_'"},
        {"C" + good.substr(1), "the stage code is of version 2: this game reads version 1"},
        {"_", "the stage code is of version 63: this game reads version 1"},
        {"BAA", "the stage code is too short"},
        {typo, "the stage code does not add up: a character is wrong, missing or extra"},
        {swapped, "the stage code does not add up: a character is wrong, missing or extra"},
        {good.substr(0, good.size() - 1),
         "the stage code does not add up: a character is wrong, "
         "missing or extra"},
        {good + "A", "the stage code does not add up: a character is wrong, missing or extra"},
        // A right checksum over what holds no stage: too few bits, bits left over, a kind that
        // does not exist, a bulb past the side's end, the plain form of a compact stage.
        {stagecode::withChecksum("BAA"), "the stage code does not hold a stage"},
        {stagecode::withChecksum(body + "AAAA"), "the stage code does not hold a stage"},
        {stagecode::withChecksum("BAC" + std::string(13, 'A') + "f"),
         "the stage code does not hold a stage"},
        {stagecode::withChecksum("BE-" + std::string(14, 'A')),
         "the stage code does not hold a stage"},
        {stagecode::withChecksum("B_" + std::string(40, 'A')),
         "the stage code does not hold a stage"},
        {stagecode::withChecksum("Bg" + std::string(226, 'A')),
         "the stage code does not hold a stage"},
    };
    for (const auto& c : cases) {
        StageFile out;
        // The 7 marks out, so the check below can show that a refused code writes nothing into it.
        out.values[0] = 7;
        std::string error;
        EXPECT_FALSE(stagecode::decode(c.code, out, error)) << c.code;
        EXPECT_EQ(error, c.message) << c.code;
        EXPECT_EQ(out.values[0], 7) << "a refused code leaves the stage alone: " << c.code;
    }
    // Blanks round a good code are what a paste brings along.
    StageFile out;
    std::string error;
    // The leading space and trailing newline are trimmed, so this decodes to the same bytes as the
    // bare code.
    EXPECT_TRUE(stagecode::decode(" " + good + "\n", out, error)) << error;
    EXPECT_EQ(out.toBytes(), stage.toBytes());
}

}  // namespace
