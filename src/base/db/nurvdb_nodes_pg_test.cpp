#include <gtest/gtest.h>

#include <yaml-cpp/yaml.h>

#include <thread>

#include <unistd.h>

#include "base/core/fake_settings_test_util.h"
#include "base/db/nurvdb_nodes.h"
#include "base/db/security_pg_fixture_test_util.h"
#include "platform/boot/config_entry.h"

namespace nurv::base {
namespace {

using namespace std::chrono_literals;
using NodesPg = testing::SecurityDbTest;

Node Row(std::string id, common::Time seen) {
  Node n;
  n.Id = std::move(id);
  n.Mode = "web";
  n.Version = "v1";
  n.Port = 8080;
  n.StartedAt = seen;
  n.LastSeen = seen;
  return n;
}

TEST_F(NodesPg, BeatWritesPrunesAndLeaves) {
  testing::ManualClock clock;
  clock.now = SystemNow();
  Node stale = Row("stale", clock.now - 11min);
  Node recent = Row("recent", clock.now - 9min);
  ASSERT_TRUE(db.Create(stale));
  ASSERT_TRUE(db.Create(recent));

  platform::ConfigEntry config("nurv", YAML::Load("{mode: {worker: true}, version: ''}"));
  NodeBeat beat(nurv, ThisNode(&config, 0, clock.fn()), clock.fn());
  beat.BeatOnce();
  auto nodes = ListNodes(*nurv, clock.fn()).value();
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].Id, beat.node().Id) << "newest first";
  EXPECT_EQ(nodes[0].Mode, "worker");
  EXPECT_EQ(nodes[0].Port, 0);
  EXPECT_EQ(nodes[0].Version, "local");
  EXPECT_EQ(nodes[1].Id, "recent");
  EXPECT_EQ(*db.Count<Node>(Query().Eq("id", "stale")), 0) << "pruned at the beat";

  // A later beat updates the same row.
  clock.Advance(30s);
  beat.BeatOnce();
  EXPECT_EQ(*db.Count<Node>(), 2);
  EXPECT_EQ(ListNodes(*nurv, clock.fn())->front().LastSeen, clock.now);

  beat.Leave();
  EXPECT_EQ(*db.Count<Node>(Query().Eq("id", beat.node().Id)), 0);
  EXPECT_EQ(*db.Count<Node>(), 1);
  // After leaving, no beat writes the row back (shutdown runs on while the
  // beat task would still wake).
  beat.BeatOnce();
  EXPECT_EQ(*db.Count<Node>(Query().Eq("id", beat.node().Id)), 0);
}

TEST_F(NodesPg, LeaveStopsARunningBeat) {
  platform::ConfigEntry config("nurv", YAML::Load("{mode: {web: true}}"));
  NodeBeat beat(nurv, ThisNode(&config, 8080));
  beat.BeatOnce();
  beat.Start();
  // Beats racing the departure: none may leave a row behind.
  std::thread racer([&] {
    for (int i = 0; i < 20; ++i) beat.BeatOnce();
  });
  beat.Leave();
  racer.join();
  EXPECT_EQ(*db.Count<Node>(Query().Eq("id", beat.node().Id)), 0);
}

// A web and a worker process on one host: each has its row, and stopping
// either leaves the other listed.
TEST_F(NodesPg, ProcessesOnOneHostKeepTheirOwnRows) {
  platform::ConfigEntry web_config("nurv", YAML::Load("{mode: {web: true}}"));
  platform::ConfigEntry worker_config("nurv", YAML::Load("{mode: {worker: true}}"));
  Node web = ThisNode(&web_config, 8080);
  Node worker = ThisNode(&worker_config, 8081);
  EXPECT_EQ(web.Id, worker.Id) << "one process, one id";
  char host[256] = {0};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  EXPECT_EQ(web.Id, ProcessNodeId(host, static_cast<long>(getpid())));
  // The second process on the host differs only by its process id.
  worker.Id = ProcessNodeId(host, static_cast<long>(getpid()) + 1);

  for (bool web_leaves : {true, false}) {
    SCOPED_TRACE(web_leaves ? "web leaves" : "worker leaves");
    NodeBeat a(nurv, web);
    NodeBeat b(nurv, worker);
    a.BeatOnce();
    b.BeatOnce();
    auto nodes = ListNodes(*nurv).value();
    ASSERT_EQ(nodes.size(), 2u);
    auto counted = db.Exec("SELECT mode, count(*) FROM nodes GROUP BY mode ORDER BY mode");
    ASSERT_TRUE(counted);
    ASSERT_EQ(counted->size(), 2u);
    EXPECT_EQ(counted->Text(0, 0), "web");
    EXPECT_EQ(counted->Text(1, 0), "worker");

    (web_leaves ? a : b).Leave();
    nodes = ListNodes(*nurv).value();
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].Mode, web_leaves ? "worker" : "web");
    (web_leaves ? b : a).Leave();
    EXPECT_TRUE(ListNodes(*nurv)->empty());
  }
}

TEST_F(NodesPg, ListingSkipsOldRowsWithoutPruning) {
  auto now = SystemNow();
  Node old = Row("old", now - 11min);
  ASSERT_TRUE(db.Create(old));
  EXPECT_TRUE(ListNodes(*nurv)->empty());
  EXPECT_EQ(*db.Count<Node>(), 1) << "only beats prune";
}

TEST_F(NodesPg, ListingFailureIs1003) {
  ASSERT_TRUE(db.Exec("DROP TABLE nodes"));
  EXPECT_EQ(ListNodes(*nurv).error().Code(), 1003);
  // A beat on a missing table is ignored.
  NodeBeat beat(nurv, Row("x", SystemNow()));
  beat.BeatOnce();
  beat.Leave();
}

TEST_F(NodesPg, DbServerOverTcp) {
  auto [addr, name] = DbServer(*nurv);
  EXPECT_EQ(addr, "127.0.0.1:" + std::to_string(::nurv::testing::TestDatabase::Port()));
  EXPECT_EQ(name, tdb.name());
}

}  // namespace
}  // namespace nurv::base
