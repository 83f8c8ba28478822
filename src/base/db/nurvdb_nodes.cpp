#include "base/db/nurvdb_nodes.h"

#include <unistd.h>

#include "error/nerr.h"

namespace nurv::base {

namespace {

std::mutex g_mu;
std::unique_ptr<NodeBeat> g_beat;

std::string HostName() {
  char buf[256] = {0};
  if (gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

}  // namespace

NodeBeat::NodeBeat(std::shared_ptr<NurvDB> db, Node node, Clock clock)
    : db_(std::move(db)), node_(std::move(node)), clock_(OrSystemClock(std::move(clock))) {}

NodeBeat::~NodeBeat() { Stop(); }

void NodeBeat::Stop() {
  {
    std::lock_guard g(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  if (task_.joinable() && task_.get_id() != std::this_thread::get_id()) task_.join();
}

void NodeBeat::BeatOnce() {
  Node row;
  {
    std::lock_guard g(mu_);
    if (left_) return;
    ++writing_;
    node_.LastSeen = clock_();
    row = node_;
  }
  // The statements run without the lock, so stopping never waits for the
  // database; Leave waits for this write instead. A failed beat is dropped
  // on purpose: the next tick writes the row again.
  (void)db_->GetDBRaw().Upsert(row);
  (void)db_->GetDBRaw().Delete<Node>(Query().Where("\"last_seen\" < ?", row.LastSeen - kNodeAgeLimit));
  {
    std::lock_guard g(mu_);
    --writing_;
  }
  cv_.notify_all();
}

void NodeBeat::Start() {
  task_ = std::thread([this] {
    std::unique_lock lk(mu_);
    while (!cv_.wait_for(lk, kNodeBeatInterval, [this] { return stop_; })) {
      lk.unlock();
      BeatOnce();
      lk.lock();
    }
  });
}

void NodeBeat::Leave() {
  std::string id;
  {
    std::unique_lock g(mu_);
    left_ = true;
    id = node_.Id;
  }
  // No beat may write the row again after it is deleted.
  Stop();
  {
    std::unique_lock g(mu_);
    cv_.wait(g, [this] { return writing_ == 0; });
  }
  // Dropped on purpose: a row left behind ages out with the other stale rows.
  (void)db_->GetDBRaw().Delete<Node>(Query().Eq("id", id));
}

std::string ProcessNodeId(std::string_view host, long pid) { return std::string(host) + ":" + std::to_string(pid); }

Node ThisNode(const platform::ConfigEntry* config, int port, const Clock& clock) {
  Node n;
  n.Id = ProcessNodeId(HostName(), static_cast<long>(::getpid()));
  n.Mode = NodeMode(config);
  n.Version = NodeVersion(config);
  n.Port = port;
  n.StartedAt = (clock ? clock : Clock(&SystemNow))();
  n.LastSeen = n.StartedAt;
  return n;
}

void StartNodeBeat(std::shared_ptr<NurvDB> db, const platform::ConfigEntry* config, int port) {
  auto beat = std::make_unique<NodeBeat>(std::move(db), ThisNode(config, port));
  beat->BeatOnce();
  beat->Start();
  std::lock_guard g(g_mu);
  g_beat = std::move(beat);
}

void LeaveNode() {
  std::lock_guard g(g_mu);
  if (g_beat) g_beat->Leave();
}

Result<std::vector<Node>> ListNodes(NurvDB& db, const Clock& clock) {
  auto now = (clock ? clock : Clock(&SystemNow))();
  auto rows =
      db.GetDBRaw().Find<Node>(Query().Where("\"last_seen\" >= ?", now - kNodeAgeLimit).Order("\"last_seen\" DESC"));
  if (!rows) return Fail(nerr::DbError(rows.error()));
  return rows;
}

std::pair<std::string, std::string> DbServer(NurvDB& db) {
  auto r = db.GetDBRaw().Exec(
      "SELECT COALESCE(host(inet_server_addr()), 'local socket'), COALESCE(inet_server_port(), 0),"
      " current_database()");
  if (!r || r->empty()) return {};
  std::string addr(r->Text(0, 0));
  auto port = r->Int(0, 1);
  if (port && *port > 0) addr += ":" + std::to_string(*port);
  return {addr, std::string(r->Text(0, 2))};
}

}  // namespace nurv::base
