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

NodeBeat::~NodeBeat() {
  {
    std::lock_guard g(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  if (task_.joinable()) task_.join();
}

void NodeBeat::BeatOnce() {
  std::lock_guard g(mu_);
  auto now = clock_();
  node_.LastSeen = now;
  Node row = node_;
  (void)db_->GetDBRaw().Upsert(row);
  (void)db_->GetDBRaw().Delete<Node>(Query().Where("\"last_seen\" < ?", now - kNodeAgeLimit));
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
    std::lock_guard g(mu_);
    id = node_.Id;
  }
  (void)db_->GetDBRaw().Delete<Node>(Query().Eq("id", id));
}

Node ThisNode(const platform::ConfigEntry* config, int port, const Clock& clock) {
  Node n;
  n.Id = HostName();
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
