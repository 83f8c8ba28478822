// Manager: start-up maintenance of stored allocation data. Every start brings
// the rulesets, monthly mappings and month locks of every user's domains into
// the current layout, while the migration lock is held.
//
// This build stores no allocation data yet, so there is nothing to bring up
// to date: MigrateMappingDefaults succeeds at once. The allocation subsystem
// replaces it in this package.
//
// Thread safety: MigrateMappingDefaults runs on the start-up task.
#pragma once

#include <memory>

#include "error/error.h"

namespace nurv::base {
class NurvDB;
}

namespace nurv::nurvaction {

class Manager {
 public:
  explicit Manager(std::shared_ptr<base::NurvDB> db) : db_(std::move(db)) {}
  // The first error stops the start-up.
  Status MigrateMappingDefaults();

 private:
  std::shared_ptr<base::NurvDB> db_;
};

}  // namespace nurv::nurvaction
