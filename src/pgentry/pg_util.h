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

// key='value' with backslashes and single quotes escaped (dsnKV).
inline std::string ConnPiece(std::string_view key, std::string_view value) { return base::ConnPiece(key, value); }

}  // namespace nurv::pgentry
