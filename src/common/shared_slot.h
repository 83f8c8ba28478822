// SharedSlot<T>: one shared value that is replaced whole now and then (at
// start-up, on reconfiguration) and read by every request.
//
// Readers take their own reference under a short lock and use it for as long
// as they need; a concurrent Store never frees what a reader holds. (The
// standard library's atomic shared_ptr would do without the lock, but its
// implementation here is not understood by ThreadSanitizer, and a lock-free
// read is kept only where the sanitizer and a concurrent test agree.)
//
// Thread safety: Load and Store may be called from any thread.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace nurv::common {

template <class T>
class SharedSlot {
 public:
  SharedSlot() = default;
  explicit SharedSlot(std::shared_ptr<const T> v) : v_(std::move(v)) {}
  SharedSlot(const SharedSlot&) = delete;
  SharedSlot& operator=(const SharedSlot&) = delete;

  std::shared_ptr<const T> Load() const {
    std::lock_guard lock(mu_);
    return v_;
  }
  void Store(std::shared_ptr<const T> v) {
    std::shared_ptr<const T> old;
    {
      std::lock_guard lock(mu_);
      old = std::exchange(v_, std::move(v));
    }
    // The old value, when this was its last holder, is freed outside the lock.
  }

 private:
  mutable std::mutex mu_;
  std::shared_ptr<const T> v_;  // guarded by mu_
};

}  // namespace nurv::common
