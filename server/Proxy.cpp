/*
 * Parses the trusted-proxy list into address blocks and works out a client's address from
 * forwarded headers. Every address is held as 16 bytes, with IPv4 in IPv4-mapped form, plus a
 * prefix length in bits. parse turns each list item into such a block, trusts compares an
 * address's leading bits with each block, and client builds the hop chain from X-Forwarded-For, or
 * from Forwarded for= values when no X-Forwarded-For header came, then walks it from the right.
 */
#include "Proxy.h"

#include <arpa/inet.h>
#include <strings.h>

#include <algorithm>
#include <cstring>

namespace korvane::ranking {

namespace {

// Strips spaces and tabs at both ends; a blank or empty string gives "".
std::string trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Every separator makes a part, so "a,,b" gives three parts with an empty middle and "" gives one
// empty part; each part is trimmed.
std::vector<std::string> split(const std::string& s, char by) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t at = s.find(by, start);
        parts.push_back(trim(s.substr(start, at - start)));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// A Forwarded for= value: "192.0.2.1", "\"[2001:db8::1]:4711\"", "_hidden", "unknown".
std::string forwardedNode(std::string v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // "[2001:db8::1]:4711" gives "2001:db8::1"; without a closing bracket, everything after '[' is
    // kept.
    if (!v.empty() && v[0] == '[') return v.substr(1, v.find(']') - 1);
    const auto colon = v.find(':');
    if (colon != std::string::npos && v.find(':', colon + 1) == std::string::npos)
        v = v.substr(0, colon);  // an IPv4 address with a port
    return v;
}

}  // namespace

std::optional<std::array<uint8_t, 16>> TrustedProxies::address(const std::string& text) {
    std::array<uint8_t, 16> b{};
    in_addr v4{};
    in6_addr v6{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        // IPv4 a.b.c.d becomes ::ffff:a.b.c.d, so both families compare bit by bit in one space.
        b[10] = b[11] = 0xFF;
        std::memcpy(b.data() + 12, &v4, 4);
        return b;
    }
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        std::memcpy(b.data(), v6.s6_addr, 16);
        return b;
    }
    return std::nullopt;
}

// One bad item rejects the whole list; an empty list gives one empty item, which does not parse
// either.
std::optional<TrustedProxies> TrustedProxies::parse(const std::string& list) {
    TrustedProxies t;
    for (const std::string& item : split(list, ',')) {
        const auto slash = item.find('/');
        const auto a = address(item.substr(0, slash));
        if (!a) return std::nullopt;
        const bool v4 = item.find(':') == std::string::npos;
        Net n{*a, 128};
        if (slash != std::string::npos) {
            const std::string p = item.substr(slash + 1);
            if (p.empty() || p.size() > 3 || !std::all_of(p.begin(), p.end(), ::isdigit))
                return std::nullopt;
            const int bits = std::stoi(p);
            if (bits > (v4 ? 32 : 128)) return std::nullopt;
            n.prefix = v4 ? 96 + bits : bits;
        }
        t.nets_.push_back(n);
    }
    return t;
}

bool TrustedProxies::trusts(const std::string& text) const {
    const auto a = address(text);
    if (!a) return false;
    for (const Net& n : nets_) {
        bool match = true;
        // Bits are compared from the most significant bit of byte 0 on; prefix 0 matches every
        // address.
        for (int bit = 0; bit < n.prefix && match; ++bit) {
            const int mask = 0x80 >> (bit % 8);
            match = ((*a)[bit / 8] & mask) == (n.bytes[bit / 8] & mask);
        }
        if (match) return true;
    }
    return false;
}

std::string TrustedProxies::client(const std::string& peer,
                                   const std::vector<std::string>& forwardedFor,
                                   const std::vector<std::string>& forwarded) const {
    // From an untrusted peer the headers are ignored entirely.
    if (!trusts(peer)) return peer;
    std::vector<std::string> chain;
    for (const std::string& h : forwardedFor)
        for (const std::string& a : split(h, ','))
            chain.push_back(a);
    if (forwardedFor.empty())
        for (const std::string& h : forwarded)
            for (const std::string& element : split(h, ','))
                for (const std::string& pair : split(element, ';'))
                    if (pair.size() > 4 && strncasecmp(pair.c_str(), "for=", 4) == 0)
                        chain.push_back(forwardedNode(pair.substr(4)));
    // From the right: each trusted hop vouches for the one before it.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it->empty()) break;
        if (!trusts(*it)) return address(*it) ? *it : peer;
    }
    // An empty chain, an empty element, or a chain of trusted hops only leaves the peer itself.
    return peer;
}

}  // namespace korvane::ranking
