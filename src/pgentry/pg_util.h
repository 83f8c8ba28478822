// Package-private helpers of the connection entry and the migration lock.
#pragma once

#include <string>
#include <string_view>

#include "base/db/orm/pool.h"
#include "error/error.h"

namespace nurv::pgentry {

struct HostPort {
  std::string host;
  std::string port;
};
// "host:port" exactly; anything else is "invalid address, should be format
// of localhost:9920".
Result<HostPort> SplitAddr(std::string_view addr);

// The server of a boot item: its address, or localhost:5432 when it names
// none, so the entry and the migration lock always reach the same server.
inline constexpr std::string_view kDefaultAddr = "localhost:5432";
inline Result<HostPort> ServerOf(std::string_view addr) { return SplitAddr(addr.empty() ? kDefaultAddr : addr); }

// key='value' with backslashes and single quotes escaped (dsnKV).
inline std::string ConnPiece(std::string_view key, std::string_view value) { return base::ConnPiece(key, value); }

}  // namespace nurv::pgentry
