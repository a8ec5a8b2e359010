#include "Entry.h"

#include <charconv>
#include <initializer_list>

#include "Util.h"

namespace korvane::ranking {

namespace {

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

namespace {

struct Range {
    uint32_t first, last;
};

bool inRanges(uint32_t cp, std::initializer_list<Range> ranges) {
    for (const Range& r : ranges)
        if (cp >= r.first && cp <= r.last) return true;
    return false;
}

// Unicode's format characters (general category Cf, Unicode 14): direction marks, embeddings,
// overrides and isolates, zero-width spaces and joiners, the byte order mark, tags. They
// change how the text around them shows, or show as nothing.
bool isFormatChar(uint32_t cp) {
    return inRanges(cp,
                    {{0xAD, 0xAD},       {0x600, 0x605},     {0x61C, 0x61C},     {0x6DD, 0x6DD},
                     {0x70F, 0x70F},     {0x890, 0x891},     {0x8E2, 0x8E2},     {0x180E, 0x180E},
                     {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
                     {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
                     {0x13430, 0x13438}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
                     {0xE0020, 0xE007F}});
}

// Characters that leave no mark: the spaces (category Zs), the Hangul fillers and the blank
// braille pattern.
bool isBlank(uint32_t cp) {
    return inRanges(cp, {{0x20, 0x20},
                         {0xA0, 0xA0},
                         {0x115F, 0x1160},
                         {0x1680, 0x1680},
                         {0x2000, 0x200A},
                         {0x202F, 0x202F},
                         {0x205F, 0x205F},
                         {0x2800, 0x2800},
                         {0x3000, 0x3000},
                         {0x3164, 0x3164},
                         {0xFFA0, 0xFFA0}});
}

// The next code point of valid UTF-8 (shortest form, no surrogates, at most U+10FFFF) at
// text[i], or false.
bool nextCodePoint(std::string_view text, size_t& i, uint32_t& cp) {
    const auto b = static_cast<unsigned char>(text[i]);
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
        return false;
    }
    if (i + len > text.size()) return false;
    for (size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    i += len;
    return true;
}

}  // namespace

int countNameChars(std::string_view text) {
    int chars = 0;
    for (size_t i = 0; i < text.size(); ++chars) {
        uint32_t cp = 0;
        if (!nextCodePoint(text, i, cp)) return -1;
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return -1;
    }
    return chars;
}

std::string nameProblem(std::string_view name) {
    const int chars = countNameChars(name);
    if (chars < 0) return "The name must be UTF-8 text without control characters.";
    if (chars > kMaxNameChars) return "The name may have at most 20 characters.";
    bool visible = false;
    uint32_t cp = 0;
    for (size_t i = 0; i < name.size();) {
        nextCodePoint(name, i, cp);
        if (isFormatChar(cp))
            return "The name must not hold formatting characters (direction marks or "
                   "overrides, zero-width spaces or joiners).";
        visible = visible || !isBlank(cp);
    }
    if (!name.empty() && !visible)
        return "The name must have a visible character, or be left empty to enter without "
               "one.";
    return "";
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
    r.error = nameProblem(name);
    if (!r.error.empty()) return r;
    r.ok = true;
    r.entry.score = static_cast<int32_t>(score);
    r.entry.name = std::move(name);
    return r;
}

}  // namespace korvane::ranking
