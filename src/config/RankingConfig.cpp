#include "config/RankingConfig.h"

#include <cctype>
#include <charconv>
#include <iostream>
#include <sstream>

#include "core/SafeFile.h"

namespace korvane {

namespace {

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

template <class T>
bool parseNumber(const std::string& s, T& out, T lo, T hi) {
    T v{};
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

// An address goes to the browser as one argument: only http(s) with a host (the scheme in
// any case), nothing that could be taken for an option, no blanks, control characters or
// query of its own.
bool plausibleAddress(const std::string& s) {
    std::string scheme;
    for (size_t i = 0; i < s.size() && i < 8; ++i)
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
    size_t host = 0;
    if (scheme.rfind("http://", 0) == 0)
        host = 7;
    else if (scheme.rfind("https://", 0) == 0)
        host = 8;
    else
        return false;
    if (host >= s.size() || s[host] == '/') return false;
    for (unsigned char c : s)
        if (c <= 0x20 || c == 0x7F || c == '?' || c == '#') return false;
    return true;
}

}  // namespace

RankingConfig RankingConfig::parse(const std::string& text) {
    RankingConfig c;
    // An editor may have put a UTF-8 byte order mark before the first key.
    std::istringstream in(text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text);
    std::string line;
    while (std::getline(in, line)) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        if (key == "address") {
            if (value.empty() || plausibleAddress(value)) c.address = value;
        } else if (key == "offset") {
            parseNumber<int64_t>(value, c.offset, 1, 2147483647);
        } else if (key == "modulus1") {
            parseNumber<int32_t>(value, c.modulus1, 1, 32768);
        } else if (key == "modulus2") {
            parseNumber<int32_t>(value, c.modulus2, 1, 32768);
        }
    }
    // Both moduli less one, multiplied, must fit a 16-bit check value; otherwise keep the defaults.
    if (static_cast<int64_t>(c.modulus1 - 1) * (c.modulus2 - 1) > 32767) {
        RankingConfig d;
        c.modulus1 = d.modulus1;
        c.modulus2 = d.modulus2;
    }
    return c;
}

RankingConfig RankingConfig::load(const std::string& path) {
    // A settings file is a few lines: anything that is not a regular file of at most 64 KB is
    // taken as absent (nothing is sent), with a word for whoever looks at the terminal.
    const core::FileRead file = core::readFile(path, core::kSettingsLimit);
    if (!file.ok) {
        if (file.exists) std::cerr << "korvane: " << path << ": " << file.error << ", ignored\n";
        return {};
    }
    return parse(std::string(file.bytes.begin(), file.bytes.end()));
}

std::string percentEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string rankingRequest(const RankingConfig& config, int32_t score, const std::string& name) {
    const int64_t field = static_cast<int64_t>(score) + config.offset;
    const int64_t check = static_cast<int64_t>(score % config.modulus1) * (score % config.modulus2);
    return config.address + "?" + std::to_string(field) + "+" + std::to_string(check) + "+" +
           percentEncode(name);
}

}  // namespace korvane
