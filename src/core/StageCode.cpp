/*
 * Turns a stage file into a stage code and back. encode uses the compact form when compactFits
 * holds and the plain form otherwise. It writes the bits most significant first through BitWriter
 * and packs them six to a character of kAlphabet behind the version character, and withChecksum
 * then appends three checksum characters. decode trims the code and tests length, alphabet,
 * version and checksum in that order, then reads the bits back with BitReader in the order they
 * were written. It accepts only if encoding the result gives back the very code, so each stage has
 * exactly one code.
 */
#include "core/StageCode.h"

#include <cstdint>
#include <vector>

namespace korvane::stagecode {

using namespace board;

namespace {

// Sixty-four characters, where a character's position is the six-bit digit it stands for; version
// 1 is therefore written as the second character.
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// Three characters of six bits carry the 18-bit checksum.
constexpr size_t kChecksumChars = 3;

// Gives -1 for a character outside kAlphabet; decode rejects such characters before reading
// anything, so BitReader and the checksum parse only ever see 0..63.
int digitOf(char c) {
    const size_t at = kAlphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// FNV-1a over the characters, folded to 18 bits.
uint32_t checksum(std::string_view chars) {
    uint32_t h = 2166136261u;
    for (const char c : chars) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    // The top 14 bits are xored onto the low ones before masking, so every bit of the 32-bit hash
    // reaches the 18 kept; 0x3FFFF is 18 ones, three characters' worth.
    return (h ^ (h >> 18)) & 0x3FFFFu;
}

class BitWriter {
  public:
    // Appends the low `bits` of `value`, most significant first; any higher bits of `value` are
    // dropped.
    void put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i)
            bits_.push_back(static_cast<uint8_t>((value >> i) & 1u));
    }
    // The bits, zero-padded, as characters.
    std::string text() const {
        std::string out;
        for (size_t i = 0; i < bits_.size(); i += 6) {
            // Six bits make one digit, the first bit highest; a last group shorter than six is
            // filled with zero bits, so 8 bits give two characters, the second holding two bits
            // and four zeros.
            int digit = 0;
            for (size_t j = i; j < i + 6; ++j)
                digit = digit * 2 + (j < bits_.size() ? bits_[j] : 0);
            out += kAlphabet[static_cast<size_t>(digit)];
        }
        return out;
    }

  private:
    std::vector<uint8_t> bits_;
};

class BitReader {
  public:
    // Expands each character to its six bits, highest first, undoing BitWriter::text; padding
    // comes back as bits too, and decode's round trip judges them.
    explicit BitReader(std::string_view chars) {
        for (const char c : chars) {
            const int digit = digitOf(c);
            for (int i = 5; i >= 0; --i)
                bits_.push_back(static_cast<uint8_t>((digit >> i) & 1));
        }
    }
    // False once the bits run out.
    bool get(int bits, uint32_t& value) {
        if (bits_.size() - next_ < static_cast<size_t>(bits)) return false;
        value = 0;
        for (int i = 0; i < bits; ++i)
            value = value * 2 + bits_[next_++];
        return true;
    }

