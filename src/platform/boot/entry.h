// Entry: one long-lived service of the application, built from an item of the
// boot document (or registered directly) and found by kind and name.
//
// The application bootstraps entries in the order they were added and
// interrupts them in the reverse order. Bootstrap may fail, which stops the
// start-up; Interrupt must not fail and must be safe to call once after a
// successful Bootstrap.
//
// Thread safety: Name and Kind are constant; Bootstrap and Interrupt are
// called by the application's main task only.
#pragma once

#include <string>

#include "error/error.h"

namespace nurv::platform {

class Entry {
 public:
  virtual ~Entry() = default;
  virtual std::string Name() const = 0;
  virtual std::string Kind() const = 0;
  // Starts the service (connects, listens, loads).
  virtual Status Bootstrap() = 0;
  // Stops it; in-flight work is finished or cancelled as the entry documents.
  virtual void Interrupt() = 0;
};

}  // namespace nurv::platform
