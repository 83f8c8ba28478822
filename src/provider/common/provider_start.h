// The database part of a provider's start: its tables migrated (unless the
// handle is a dry run), then the background build of its resource-bill
// indexes handed to whoever owns that work, through the one call this
// package needs of it.
#pragma once

#include <functional>
#include <string_view>

#include "error/error.h"

namespace nurv::base {
class Db;
class Session;
}  // namespace nurv::base

namespace nurv::provider::common {

// Starts the background index migration of a provider's resource bills.
class IndexStarter {
 public:
  virtual ~IndexStarter() = default;
  virtual void StartIndexes(base::Db& db, std::string_view provider_key) = 0;
};

// A migration failure stops the start and starts nothing; a dry-run handle
// migrates nothing and starts no index build. indexes may be null while no
// index builder is part of the program.
Status StartProviderDatabase(base::Db& db, const std::function<Status(base::Session&)>& migrate,
                             IndexStarter* indexes, std::string_view provider_key);

}  // namespace nurv::provider::common
