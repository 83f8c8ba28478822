// Manager: start-up maintenance of stored allocation data. Every start brings
// the rulesets, monthly mappings and month locks of every user's domains into
// the current layout (one ruleset per domain, a general rule with exception
// months, one locked row per locked month), while the migration lock is held.
// What is already converted is recognised and left alone, so a second run
// changes nothing.
//
// Thread safety: MigrateMappingDefaults runs on the start-up task.
#pragma once

#include <memory>

#include "base/core/clock.h"
#include "error/error.h"

namespace nurv::base {
class NurvDB;
}

namespace nurv::nurvaction {

class Manager {
 public:
  // `now` places the window of converted month locks; the system clock when empty.
  explicit Manager(std::shared_ptr<base::NurvDB> db, base::Clock now = {})
      : nurvDB(std::move(db)), now_(std::move(now)) {}
  // Every user, domain and ruleset in turn; the first error stops the run
  // (what is done stays done) and start-up with it.
  Status MigrateMappingDefaults();

 private:
  std::shared_ptr<base::NurvDB> nurvDB;
  base::Clock now_;
};

}  // namespace nurv::nurvaction
