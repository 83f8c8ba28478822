#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "base/contract/domain_api.h"
#include "rbac/rbac_fixture_test_util.h"

namespace nurv::rbac {
namespace {

using namespace testing;


TEST_F(RbacPg, UnitTreeIdRules) {
  MakeDomain(admin, "domainA", "Prod");
  auto whole = mgr->GetUnitTree(As(admin), admin.Id, "domainA", "");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->second.size(), 4u);
  auto root = mgr->GetUnitTree(As(admin), admin.Id, "domainA", "domainA@root");
  ASSERT_TRUE(root);
  ASSERT_EQ(root->second.size(), 1u);
  EXPECT_EQ(root->second[0].Name, "/");
  EXPECT_TRUE(root->first.Children.empty());
  auto unit_root = mgr->GetUnitTree(As(admin), admin.Id, "domainA", "unitdomainAa@root");
  ASSERT_TRUE(unit_root);
  EXPECT_EQ(unit_root->second[0].Name, "/a");
  EXPECT_TRUE(unit_root->first.Children.empty());
  auto by_mount = mgr->GetUnitTree(As(admin), admin.Id, "domainA", "mount-anything");
  ASSERT_TRUE(by_mount);
  EXPECT_EQ(by_mount->second.size(), 4u);
  auto sub = mgr->GetUnitTree(As(admin), admin.Id, "domainA", "unitdomainAa");
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->second.size(), 2u);
  EXPECT_EQ(CodeOf(mgr->GetUnitTree(As(admin), admin.Id, "domainA", "unitnothing")), 4000);
  EXPECT_EQ(CodeOf(mgr->GetUnitTree(As(admin), admin.Id, "domainZ", "")), 4002);
}

std::string Msg(const Result<MountPoint>& r) { return r ? "" : r.error().Text(); }

TEST_F(RbacPg, MountingSharedUnits) {
  MakeDomain(admin, "domainA", "Prod");
  MakeDomain(guest, "domainG", "Mine");
  std::string grant = GrantUser(admin, guest, "unit", "unitdomainAa", R"({"domainId":"domainA"})");
  MountUnitReq req{"domainA", "unitdomainAa", grant, "", "domainG", "unitdomainGa", ""};
  auto mp = mgr->MountUnit(As(guest), req);
  ASSERT_TRUE(mp) << Msg(mp);
  EXPECT_EQ(mp->UserIdRemote, admin.Id);
  EXPECT_EQ(mp->Id, "mount-domainA-unitdomainAa-" + grant);

  // Again under the same parent or above it: the local subtree holds it.
  for (std::string parent : {"unitdomainGa", "domainG"}) {
    req.ParentId = parent;
    EXPECT_NE(Msg(mgr->MountUnit(As(guest), req)).find("cycle detected, abort"), std::string::npos) << parent;
  }
  req.ParentId = "unitdomainGc";
  EXPECT_NE(Msg(mgr->MountUnit(As(guest), req)).find("duplicate mount point detected"), std::string::npos);
  // The whole domain with a grant on one unit only.
  MountUnitReq whole{"domainA", "domainA", grant, "", "domainG", "unitdomainGc", ""};
  EXPECT_NE(Msg(mgr->MountUnit(As(guest), whole)).find("failed to get shared unit"), std::string::npos);
  req.DomainId = "domainZ";
  EXPECT_EQ(CodeOf(mgr->MountUnit(As(guest), req)), 4006);
  req.DomainId = "domainG";
  req.ParentId = "unitnothing";
  EXPECT_EQ(CodeOf(mgr->MountUnit(As(guest), req)), 4006);

  auto tree = mgr->GetUnitTree(As(guest), guest.Id, "domainG", "");
  ASSERT_TRUE(tree);
  auto mounted = tree->first.UnitTreeMountPointsAttached();
  ASSERT_EQ(mounted.size(), 1u) << common::ToJson(tree->first);
  EXPECT_FALSE(mounted[0]->MountPoint.Broken);
  EXPECT_EQ(mounted[0]->MountPoint.DomainNameRemote, "Prod");
  EXPECT_EQ(mounted[0]->MountPoint.UnitNameRemote, "/a");
  EXPECT_FALSE(mounted[0]->Children.empty());

  // Revoking the grant leaves the mount, broken and without children.
  ASSERT_TRUE(mgr->DeleteRbacUserAccess(As(admin), grant));
  tree = mgr->GetUnitTree(As(guest), guest.Id, "domainG", "");
  ASSERT_TRUE(tree);
  mounted = tree->first.UnitTreeMountPointsAttached();
  ASSERT_EQ(mounted.size(), 1u);
  EXPECT_TRUE(mounted[0]->MountPoint.Broken);
  EXPECT_TRUE(mounted[0]->Children.empty());

  EXPECT_TRUE(mgr->UnmountUnit(As(guest), "domainG", "mount-nothing"));
  ASSERT_TRUE(mgr->UnmountUnit(As(guest), "domainG", mp->Id));
  auto d = GetDomainById(*nurv, guest.Id, "domainG");
  ASSERT_TRUE(d && *d);
  EXPECT_TRUE((*d)->MountPointsById.empty());
  EXPECT_EQ(CodeOf(mgr->UnmountUnit(As(guest), "domainZ", "x")), 4006);
}

