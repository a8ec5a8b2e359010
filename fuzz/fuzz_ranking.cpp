// ranking.cfg, a score and a name: whatever the settings say, the address handed to the
// browser is the ranking script's own address with the score, its check value and the name,
// percent-encoded, and nothing else.
//
// Input: 4 bytes of score (the game's scores are 0 and up), 1 byte of name length, the name,
// then the settings file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/RankingConfig.h"

namespace {

using korvane::RankingConfig;

// Prints which check failed with the whole request, then aborts, so the fuzzer keeps the input as
// a crash.
[[noreturn]] void fault(const char* what, const std::string& request) {
    std::fprintf(stderr, "bad request (%s): %s\n", what, request.c_str());
    std::abort();
}

// The only bytes the name part may carry as they are; any other byte must arrive as a %XX escape.
bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Lowercase a to f give -1, so an escape is accepted only when its hex digits are 0 to 9 or A to
// F.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Digits up to the next '+' as a number; npos-safe.
bool number(const std::string& s, size_t& at, long long& value) {
    // A field must be non-empty and at most 18 digits, which keeps the value below 10^18 and
    // inside a long long. For "1234+56+x" with at 0, value becomes 1234 and at moves to 5, just
    // past the plus sign.
    const size_t plus = s.find('+', at);
    if (plus == std::string::npos || plus == at || plus - at > 18) return false;
    value = 0;
    for (size_t i = at; i < plus; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + (s[i] - '0');
    }
    at = plus + 1;
    return true;
}

void checkAddress(const std::string& a, const std::string& request) {
    std::string lower;
    for (char c : a.substr(0, 8))
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    const size_t host = lower.rfind("https://", 0) == 0  ? 8
                        : lower.rfind("http://", 0) == 0 ? 7
                                                         : 0;
    if (host == 0) fault("not http or https", request);
    // Something must follow the scheme, and it must not start with a slash.
    if (a.size() <= host || a[host] == '/') fault("no host", request);
    for (unsigned char c : a)
        if (c <= 0x20 || c == 0x7F || c == '?' || c == '#')
            fault("a blank, control, ? or # in the address", request);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    // The four bytes are little-endian, and the top bit is cleared so the score is never negative:
    // bytes 01 00 00 80 give 1.
    const int32_t score = static_cast<int32_t>(
        (data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24) &
        0x7FFFFFFF);
    // The length byte is cut to the bytes that remain; whatever follows the name is the settings
    // text.
    const size_t nameLength = data[4] < size - 5 ? data[4] : size - 5;
    const std::string name(reinterpret_cast<const char*>(data) + 5, nameLength);
    const std::string text(reinterpret_cast<const char*>(data) + 5 + nameLength,
                           size - 5 - nameLength);

    const RankingConfig config = RankingConfig::parse(text);
    // With both the offset and the score at most 2147483647, their sum fits the 18-digit score
    // field.
    if (config.offset < 1 || config.offset > 2147483647) std::abort();
    // Each residue is at most its modulus minus one, so this bound keeps every check value at or
    // below 32767.
    if (config.modulus1 < 1 || config.modulus2 < 1 ||
        static_cast<long long>(config.modulus1 - 1) * (config.modulus2 - 1) > 32767)
        std::abort();
    if (config.address.empty()) return 0;  // nothing is sent

    const std::string request = korvane::rankingRequest(config, score, name);
    if (request.rfind(config.address + "?", 0) != 0) fault("not the address and '?'", request);
    checkAddress(config.address, request);
    // Parsing starts just past the '?'.
    size_t at = config.address.size() + 1;
    long long field = 0, check = 0;
    if (!number(request, at, field) || field != score + config.offset)
        fault("score field", request);
    if (!number(request, at, check) ||
        check != static_cast<long long>(score % config.modulus1) * (score % config.modulus2) ||
        check > 32767)
        fault("check value", request);
    std::string decoded;
    // Everything after the second plus sign is the name, so a '+' inside the name must come
    // encoded.
    for (size_t i = at; i < request.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(request[i]);
        if (unreserved(c)) {
            decoded += static_cast<char>(c);
            continue;
        }
        if (c != '%' || i + 2 >= request.size() || hexValue(request[i + 1]) < 0 ||
            hexValue(request[i + 2]) < 0)
            fault("a byte that is neither unreserved nor %XX", request);
        decoded += static_cast<char>(hexValue(request[i + 1]) * 16 + hexValue(request[i + 2]));
        i += 2;
    }
    // Decoded, the name must equal the given bytes exactly, empty names included.
    if (decoded != name) fault("the name does not decode to itself", request);
    return 0;
}
