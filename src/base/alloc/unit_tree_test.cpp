#include <gtest/gtest.h>

#include "base/alloc/domain.h"
#include "base/alloc/unit_path.h"
#include "base/core/req_meta.h"

namespace nurv::base {
namespace {

TEST(UnitPath, RulesInOneTable) {
  struct Case {
    const char *a, *b, *join, *dir, *base;
  };
  const Case cases[] = {
      {"/", "a/b", "/a/b", "/a", "b"},        {"/", "/a//b/", "/a/b", "/a", ""},
      {"/x", "/a/b", "/x/a/b", "/x/a", "b"}, {"/a", "", "/a", "/", ""},
      {"", "", "", ".", "."},                {"/", "/", "/", "/", "/"},
      {"/a", "../b", "/b", "/", "b"},       {"a", "b", "a/b", "a", "b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathJoin(c.a, c.b), c.join) << c.a << " + " << c.b;
    EXPECT_EQ(PathDir(c.join), c.dir) << c.join;
    if (*c.base) {
      EXPECT_EQ(PathBase(c.join), c.base) << c.join;
    }
  }
  EXPECT_EQ(PathBase("/a/b/"), "b");
  EXPECT_EQ(PathBase("///"), "/");
  EXPECT_EQ(PathBase(""), ".");
  EXPECT_EQ(PathClean("/../a"), "/a");
  EXPECT_EQ((Unit{"u", "/", ""}.GetShortName()), "");
  EXPECT_EQ((Unit{"u", "/a/", ""}.GetShortName()), "");
  EXPECT_EQ((Unit{"u", "/a/b", ""}.GetParentPath()), "/a");
  EXPECT_EQ((Unit{"u", "/a", ""}.GetParentPath()), "/");
}

Domain Sample() {
  Domain d;
  d.Id = "domain1";
  d.Desc = "root desc";
  for (auto [id, name] : {std::pair{"ua", "/a"}, {"ub", "/a/b"}, {"uc", "/a/b/c"}, {"uab", "/ab"}}) {
    d.UnitsById[id] = Unit{id, name, ""};
  }
  return d;
}

std::vector<std::string> Names(const std::vector<Unit>& units) {
  std::vector<std::string> out;
  for (const auto& u : units) out.push_back(u.Name);
  return out;
}

TEST(DomainUnits, ListsLookupsAndRenames) {
  Domain d = Sample();
  EXPECT_EQ(Names(d.ListUnitById("ua")), (std::vector<std::string>{"/a/b", "/a/b/c"}));
  EXPECT_TRUE(d.ListUnitById("nope").empty());
  auto by_prefix = d.ListUnitAsMapById("ua");
  EXPECT_TRUE(by_prefix.contains("/ab"));
  EXPECT_FALSE(by_prefix.contains("/a"));
  EXPECT_EQ(d.ListUnitFull().front().Name, "/");
  EXPECT_EQ(d.ListUnitAsMap().at("domain1").Name, "/");
  EXPECT_EQ(d.ListUnitChild().size(), 4u);

  ReqMeta meta;
  EXPECT_EQ(d.GetUnitByName(meta, "a/b")->Id, "ub");
  EXPECT_EQ(d.GetUnitByName(meta, "/a/b/")->Id, "ub");
  EXPECT_EQ(d.GetUnitByName(meta, "a")->Id, "ua");
  EXPECT_FALSE(d.GetUnitByName(meta, "b"));

  d.UpdateUnitNameForChildren("/a", "/x");
  EXPECT_EQ(d.UnitsById["ub"].Name, "/x/b");
  EXPECT_EQ(d.UnitsById["uc"].Name, "/x/b/c");
  EXPECT_EQ(d.UnitsById["ua"].Name, "/a");
  EXPECT_EQ(d.UnitsById["uab"].Name, "/ab");
}

TEST(DomainUnits, TreesAndJsonArrays) {
  Domain d = Sample();
  d.UnitsById["orphan"] = Unit{"orphan", "/missing/o", ""};
  auto tree = d.GetUnitTree();
  EXPECT_EQ(tree.Id, "domain1");
  EXPECT_EQ(tree.ShortName, "/");
  ASSERT_EQ(tree.Children.size(), 2u);  // /a and /ab; the orphan is left out
  EXPECT_EQ(tree.Children[0].FullName, "/a");
  EXPECT_EQ(tree.Children[0].Children[0].Children[0].FullName, "/a/b/c");
  EXPECT_EQ(tree.ListChildIds(), (std::vector<std::string>{"ua", "ub", "uc", "uab"}));
  EXPECT_EQ(d.ListUnitChild().size(), 5u);

  auto sub = d.GetUnitTreeById("ua");
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->ListChildIds(), (std::vector<std::string>{"ub", "uc"}));
  EXPECT_FALSE(d.GetUnitTreeById("nope"));

  auto lone = d.GetUnitTreeRootOnly("nope");
  EXPECT_EQ(lone.Id, "nope");
  EXPECT_EQ(lone.FullName, "");
  EXPECT_EQ(d.GetUnitTreeRootOnly("domain1").Desc, "root desc");
  EXPECT_TRUE(d.GetUnitTreeRootOnly("ua").Children.empty());

  auto shared = d.GetUnitSubtree(d.UnitsById["ua"]);
  EXPECT_EQ(shared.ShortName, "a");
  ASSERT_EQ(shared.Children.size(), 1u);
  EXPECT_EQ(shared.Children[0].Children[0].Id, "uc");

  std::string json = common::ToJson(d.GetUnitTreeRootOnly("ua"));
  EXPECT_NE(json.find(R"("children":[])"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("mounts":[])"), std::string::npos) << json;
  EXPECT_NE(common::ToJson(d.ToDetail()).find(R"("tree":{"id":"domain1")"), std::string::npos);
}

TEST(DomainRulesets, LatestAndDefault) {
  Domain d;
  d.UserId = "u1";
  d.Id = "d1";
  d.BeforeCreate();
  ASSERT_EQ(d.RulesetById.size(), 1u);
  EXPECT_EQ(d.RulesetById.begin()->first, "rsu1d1default");
  EXPECT_EQ(d.GetRuleset("")->Name, "default");
  Ruleset later;
  later.Id = "rs2";
  later.UpdateTime = d.RulesetById.begin()->second.UpdateTime + std::chrono::seconds(5);
  d.RulesetById["rs2"] = later;
  EXPECT_EQ(d.GetRuleset("")->Id, "rs2");
  EXPECT_EQ(d.GetRuleset("nope"), nullptr);
  EXPECT_EQ(d.GetLatestRuleset(), nullptr);
}

MountPoint Mp(std::string remote_unit) {
  MountPoint mp;
  mp.DomainIdRemote = "d1";
  mp.UnitIdRemote = std::move(remote_unit);
  mp.RbacAccessId = "rua1";
  mp.DomainNameRemote = "Finance";
  mp.GenId();
  return mp;
}

TEST(MountedTrees, IdsAndLookups) {
  EXPECT_EQ(Mp("u1").Id, "mount-d1-u1-rua1");
  EXPECT_EQ(Mp("").Id, "mount-d1--rua1");
  Domain d;
  EXPECT_FALSE(d.GetMountPoint("mount-d1-u1-rua1-unitx"));
  d.MountPointsById["mount-d1-u1-rua1"] = Mp("u1");
  EXPECT_TRUE(d.GetMountPoint("mount-d1-u1-rua1-unitx"));
  EXPECT_FALSE(d.GetMountPoint("mount-d1-u1"));
}

TEST(MountedTrees, ConvertAndAttach) {
  Domain remote;
  remote.Id = "domainR";
  remote.UnitsById["ua"] = Unit{"ua", "/a", ""};
  remote.UnitsById["ub"] = Unit{"ub", "/a/b", ""};
  MountPoint whole = Mp("");
  whole.DomainIdRemote = "domainR";
  whole.GenId();
  auto root = remote.GetUnitTree().ToUnitTreeMount(whole);
  EXPECT_EQ(root.ShortName, "Finance");
  EXPECT_EQ(root.FullName, "/Finance");
  EXPECT_EQ(root.Children[0].Children[0].FullName, "/Finance/a/b");
  EXPECT_EQ(root.Children[0].Children[0].ShortName, "b");
  EXPECT_EQ(root.Id, whole.Id + "-domainR");
  MountPoint renamed = whole;
  renamed.NameOverride = "Ops";
  EXPECT_EQ(remote.GetUnitTree().ToUnitTreeMount(renamed).FullName, "/Ops");

  // A remote tree carrying its own mount below /p keeps that mount's ids.
  UnitTree p = NewUnitTree(Unit{"up", "/p", ""});
  UnitTreeMount nested;
  nested.MountPoint = Mp("uc");
  nested.MountPoint.Id = "mount-d9-uc-rua9";
  nested.Id = "mount-d9-uc-rua9-uc";
  nested.FullName = "/p/C";
  UnitTreeMount k;
  k.MountPoint = nested.MountPoint;
  k.Id = "mount-d9-uc-rua9-uk";
  k.FullName = "/p/C/k";
  nested.Children.push_back(k);
  p.Mounts.push_back(nested);
  auto conv = p.ToUnitTreeMount(whole);
  ASSERT_EQ(conv.Children.size(), 1u);
  EXPECT_EQ(conv.Children[0].FullName, "/Finance/p/C");
  EXPECT_EQ(conv.Children[0].Children[0].FullName, "/Finance/p/C/k");
  EXPECT_EQ(conv.Children[0].Id, "mount-d9-uc-rua9-uc");

  // Attach under a local unit /x and under the root.
  Domain local;
  local.Id = "domainL";
  local.UnitsById["ux"] = Unit{"ux", "/x", ""};
  auto tree = local.GetUnitTree();
  std::vector<UnitTreeMount> mounts{root};
  mounts[0].MountPoint.ParentId = "ux";
  tree.MergeUnitTreeMount(mounts);
  ASSERT_EQ(tree.Children[0].Mounts.size(), 1u);
  EXPECT_EQ(tree.Children[0].Mounts[0].FullName, "/x/Finance");
  EXPECT_EQ(tree.Children[0].Mounts[0].Children[0].Children[0].FullName, "/x/Finance/a/b");
  auto at_root = local.GetUnitTree();
  std::vector<UnitTreeMount> mounts2{root};
  mounts2[0].MountPoint.ParentId = "domainL";
  at_root.MergeUnitTreeMount(mounts2);
  EXPECT_EQ(at_root.Mounts[0].FullName, "/Finance");

  // Lookups over the attached mounts, nested ones included.
  at_root.Children[0].Mounts.push_back(conv);  // conv's own root is not a mount root; its nested mount is
  auto roots = at_root.UnitTreeMountPointsAttached();
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0]->Id, whole.Id + "-domainR");
  EXPECT_EQ(roots[1]->Id, "mount-d9-uc-rua9-uc");
  EXPECT_TRUE(at_root.MountPointsAsMap().contains("mount-d9-uc-rua9"));
  EXPECT_NE(at_root.GetUnitTreeMount("mount-d9-uc-rua9"), nullptr);
  EXPECT_EQ(at_root.GetUnitTreeMount("mount-none"), nullptr);
  EXPECT_TRUE(at_root.ListAllIdsAsMap().contains("domainR"));
}

TEST(MountedTrees, CycleRefused) {
  // Domain A holds, under a1, a mount of unit b1 of domain B.
  Domain a;
  a.Id = "domainA";
  a.UnitsById["a1"] = Unit{"a1", "/a1", ""};
  Domain b;
  b.Id = "domainB";
  b.UnitsById["b0"] = Unit{"b0", "/b0", ""};
  b.UnitsById["b1"] = Unit{"b1", "/b0/b1", ""};
  MountPoint mp;
  mp.DomainIdRemote = "domainB";
  mp.UnitIdRemote = "b1";
  mp.RbacAccessId = "rua1";
  mp.ParentId = "a1";
  mp.GenId();
  std::vector<UnitTreeMount> mounts{b.GetUnitTreeById("b1")->ToUnitTreeMount(mp)};
  auto remote = *a.GetUnitTreeById("a1");
  remote.MergeUnitTreeMount(mounts);
  // Mounting a1 into B under its root, under b1 or under b0 is a cycle.
  for (const char* parent : {"domainB", "b1", "b0"}) {
    UnitTree local = parent == std::string("domainB") ? b.GetUnitTree() : *b.GetUnitTreeById(parent);
    EXPECT_TRUE(local.HasCycle(remote) || remote.HasCycle(local)) << parent;
  }
  Domain c;
  c.Id = "domainC";
  EXPECT_FALSE(c.GetUnitTree().HasCycle(remote));
}

}  // namespace
}  // namespace nurv::base