TEST_F(RbacPg, MountingOwnUnitsAndCycles) {
  MakeDomain(guest, "domainG", "Mine");
  MakeDomain(guest, "domainH", "Other");
  // A unit of another own domain, without a grant.
  MountUnitReq req{"domainH", "unitdomainHa", "", "", "domainG", "unitdomainGc", ""};
  auto mp = mgr->MountUnit(As(guest), req);
  ASSERT_TRUE(mp) << Msg(mp);
  EXPECT_EQ(mp->UserIdRemote, guest.Id);
  // The same subtree under itself.
  MountUnitReq self{"domainG", "unitdomainGa", "", "", "domainG", "unitdomainGb", ""};
  EXPECT_NE(Msg(mgr->MountUnit(As(guest), self)).find("cycle detected, abort"), std::string::npos);
  // H's tree would then hold, through a mount, G's subtree that mounts H.
  MountUnitReq back{"domainG", "unitdomainGc", "", "", "domainH", "unitdomainHa", ""};
  EXPECT_NE(Msg(mgr->MountUnit(As(guest), back)).find("cycle detected, abort"), std::string::npos);
  // The whole domain: an empty middle part.
  MountUnitReq whole{"domainH", "domainH", "", "", "domainG", "unitdomainGa", ""};
  auto w = mgr->MountUnit(As(guest), whole);
  ASSERT_TRUE(w) << Msg(w);
  EXPECT_EQ(w->UnitIdRemote, "");
  EXPECT_EQ(w->Id, "mount-domainH--");
}

TEST_F(RbacPg, MutualMountsStayWithinTheDepthLimit) {
  Domain g = MakeDomain(guest, "domainG", "Mine");
  Domain h = MakeDomain(guest, "domainH", "Other");
  auto mount = [&](Domain& d, const std::string& remote) {
    MountPoint mp;
    mp.DomainIdRemote = remote;
    mp.UserIdRemote = guest.Id;
    mp.DomainId = d.Id;
    mp.ParentId = d.Id;
    mp.GenId();
    d.MountPointsById[mp.Id] = mp;
    ASSERT_TRUE(db.Create(d));
  };
  mount(g, "domainH");
  mount(h, "domainG");
  auto tree = mgr->GetUnitTree(As(guest), guest.Id, "domainG", "");
  ASSERT_TRUE(tree);
  auto all = tree->first.UnitTreeMountPointsAttached();
  ASSERT_FALSE(all.empty());
  EXPECT_LE(all.size(), kMaxMountDepth + 1);
  EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](auto* m) { return m->MountPoint.Broken; }));
  EXPECT_FALSE(all.front()->MountPoint.Broken);
}

TEST_F(RbacPg, ConcurrentMountsAreAllKept) {
  MakeDomain(guest, "domainG", "Mine");
  std::vector<std::string> remotes;
  for (int i = 0; i < 8; ++i) {
    remotes.push_back("domainR" + std::to_string(i));
    MakeDomain(guest, remotes.back(), "R" + std::to_string(i));
  }
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (auto& r : remotes) {
    threads.emplace_back([&, r] {
      MountUnitReq req{r, "unit" + r + "a", "", "", "domainG", "domainG", ""};
      if (mgr->MountUnit(As(guest), req)) ++ok;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 8);
  auto d = GetDomainById(*nurv, guest.Id, "domainG");
  ASSERT_TRUE(d && *d);
  EXPECT_EQ((*d)->MountPointsById.size(), 8u);
}

}  // namespace
}  // namespace nurv::rbac
