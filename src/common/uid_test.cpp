#include "common/uid.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace nurv::common {
namespace {

constexpr std::string_view kAlphabet = "0123456789abcdefghijklmnopqrstuv";

std::array<uint8_t, 12> Decode(const std::string& id) {
  std::array<uint8_t, 12> raw{};
  uint32_t acc = 0;
  int bits = 0;
  size_t pos = 0;
  for (char c : id) {
    acc = (acc << 5) | static_cast<uint32_t>(kAlphabet.find(c));
    bits += 5;
    if (bits >= 8 && pos < raw.size()) {
      bits -= 8;
      raw[pos++] = static_cast<uint8_t>(acc >> bits);
    }
  }
  return raw;
}

uint32_t Seconds(const std::array<uint8_t, 12>& raw) {
  return uint32_t{raw[0]} << 24 | uint32_t{raw[1]} << 16 | uint32_t{raw[2]} << 8 | raw[3];
}

uint32_t Counter(const std::array<uint8_t, 12>& raw) {
  return uint32_t{raw[9]} << 16 | uint32_t{raw[10]} << 8 | raw[11];
}

TEST(UidTest, EncodesTwelveBytesAsBase32Hex) {
  struct Case {
    std::array<uint8_t, 12> raw;
    const char* want;
  };
  const Case cases[] = {
      {{0x4d, 0x88, 0xe1, 0x5b, 0x60, 0xf4, 0x86, 0xe4, 0x28, 0x41, 0x2d, 0xc9}, "9m4e2mr0ui3e8a215n4g"},
      {{}, "00000000000000000000"},
      {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, "vvvvvvvvvvvvvvvvvvvg"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "041061050o3gg28a1c60"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeUid(c.raw), c.want);
    EXPECT_EQ(Decode(c.want), c.raw);
  }
}

TEST(UidTest, TextOrderFollowsByteOrder) {
  std::mt19937_64 rng(3);
  for (int i = 0; i < 2000; ++i) {
    std::array<uint8_t, 12> a{};
    std::array<uint8_t, 12> b{};
    for (auto& x : a) x = static_cast<uint8_t>(rng());
    b = a;
    // Differ from a random byte on, so near and far differences both occur.
    for (size_t j = rng() % 12; j < 12; ++j) b[j] = static_cast<uint8_t>(rng());
    EXPECT_EQ(a < b, EncodeUid(a) < EncodeUid(b));
    EXPECT_EQ(a == b, EncodeUid(a) == EncodeUid(b));
  }
}

TEST(UidTest, NewUidCarriesTimeProcessAndCounter) {
  const auto now = [] {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
  };
  const uint32_t before = now();
  const std::string first = NewUid();
  const std::string second = NewUid();
  const uint32_t after = now();

  for (const auto& id : {first, second}) {
    ASSERT_EQ(id.size(), 20u);
    EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) { return kAlphabet.find(c) != kAlphabet.npos; }))
        << id;
    const auto raw = Decode(id);
    EXPECT_GE(Seconds(raw), before);
    EXPECT_LE(Seconds(raw), after);
    const auto pid = static_cast<uint32_t>(getpid()) & 0xffff;
    EXPECT_EQ(uint32_t{raw[7]} << 8 | raw[8], pid);
  }
  const auto a = Decode(first);
  const auto b = Decode(second);
  EXPECT_TRUE(std::equal(a.begin() + 4, a.begin() + 7, b.begin() + 4)) << "machine id differs";
  EXPECT_EQ(Counter(b), (Counter(a) + 1) & 0xffffff);
}

TEST(UidTest, UniqueAcrossThreads) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 5000;
  std::vector<std::vector<std::string>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, t] {
      for (int i = 0; i < kPerThread; ++i) made[t].push_back(NewUid());
    });
  }
  for (auto& th : threads) th.join();
  std::set<std::string> all;
  for (const auto& v : made) all.insert(v.begin(), v.end());
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread));
}

}  // namespace
}  // namespace nurv::common
