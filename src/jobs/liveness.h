// Liveness: the session advisory lock a working client holds, keyed by its
// identity, on a pool connection that serves nothing else while it is held.
//
// Thread safety: Alive and Release may be called from any thread.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "error/error.h"

namespace nurv::base {
class Db;
class ConnSession;
}  // namespace nurv::base

namespace nurv::jobs {

// The lock key's text: one fixed prefix of this system followed by the identity.
std::string LivenessKeyText(std::string_view identity);

class Liveness {
 public:
  // Takes a connection, sets its keep-alives and tries the lock; fails with
  // "jobs: client lock already held: " + identity when someone holds it.
  static Result<std::shared_ptr<Liveness>> Hold(base::Db& db, std::string identity);
  ~Liveness();

  const std::string& id() const { return id_; }
  // Whether the lock's session still answers (checked at most every `every`);
  // once lost, always false.
  bool Alive(std::chrono::milliseconds every);
  // Unlocks and gives the connection back; nothing the second time.
  void Release();

 private:
  Liveness(std::unique_ptr<base::ConnSession> conn, std::string id);
  std::mutex mu_;
  std::unique_ptr<base::ConnSession> conn_;
  std::string id_;
  bool lost_ = false;
  std::chrono::steady_clock::time_point checked_;
};

}  // namespace nurv::jobs
