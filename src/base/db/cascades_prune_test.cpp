#include <gtest/gtest.h>

#include "base/db/cascades_prune.h"

namespace nurv::base {
namespace {

deletedReference ValueRef() {
  deletedReference r;
  r.owner = "u1";
  r.tagID = "vtkeyK";
  r.tagName = "team";
  r.valueID = "vtvalA";
  r.valueName = "blue";
  return r;
}

TEST(PruneJSON, NarrowsDropsAndLeavesOthersAlone) {
  struct Case {
    const char* name;
    const char* raw;
    bool whole_key;
    const char* want;  // "" when unchanged
    bool drop;
  };
  const Case cases[] = {
      {"value id narrowed", R"({"tag":{"key":"vtag::vtkeyK","values":["vtvalA","x"]}})", false,
       R"({"tag":{"key":"vtag::vtkeyK","values":["x"]}})", false},
      {"key text form, last value", R"({"key":"vtag::team","values":["vtvalA","blue"]})", false,
       R"({"key":"vtag::team","values":[]})", true},
      {"whole key drops unchanged", R"({"key":"vtag::team","values":["x"]})", true, "", true},
      {"group key of the value", R"({"groupBy":"vtag::vtkeyK","groupKey":"blue"})", false, "", true},
      {"deep drop", R"({"a":[{"b":{"key":"vtag::team"}}]})", true, "", true},
      {"other tag", R"({"key":"vtag::other","values":["vtvalA"]})", false, "", false},
  };
  for (const auto& c : cases) {
    auto ref = ValueRef();
    if (c.whole_key) ref.valueID = ref.valueName = "";
    auto got = ref.pruneJSON("u1", c.raw);
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(got->Drop, c.drop) << c.name;
    EXPECT_EQ(got->Changed, std::string(c.want) != "") << c.name;
    if (got->Changed) {
      EXPECT_EQ(got->Raw, c.want) << c.name;
    }
    // Another user's document is never pruned.
    auto other = ref.pruneJSON("u2", c.raw);
    EXPECT_FALSE(other->Changed || other->Drop) << c.name;
  }
  auto bad = ValueRef().pruneJSON("u1", "{not json");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().Text().starts_with("invalid referenced filter: "));
}

TEST(DeletedReference, UnitRefThroughDomainMountsAndGrants) {
  deletedReference r;
  r.owner = "u1";
  r.domain = "D";
  r.removedMounts["u2"] = {"mount-M"};
  r.grants = {"rua1"};
  EXPECT_TRUE(r.unitRef("u1", "", "D@root", ""));
  EXPECT_FALSE(r.unitRef("u2", "", "D@root", ""));
  EXPECT_TRUE(r.unitRef("u2", "", "mount-M-x", ""));
  EXPECT_TRUE(r.unitRef("u2", "", "mount-M", ""));
  EXPECT_FALSE(r.unitRef("u2", "", "mount-Mx", ""));
  EXPECT_TRUE(r.unitRef("u3", "", "", "rua1"));

  deletedReference u;
  u.owner = "u1";
  u.units = {"unitA"};
  EXPECT_TRUE(u.unitRef("u1", "", "unitA@root", ""));
  EXPECT_FALSE(u.unitRef("u1", "D", "unitB", ""));
  std::vector<UnitMapping> list{{"unitA", 1}, {"unitB@root", 1}};
  EXPECT_FALSE(u.pruneUnits("u2", list));
  EXPECT_TRUE(u.pruneUnits("u1", list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].UnitId, "unitB@root");
}

TEST(DeletedReference, EditMappingResetsOrNarrows) {
  auto mapping = [] {
    MonthlyMapping m;
    AccountMapping a;
    a.AccountId = "acc";
    a.GroupBy = "vtag::vtkeyK";
    a.GroupMappingList = {GroupMapping{"blue", "", {}, {}}, GroupMapping{"red", "", {}, {}}};
    a.IsResourceMapping = true;
    m.AccountMappingList = {a};
    return m;
  };
  auto whole = ValueRef();
  whole.valueID = whole.valueName = "";
  auto m = mapping();
  EXPECT_TRUE(whole.editMapping("u1", m).value());
  EXPECT_EQ(m.AccountMappingList[0].GroupBy, "total");
  EXPECT_TRUE(m.AccountMappingList[0].GroupMappingList.empty());
  EXPECT_FALSE(m.AccountMappingList[0].IsResourceMapping);

  auto v = mapping();
  EXPECT_TRUE(ValueRef().editMapping("u1", v).value());
  ASSERT_EQ(v.AccountMappingList[0].GroupMappingList.size(), 1u);
  EXPECT_EQ(v.AccountMappingList[0].GroupMappingList[0].GroupKey, "red");
}

TEST(DeletedReference, AnomalyEntriesAndLegacyGroups) {
  deletedReference r;
  r.owner = "u1";
  r.units = {"unitA"};
  r.account = "acc";
  std::vector<UnitAnomalyParamsEV2> units{{{"unit", "unitA@root", "daily"}, {}},
                                          {{"account", "acc", "daily"}, {}},
                                          {{"unit", "unitB", "daily"}, {}}};
  EXPECT_TRUE(pruneReferenceEntries(r, "u1", units).value());
  ASSERT_EQ(units.size(), 1u);
  EXPECT_EQ(units[0].Key.GroupId, "unitB");

  auto t = ValueRef();
  AccountAnomalyParamsE legacy;
  AccountAnomalyParamsByGroup g;
  g.GroupBy = "vtag::team";
  g.Groups.push_back(AccountAnomalyParamsGroup{GroupKey{"blue", ""}, {}});
  g.Groups.push_back(AccountAnomalyParamsGroup{GroupKey{"red", ""}, {}});
  legacy.ByGroup.push_back(g);
  EXPECT_TRUE(pruneLegacyAnomaly(t, legacy));
  ASSERT_EQ(legacy.ByGroup[0].Groups.size(), 1u);
  t.valueID = t.valueName = "";
  EXPECT_TRUE(pruneLegacyAnomaly(t, legacy));
  EXPECT_TRUE(legacy.ByGroup.empty());
}

}  // namespace
}  // namespace nurv::base
