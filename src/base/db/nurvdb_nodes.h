// The node heartbeat in the main database: each process writes its row of
// `nodes` at start and every 30 s, pruning rows older than 10 min on every
// beat; a clean shutdown removes the process's row (LeaveNode).
//
// A row belongs to one process, not to one host: its id is the host name,
// ":" and the process id (ProcessNodeId). A web and a worker process on one
// host are two rows, each counted, and either one stopping leaves the
// other's row alone.
//
// Write and delete failures of the beat are ignored: the process runs on
// without a row.
//
// Thread safety: NodeBeat's beat task owns its node; Leave and BeatOnce may
// be called from any thread. ListNodes and DbServer as NurvDB.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/core/clock.h"
#include "base/core/heartbeat.h"
#include "base/db/nurv_db.h"
#include "error/error.h"

namespace nurv::platform {
class ConfigEntry;
}

namespace nurv::base {

class NodeBeat {
 public:
  NodeBeat(std::shared_ptr<NurvDB> db, Node node, Clock clock = {});
  // Stops the beat task (the process-wide beat is never destroyed before exit).
  ~NodeBeat();
  NodeBeat(const NodeBeat&) = delete;
  NodeBeat& operator=(const NodeBeat&) = delete;

  // Writes the row (insert, or update every column of an existing one), then
  // deletes every row last seen more than 10 min ago.
  void BeatOnce();
  // Beats every 30 s from now on, on a task of its own.
  void Start();
  // Stops the beat and deletes this process's row; later beats write
  // nothing.
  void Leave();
  const Node& node() const { return node_; }

 private:
  std::shared_ptr<NurvDB> db_;
  Node node_;
  Clock clock_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  bool left_ = false;
  int writing_ = 0;  // beats between their first and last statement
  std::thread task_;

  void Stop();
};

// The id of a process's row: "<host>:<pid>".
std::string ProcessNodeId(std::string_view host, long pid);

// The node of this process: its id (ProcessNodeId of the host name and this
// process), mode word, version, port, started and last seen now.
Node ThisNode(const platform::ConfigEntry* config, int port, const Clock& clock = {});

// Writes the first beat, arms LeaveNode and starts the beat task of the
// process. Called once at start-up.
void StartNodeBeat(std::shared_ptr<NurvDB> db, const platform::ConfigEntry* config, int port);
// Stops the beat and removes this process's row; does nothing before
// StartNodeBeat.
void LeaveNode();

// Rows seen within the last 10 min, newest first (1003 on a database failure).
Result<std::vector<Node>> ListNodes(NurvDB& db, const Clock& clock = {});

// The server's address ("host:port", "local socket" over a Unix socket) and
// the current database's name; empty texts when the query fails.
std::pair<std::string, std::string> DbServer(NurvDB& db);

}  // namespace nurv::base
