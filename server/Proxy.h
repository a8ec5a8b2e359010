// --trust-proxy: the client's address as a trusted reverse proxy reports it. Only a connection
// from a trusted address may name another client; from anywhere else the forwarded headers
// are ignored, so nobody can take another address by writing one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::ranking {

class TrustedProxies {
  public:
    // "ADDR[,ADDR...]", each an IPv4 or IPv6 address, optionally with "/PREFIX". Nothing if
    // the list does not parse.
    static std::optional<TrustedProxies> parse(const std::string& list);

    bool empty() const { return nets_.empty(); }
    bool trusts(const std::string& address) const;

    // The client's address for a connection from `peer`: the right-most untrusted address of
    // the X-Forwarded-For headers (in the order sent), or without them of the Forwarded
    // headers' for= parameters, when `peer` is trusted; `peer` otherwise, or when the headers
    // name no address.
    std::string client(const std::string& peer, const std::vector<std::string>& forwardedFor,
                       const std::vector<std::string>& forwarded) const;

  private:
    struct Net {
        std::array<uint8_t, 16> bytes{};  // IPv4 as IPv4-mapped IPv6
        int prefix = 128;
    };
    static std::optional<std::array<uint8_t, 16>> address(const std::string& text);
    std::vector<Net> nets_;
};

}  // namespace korvane::ranking
