#include "Entry.h"

#include <charconv>

namespace korvane::ranking {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A field of decimal digits only, as the game writes it; no sign, no blanks.
bool parseField(std::string_view s, int64_t& out) {
    if (s.empty() || s.size() > 18) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

int countNameChars(std::string_view text) {
    int chars = 0;
    for (size_t i = 0; i < text.size(); ++chars) {
        const auto b = static_cast<unsigned char>(text[i]);
        uint32_t cp = 0;
        size_t len = 0;
        if (b < 0x80) {
            cp = b;
            len = 1;
        } else if (b >= 0xC2 && b <= 0xDF) {
            cp = b & 0x1F;
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            cp = b & 0x0F;
            len = 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            cp = b & 0x07;
            len = 4;
        } else {
            return -1;
        }
        if (i + len > text.size()) return -1;
        for (size_t k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) return -1;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return -1;
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return -1;
        i += len;
    }
    return chars;
}

EntryResult parseEntry(std::string_view query, const RankingConfig& config) {
    EntryResult r;
    const size_t plus1 = query.find('+');
    const size_t plus2 = plus1 == std::string_view::npos ? plus1 : query.find('+', plus1 + 1);
    if (plus2 == std::string_view::npos) {
        r.error = "The request needs three parts joined by plus signs: score, check and name.";
        return r;
    }
    int64_t field = 0, check = 0;
    if (!parseField(query.substr(0, plus1), field) ||
        !parseField(query.substr(plus1 + 1, plus2 - plus1 - 1), check)) {
        r.error = "The score and the check value must be whole numbers.";
        return r;
    }
    const int64_t score = field - config.offset;
    if (score < 0 || score > INT32_MAX) {
        r.error = "The score is out of range.";
        return r;
    }
    if (check != (score % config.modulus1) * (score % config.modulus2)) {
        r.error = "The check value does not match the score.";
        return r;
    }
    std::string name = percentDecode(query.substr(plus2 + 1));
    const int chars = countNameChars(name);
    if (chars < 0) {
        r.error = "The name must be UTF-8 text without control characters.";
        return r;
    }
    if (chars > kMaxNameChars) {
        r.error = "The name may have at most 20 characters.";
        return r;
    }
    r.ok = true;
    r.entry.score = static_cast<int32_t>(score);
    r.entry.name = std::move(name);
    return r;
}

}  // namespace korvane::ranking
