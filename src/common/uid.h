// Unique ids: the 20-character, globally unique, time-ordered random part of
// record ids ("user" + NewUid(), "bud-" + NewUid(), ...).
//
// An id is 12 bytes: 4-byte big-endian Unix seconds, 3 bytes of machine id, 2
// bytes of process id and a 3-byte big-endian counter that starts at a random
// value, written as 20 characters of lowercase base32hex (0-9, a-v). The
// alphabet is in ASCII order, so ids compare as texts in the order of their
// creation second.
//
// Thread safety: NewUid may be called from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace nurv::common {

// A new id, e.g. "d0ks3bq6p7m3onj1ftpg".
std::string NewUid();

// The 20-character text of the 12 raw bytes of an id.
std::string EncodeUid(const std::array<uint8_t, 12>& raw);

}  // namespace nurv::common