  private:
    std::vector<uint8_t> bits_;
    size_t next_ = 0;
};

// The bulb's place on its side, if the stage's bulb stands where its side puts it.
int bulbIndex(const StageFile& s) {
    const int side = s.values[StageFile::kBulbSide], col = s.values[StageFile::kBulbCol],
              row = s.values[StageFile::kBulbRow];
    // The index along the side is the column on the top and bottom and the row on the left and
    // right; off the board, away from its side's edge or with an unknown side it is -1. For
    // example, kLeft at column 0, row 5 gives 5, but at column 3 it gives -1.
    if (col < 0 || col > 8 || row < 0 || row > 8) return -1;
    switch (side) {
        case kTop:
            return row == 0 ? col : -1;
        case kBottom:
            return row == 8 ? col : -1;
        case kLeft:
            return col == 0 ? row : -1;
        case kRight:
            return col == 8 ? row : -1;
        default:
            return -1;
    }
}

// The compact form holds cell values 0..kBlueOrb, a bulb that bulbIndex can place, and strikes
// 0..7, the most that three bits carry; anything else goes in the plain form.
bool compactFits(const StageFile& s) {
    for (size_t i = 0; i < 81; ++i)
        if (s.values[i] < 0 || s.values[i] > kBlueOrb) return false;
    const int strikes = s.values[StageFile::kStrikes];
    return bulbIndex(s) >= 0 && strikes >= 0 && strikes <= 7;
}

void writeCompact(const StageFile& s, BitWriter& w) {
    // Form bit 0, then 2 bits of side, 4 of index (0..8), 3 of strikes and one occupancy bit per
    // cell: 91 bits before the first tile.
    w.put(0, 1);
    w.put(static_cast<uint32_t>(s.values[StageFile::kBulbSide]), 2);
    w.put(static_cast<uint32_t>(bulbIndex(s)), 4);
    w.put(static_cast<uint32_t>(s.values[StageFile::kStrikes]), 3);
    for (size_t i = 0; i < 81; ++i)
        w.put(s.values[i] != 0 ? 1 : 0, 1);
    // Kinds follow in cell order, for occupied cells only: a colour block as its offset from kRed
    // in two bits, any other kind as the marker 3 followed by its offset from kElbowTopLeft in
    // three bits.
    for (size_t i = 0; i < 81; ++i) {
        const int kind = s.values[i];
        if (kind == 0) continue;
        if (isColour(kind)) {
            w.put(static_cast<uint32_t>(kind - kRed), 2);
        } else {
            w.put(3, 2);
            w.put(static_cast<uint32_t>(kind - kElbowTopLeft), 3);
        }
    }
}

// Reads the compact form after decode has taken its form bit. An index above 8 fails, and column
// and row are rebuilt from side and index, e.g. kRight with index 4 gives column 8, row 4.
bool readCompact(BitReader& r, StageFile& s) {
    uint32_t side = 0, index = 0, strikes = 0;
    if (!r.get(2, side) || !r.get(4, index) || !r.get(3, strikes) || index > 8) return false;
    s.values[StageFile::kBulbSide] = static_cast<int16_t>(side);
    s.values[StageFile::kStrikes] = static_cast<int16_t>(strikes);
    const bool across = side == kTop || side == kBottom;
    s.values[StageFile::kBulbCol] =
        static_cast<int16_t>(across ? index : (side == kRight ? 8u : 0u));
    s.values[StageFile::kBulbRow] =
        static_cast<int16_t>(across ? (side == kBottom ? 8u : 0u) : index);
    bool occupied[81];
    for (bool& o : occupied) {
        uint32_t bit = 0;
        if (!r.get(1, bit)) return false;
        o = bit != 0;
    }
    for (size_t i = 0; i < 81; ++i) {
        if (!occupied[i]) continue;
        uint32_t head = 0, rest = 0;
        if (!r.get(2, head)) return false;
        if (head < 3) {
            s.values[i] = static_cast<int16_t>(kRed + static_cast<int>(head));
        } else {
            // After the marker 3, an offset past kBlueOrb's is refused.
            if (!r.get(3, rest) || rest > static_cast<uint32_t>(kBlueOrb - kElbowTopLeft))
                return false;
            s.values[i] = static_cast<int16_t>(kElbowTopLeft + static_cast<int>(rest));
        }
    }
    return true;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A character for a message: itself if printable, else its byte value.
std::string shown(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Printable ASCII other than space is quoted; anything else, such as a blank inside the code
    // or a byte past 0x7E, is named by two hex digits, e.g. a tab shows as byte 0x09.
    if (u >= 0x21 && u < 0x7F) return std::string("'") + c + "'";
    static constexpr char kHex[] = "0123456789ABCDEF";
    return std::string("byte 0x") + kHex[u >> 4] + kHex[u & 15];
}

}  // namespace

std::string encode(const StageFile& stage) {
    BitWriter w;
    if (compactFits(stage)) {
        writeCompact(stage, w);
    } else {
        // Plain form: bit 1, then every value as its 16-bit two's-complement pattern, so negative
        // values survive; decode casts back through uint16_t.
        w.put(1, 1);
        for (const int16_t v : stage.values)
            w.put(static_cast<uint16_t>(v), 16);
    }
    // The version character leads and is covered by the checksum as well.
    return withChecksum(std::string(1, kAlphabet[kVersion]) + w.text());
}

std::string withChecksum(std::string_view body) {
    std::string code(body);
    const uint32_t sum = checksum(body);
    // Most significant six bits first, the order in which decode rebuilds `written`.
    for (int i = static_cast<int>(kChecksumChars) - 1; i >= 0; --i)
        code += kAlphabet[(sum >> (6 * i)) & 63u];
    return code;
}

bool decode(std::string_view code, StageFile& out, std::string& error) {
    // Blanks are trimmed from both ends only; a blank inside the code fails the alphabet check
    // below.
    while (!code.empty() && isBlank(code.front()))
        code.remove_prefix(1);
    while (!code.empty() && isBlank(code.back()))
        code.remove_suffix(1);
    auto refuse = [&error](std::string why) {
        error = std::move(why);
        return false;
    };
    if (code.empty()) return refuse("the stage code is empty");
    if (code.size() > kMaxLength)
        return refuse("the stage code is " + std::to_string(code.size()) +
                      " characters long: a stage code has at most " + std::to_string(kMaxLength));
    // Every character is checked before the version is read, so digitOf never gives -1 from here
    // on.
    for (size_t i = 0; i < code.size(); ++i)
        if (digitOf(code[i]) < 0)
            return refuse("the stage code has " + shown(code[i]) + " at character " +
                          std::to_string(i + 1) +
                          ": a stage code is only letters, digits, '-' and '_'");
    if (const int version = digitOf(code[0]); version != kVersion)
        return refuse("the stage code is of version " + std::to_string(version) +
                      ": this game reads version " + std::to_string(kVersion));
    // Six characters at the least: the version, two stage characters and the checksum.
    if (code.size() < 1 + 2 + kChecksumChars) return refuse("the stage code is too short");
    const std::string_view body = code.substr(0, code.size() - kChecksumChars);
    uint32_t written = 0;
    // The last three characters are turned back into 18 bits, first character highest, as
    // withChecksum wrote them.
    for (const char c : code.substr(body.size()))
        written = written * 64 + static_cast<uint32_t>(digitOf(c));
    if (written != checksum(body))
        return refuse("the stage code does not add up: a character is wrong, missing or extra");

    StageFile s;
    BitReader r(body.substr(1));
    uint32_t form = 0;
    bool read = r.get(1, form);
    if (read && form == 0) {
        read = readCompact(r, s);
    } else if (read) {
        for (int16_t& v : s.values) {
            uint32_t value = 0;
            // A plain form cut short stops here with read false.
            if (!(read = r.get(16, value))) break;
            v = static_cast<int16_t>(static_cast<uint16_t>(value));
        }
    }
    // A stage has one code: anything else (bits left over, the plain form of a stage that fits
    // the compact one) was not made here.
    if (!read || encode(s) != code) return refuse("the stage code does not hold a stage");
    // `out` is written only once every test has passed; on failure it is left as it was.
    out = s;
    return true;
}

}  // namespace korvane::stagecode
