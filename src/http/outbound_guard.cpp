#include "http/outbound_guard.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <mutex>

#include "platform/boot/config_entry.h"

namespace nurv::http {

namespace {

using Addr = std::array<uint8_t, 16>;

Addr Mapped(const uint8_t v4[4]) {
  Addr a{};
  a[10] = 0xff;
  a[11] = 0xff;
  std::memcpy(a.data() + 12, v4, 4);
  return a;
}

bool ParseAddr(std::string_view text, Addr& out, bool& v4) {
  std::string s(text);
  uint8_t buf[16];
  if (inet_pton(AF_INET, s.c_str(), buf) == 1) {
    out = Mapped(buf);
    v4 = true;
    return true;
  }
  if (inet_pton(AF_INET6, s.c_str(), buf) == 1) {
    std::memcpy(out.data(), buf, 16);
    v4 = false;
    return true;
  }
  return false;
}

bool InNet(const Addr& a, const OutboundGuard::Net& n) {
  int bits = n.prefix;
  for (int i = 0; i < 16 && bits > 0; ++i, bits -= 8) {
    uint8_t mask = bits >= 8 ? 0xff : static_cast<uint8_t>(0xff << (8 - bits));
    if ((a[i] & mask) != (n.addr[i] & mask)) return false;
  }
  return true;
}

OutboundGuard::Net MakeNet(std::string_view text) {
  OutboundGuard::Net n;
  auto slash = text.find('/');
  bool v4 = false;
  ParseAddr(text.substr(0, slash), n.addr, v4);
  int prefix = v4 ? 32 : 128;
  if (slash != std::string_view::npos) {
    std::from_chars(text.data() + slash + 1, text.data() + text.size(), prefix);
  }
  n.prefix = v4 ? prefix + 96 : prefix;
  return n;
}

// Networks no user-chosen connection may reach unless allowed by name.
const std::vector<OutboundGuard::Net>& Blocked() {
  static const std::vector<OutboundGuard::Net> nets = [] {
    std::vector<OutboundGuard::Net> v;
    for (const char* cidr : {"0.0.0.0/8", "10.0.0.0/8", "100.64.0.0/10", "127.0.0.0/8", "169.254.0.0/16",
                             "172.16.0.0/12", "192.0.0.0/24", "192.168.0.0/16", "198.18.0.0/15", "224.0.0.0/4",
                             "240.0.0.0/4", "::/128", "::1/128", "fe80::/10", "fec0::/10", "fc00::/7", "ff00::/8"}) {
      v.push_back(MakeNet(cidr));
    }
    return v;
  }();
  return nets;
}

// The IPv4 address inside an IPv4-compatible, NAT64 (64:ff9b::/96) or
// 6to4-free mapped form, as a mapped address; otherwise the address itself.
Addr Embedded(const Addr& a) {
  static const OutboundGuard::Net nat64 = MakeNet("64:ff9b::/96");
  static const OutboundGuard::Net compat = MakeNet("::/96");
  if (InNet(a, nat64) || (InNet(a, compat) && (a[12] | a[13] | a[14] | a[15]) != 0 &&
                          !(a[12] == 0 && a[13] == 0 && a[14] == 0 && a[15] == 1))) {
    return Mapped(a.data() + 12);
  }
  return a;
}

std::mutex g_mu;
std::shared_ptr<const OutboundGuard> g_guard;

curl_socket_t OpenSocket(void* clientp, curlsocktype purpose, curl_sockaddr* address) {
  auto* g = static_cast<GuardedConnect*>(clientp);
  if (purpose != CURLSOCKTYPE_IPCXN) return CURL_SOCKET_BAD;
  return g->Open(address->family, address->socktype, address->protocol, &address->addr);
}

std::string AddressText(const sockaddr* addr) {
  char buf[INET6_ADDRSTRLEN] = {0};
  if (addr->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(addr)->sin_addr, buf, sizeof buf);
  } else if (addr->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr, buf, sizeof buf);
  } else {
    return "address of family " + std::to_string(addr->sa_family);
  }
  return buf;
}

}  // namespace

Result<std::shared_ptr<const OutboundGuard>> OutboundGuard::New(const std::vector<std::string>& allowed_networks) {
  auto g = std::make_shared<OutboundGuard>();
  for (const auto& raw : allowed_networks) {
    std::string_view text = raw;
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) continue;
    auto slash = text.find('/');
    Addr a;
    bool v4 = false;
    bool ok = ParseAddr(text.substr(0, slash), a, v4);
    if (ok && slash != std::string_view::npos) {
      std::string_view p = text.substr(slash + 1);
      int prefix = -1;
      auto [ptr, ec] = std::from_chars(p.data(), p.data() + p.size(), prefix);
      ok = !p.empty() && ec == std::errc() && ptr == p.data() + p.size() && prefix >= 0 && prefix <= (v4 ? 32 : 128);
    }
    if (!ok) {
      return Fail(Error::Plain(std::string(kAllowedPrivateNetworksKey) + ": \"" + raw + "\" is not a network (CIDR)"));
    }
    g->allowed_.push_back(MakeNet(text));
  }
  return std::shared_ptr<const OutboundGuard>(std::move(g));
}

bool OutboundGuard::Permits16(const Addr& raw) const {
  Addr a = Embedded(raw);
  for (const auto& n : allowed_) {
    if (InNet(a, n) || InNet(raw, n)) return true;
  }
  for (const auto& n : Blocked()) {
    if (InNet(a, n)) return false;
  }
  return true;
}

bool OutboundGuard::Permits(const sockaddr* addr) const {
  if (addr == nullptr) return false;
  if (addr->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(addr);
    uint8_t v4[4];
    std::memcpy(v4, &in->sin_addr, 4);
    return Permits16(Mapped(v4));
  }
  if (addr->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(addr);
    Addr a;
    std::memcpy(a.data(), &in6->sin6_addr, 16);
    return Permits16(a);
  }
  return false;  // unix sockets and the like
}

bool OutboundGuard::PermitsText(std::string_view address) const {
  Addr a;
  bool v4 = false;
  if (!ParseAddr(address, a, v4)) return false;
  return Permits16(a);
}

std::shared_ptr<const OutboundGuard> ProcessOutboundGuard() {
  std::lock_guard lock(g_mu);
  if (!g_guard) g_guard = OutboundGuard::New({}).value();
  return g_guard;
}

Status SetAllowedPrivateNetworks(const std::vector<std::string>& networks) {
  auto g = OutboundGuard::New(networks);
  if (!g) return Fail(g.error());
  std::lock_guard lock(g_mu);
  g_guard = std::move(*g);
  return Ok();
}

Status ConfigureOutbound(const platform::ConfigEntry& config) {
  return SetAllowedPrivateNetworks(config.GetStrings(kAllowedPrivateNetworksKey));
}

void GuardedConnect::Install(void* curl_handle) {
  auto* h = static_cast<CURL*>(curl_handle);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &OpenSocket);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, this);
}

int GuardedConnect::Open(int family, int socktype, int protocol, const sockaddr* addr) {
  if (!guard_ || !guard_->Permits(addr)) {
    refused_address_ = AddressText(addr);
    return CURL_SOCKET_BAD;
  }
  return socket(family, socktype | SOCK_CLOEXEC, protocol);
}

std::string GuardedConnect::RefusalText() const {
  return "connection to " + refused_address_ + " refused: a private, loopback or reserved address (allow it in " +
         std::string(kAllowedPrivateNetworksKey) + ")";
}

}  // namespace nurv::http
