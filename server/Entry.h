// One ranking entry as the game sends it: "SCORE+CHECK+NAME" after the "?" of the address.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/RankingConfig.h"

namespace korvane::ranking {

constexpr int kMaxNameChars = 20;

struct Entry {
    int32_t score = 0;
    std::string name;  // valid UTF-8, at most 20 characters; empty for an anonymous entry
};

struct EntryResult {
    bool ok = false;
    Entry entry;
    std::string error;  // for the player, when !ok; never repeats the name
};

// Checks a raw query against the shared offset and moduli. The score field is the score plus
// the offset, the check field (score mod modulus1) * (score mod modulus2); the name is
// everything after the second plus sign, percent-encoded or raw.
EntryResult parseEntry(std::string_view query, const RankingConfig& config);

// %XX becomes its byte; a '%' that does not start two hex digits stays as it is (a raw name
// may hold one). '+' stays a plus sign: the request is not form-encoded.
std::string percentDecode(std::string_view text);

// The next code point of valid UTF-8 (shortest form, no surrogates, at most U+10FFFF) at
// text[i], moving i past it; false (and i past the bad bytes) if there is none.
bool nextCodePoint(std::string_view text, size_t& i, uint32_t& cp);
// A code point that shows nothing or changes how the text around it shows: a control, format,
// private-use or unassigned one, a noncharacter, a default-ignorable one, a line or paragraph
// separator (by ICU's character database).
bool hiddenCodePoint(uint32_t cp);

// The number of characters of valid UTF-8 (shortest forms, no surrogates, at most U+10FFFF),
// or -1 if the bytes are not valid UTF-8 or hold a control character (C0, DEL, C1).
int countNameChars(std::string_view text);

// Why a decoded name cannot be stored, for the player, or empty if it can: it must be valid
// UTF-8 of at most 20 characters, judged by ICU's character database: no control, format,
// private-use, unassigned, noncharacter or default-ignorable code point, no line or paragraph
// separator; and unless empty (an anonymous entry) something visible, not only marks, spaces
// or blanks.
std::string nameProblem(std::string_view name);

}  // namespace korvane::ranking
