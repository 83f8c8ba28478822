// OutboundGuard: keeps connections whose host a user chose (chat robot
// addresses, a channel's own mail server, object-store endpoints built from a
// user's region and bucket) away from the server's own networks.
//
// Refused unless an allowed network names them: loopback, private (RFC 1918),
// shared address space (CGNAT, 100.64.0.0/10), link-local, unique-local,
// site-local, multicast, reserved and unspecified addresses, also when
// written as IPv4-mapped or NAT64 IPv6 addresses. The check runs on the
// address a socket is actually opened to, after name resolution, so a name
// that resolves differently later (DNS rebinding) cannot slip through.
//
// The allowed networks come from the setting `outbound.allowedPrivateNetworks`
// (a list of CIDRs; a bare address is a single host), empty by default.
//
// Thread safety: a guard is immutable. The process guard may be replaced at
// any time; users take a snapshot per connection.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"

struct sockaddr;

namespace nurv::platform {
class ConfigEntry;
}

namespace nurv::http {

inline constexpr std::string_view kAllowedPrivateNetworksKey = "outbound.allowedPrivateNetworks";

class OutboundGuard {
 public:
  // Fails with a clear error naming the first text that is not a CIDR.
  static Result<std::shared_ptr<const OutboundGuard>> New(const std::vector<std::string>& allowed_networks);

  // Whether a connection to the address may be opened.
  bool Permits(const sockaddr* addr) const;
  // The same for an address literal ("10.0.0.1", "::1"); false for other text.
  bool PermitsText(std::string_view address) const;

  struct Net {
    std::array<uint8_t, 16> addr{};  // IPv4 as IPv4-mapped IPv6
    int prefix = 0;                  // of the 128 bits
  };

 private:
  bool Permits16(const std::array<uint8_t, 16>& a) const;
  std::vector<Net> allowed_;
};

// The guard of the process (empty allow-list until configured).
std::shared_ptr<const OutboundGuard> ProcessOutboundGuard();
// Replaces the process guard's allowed networks; a bad CIDR changes nothing.
Status SetAllowedPrivateNetworks(const std::vector<std::string>& networks);
// Reads `outbound.allowedPrivateNetworks` from the configuration.
Status ConfigureOutbound(const platform::ConfigEntry& config);

// Ties a guard to libcurl transfers: every socket curl opens for the handle is
// first checked. Keep the object alive for the whole transfer.
class GuardedConnect {
 public:
  explicit GuardedConnect(std::shared_ptr<const OutboundGuard> guard) : guard_(std::move(guard)) {}
  // handle: a CURL*. Sets the open-socket callback.
  void Install(void* curl_handle);
  // Set after a refusal: the address that was refused.
  bool refused() const { return !refused_address_.empty(); }
  const std::string& refused_address() const { return refused_address_; }
  // The error text for a refused transfer.
  std::string RefusalText() const;

  // Implementation detail of the curl callback.
  int Open(int family, int socktype, int protocol, const sockaddr* addr);

 private:
  std::shared_ptr<const OutboundGuard> guard_;
  std::string refused_address_;
};

}  // namespace nurv::http
