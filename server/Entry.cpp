#include "Entry.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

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

bool nextCodePoint(std::string_view text, size_t& i, uint32_t& cp) {
    const auto length = static_cast<int32_t>(text.size());
    auto at = static_cast<int32_t>(i);
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), at, length, c);
    i = static_cast<size_t>(at);
    cp = static_cast<uint32_t>(c);
    return c >= 0;
}

namespace {

// What a name may not hold: a control, format, private-use or unassigned code point, a
// noncharacter, a default-ignorable one (zero-width characters, variation selectors, fillers),
// a line or paragraph separator. Each of them shows nothing, or changes how the text around it
// shows.
bool hidden(UChar32 cp) {
    switch (u_charType(cp)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_SURROGATE:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
            return true;
        default:
            return u_hasBinaryProperty(cp, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
                   u_hasBinaryProperty(cp, UCHAR_NONCHARACTER_CODE_POINT);
    }
}

// A code point that leaves a mark of its own: not a combining mark (it only changes the one
// before it), not a space, and not the blank braille pattern (a symbol drawn as nothing).
bool visible(UChar32 cp) {
    const int8_t type = u_charType(cp);
    if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK)
        return false;
    return !u_hasBinaryProperty(cp, UCHAR_WHITE_SPACE) && cp != 0x2800;
}

}  // namespace

bool hiddenCodePoint(uint32_t cp) {
    return hidden(static_cast<UChar32>(cp));
}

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
    bool shows = false;
    uint32_t cp = 0;
    for (size_t i = 0; i < name.size();) {
        nextCodePoint(name, i, cp);
        if (hiddenCodePoint(cp))
            return "The name must not hold invisible or formatting characters (direction "
                   "marks, zero-width characters, variation selectors, separators, private or "
                   "unassigned characters).";
        shows = shows || visible(static_cast<UChar32>(cp));
    }
    if (!name.empty() && !shows)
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
    // A raw '#' starts the address's fragment, which a browser never sends: the game encodes
    // its own. A NUL is never part of a name.
    const std::string_view raw = query.substr(plus2 + 1);
    if (raw.find('#') != std::string_view::npos || raw.find('\0') != std::string_view::npos) {
        r.error = "The name must not hold a raw '#' or NUL.";
        return r;
    }
    std::string name = percentDecode(raw);
    r.error = nameProblem(name);
    if (!r.error.empty()) return r;
    r.ok = true;
    r.entry.score = static_cast<int32_t>(score);
    r.entry.name = std::move(name);
    return r;
}

}  // namespace korvane::ranking
