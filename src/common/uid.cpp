#include "common/uid.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <random>
#include <string>

namespace nurv::common {

namespace {

constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuv";

// FNV-1a: only needs to spread host names over 24 bits, stably.
uint64_t Fnv1a(const std::string& s) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : s) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

uint32_t RandomUint32() {
  std::random_device rd;
  return static_cast<uint32_t>(rd());
}

// The machine id hashes both /etc/machine-id and the host name: containers
// built from one image share the first, and the host name tells them apart.
uint32_t MachineId() {
  std::string key;
  std::ifstream f("/etc/machine-id");
  std::getline(f, key);
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0) {
    key += '\n';
    key += host;
  }
  if (key.empty() || key == "\n") return RandomUint32() & 0xffffff;
  const uint64_t h = Fnv1a(key);
  return static_cast<uint32_t>(h ^ (h >> 24) ^ (h >> 48)) & 0xffffff;
}

struct UidSource {
  uint32_t machine = MachineId();
  std::atomic<uint32_t> counter{RandomUint32()};
};

UidSource& Source() {
  static UidSource source;
  return source;
}

}  // namespace

std::string EncodeUid(const std::array<uint8_t, 12>& raw) {
  // Base32hex over the bytes as one big-endian bit string, zero-padded at the
  // end: 96 bits give 19 full characters and one of 1 bit.
  std::string out(20, '0');
  uint32_t acc = 0;
  int bits = 0;
  size_t pos = 0;
  for (uint8_t b : raw) {
    acc = (acc << 8) | b;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      out[pos++] = kAlphabet[(acc >> bits) & 0x1f];
    }
  }
  out[pos] = kAlphabet[(acc << (5 - bits)) & 0x1f];
  return out;
}

std::string NewUid() {
  UidSource& src = Source();
  const auto now = std::chrono::system_clock::now();
  const auto secs =
      static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
  const auto pid = static_cast<uint32_t>(getpid());
  const uint32_t count = src.counter.fetch_add(1, std::memory_order_relaxed);
  const std::array<uint8_t, 12> raw = {
      static_cast<uint8_t>(secs >> 24),        static_cast<uint8_t>(secs >> 16),
      static_cast<uint8_t>(secs >> 8),         static_cast<uint8_t>(secs),
      static_cast<uint8_t>(src.machine >> 16), static_cast<uint8_t>(src.machine >> 8),
      static_cast<uint8_t>(src.machine),       static_cast<uint8_t>(pid >> 8),
      static_cast<uint8_t>(pid),               static_cast<uint8_t>(count >> 16),
      static_cast<uint8_t>(count >> 8),        static_cast<uint8_t>(count),
  };
  return EncodeUid(raw);
}

}  // namespace nurv::common
