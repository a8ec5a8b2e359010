// The ranking settings, read from ranking.cfg in the program folder; the game never writes it.
#pragma once

#include <cstdint>
#include <string>

namespace korvane {

struct RankingConfig {
    std::string address;       // the ranking script; empty: nothing is ever sent
    int64_t offset = 1000000;  // added to the score
    int32_t modulus1 = 131;    // the check value is (Score mod modulus1) * (Score mod modulus2)
    int32_t modulus2 = 251;

    // Lines "key = value"; '#' starts a comment. A malformed or unknown line is ignored.
    static RankingConfig parse(const std::string& text);
    static RankingConfig load(const std::string& path);
};

// The address the browser is asked to open: address?score+check+name, the name percent-encoded.
std::string rankingRequest(const RankingConfig& config, int32_t score, const std::string& name);
// RFC 3986: every byte outside A-Z a-z 0-9 - . _ ~ becomes %XX.
std::string percentEncode(const std::string& text);

}  // namespace korvane
