#include <gtest/gtest.h>

#include <thread>

#include <fmt/format.h>

#include "base/core/req_meta.h"
#include "base/db/nurvdb_vtag.h"
#include "base/db/security_pg_fixture_test_util.h"

namespace nurv::base {
namespace {

using VTagPg = testing::SecurityDbTest;

VTagMappingGroup Group(std::string id, std::string acc, std::string key, std::string val) {
  VTagMappingGroup g;
  g.Id = std::move(id);
  g.UserId = "user1";
  g.AccountId = std::move(acc);
  g.KeyId = std::move(key);
  g.ValId = std::move(val);
  return g;
}

std::string Nrn(const std::string& user, const std::string& acc, int i) {
  return fmt::format("nurv:{}:tencent:{}:o:cvm:r:ins:od::i-{}", user, acc, i);
}

struct MarkFixture : VTagPg {
  Account acc;
  ReqMeta meta;
  void SetUp() override {
    VTagPg::SetUp();
    acc.Id = "acc1";
    acc.UserId = "user1";
    acc.Type = "tencent";
    auto u = std::make_shared<User>();
    u->Id = "user1";
    meta.User = u;
  }
  std::string TagsOf(const std::string& nrn) {
    auto r = db.Exec("SELECT tags::text || ' ' || tags_to_group::text FROM v_tag_resource_mark WHERE id = ?", nrn);
    return r->empty() ? "gone" : std::string(r->Text(0, 0));
  }
};

TEST_F(VTagPg, KeysNamesValuesAndDuplicates) {
  ASSERT_TRUE(CreateVTagKey(*nurv, "u1", "cost owner", {"a", " ", "a"}));
  auto dup = CreateVTagKey(*nurv, "u1", "cost  owner", {});
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().Text(), "duplicate virtual tag key");
  auto k = GetVTagsWithKeyName(*nurv, "u1", "costowner").value().value();
  ASSERT_EQ(k.Values.size(), 2u);
  EXPECT_NE(k.Values[0].Id, k.Values[1].Id);
  EXPECT_TRUE(k.Values[0].Id.starts_with("vtval"));
  EXPECT_EQ(k.Values[0].Id.size(), 25u);

  EXPECT_FALSE(GetVTags(*nurv, "u1", "nope").value().has_value());
  EXPECT_EQ(GetVTagsKey(*nurv, "u1", "nope").error().Text(), "bad vtag key ID");

  // A rename to another key's name is refused; blanks leave the name.
  ASSERT_TRUE(CreateVTagKey(*nurv, "u1", "team", {}));
  auto team = GetVTagsWithKeyName(*nurv, "u1", "team").value().value();
  auto clash = UpdateVTagKeyDesc(*nurv, "u1", team.KeyId, "cost owner");
  ASSERT_FALSE(clash);
  EXPECT_EQ(clash.error().Text(), "duplicate virtual tag key");
  ASSERT_TRUE(UpdateVTagKeyDesc(*nurv, "u1", team.KeyId, "   "));
  EXPECT_EQ(GetVTagsKey(*nurv, "u1", team.KeyId).value().Key, "team");
  // Another user's key: success, nothing changes.
  ASSERT_TRUE(AddVTagVal(*nurv, "u2", team.KeyId, {"x"}));
  EXPECT_TRUE(GetVTagsKey(*nurv, "u1", team.KeyId).value().Values.empty());

  // Concurrent value additions all survive.
  std::vector<std::thread> ts;
  for (int i = 0; i < 8; ++i) {
    ts.emplace_back([&, i] { EXPECT_TRUE(AddVTagVal(*nurv, "u1", team.KeyId, {fmt::format("v{}", i)})); });
  }
  for (auto& t : ts) t.join();
  auto vals = GetVTagsKey(*nurv, "u1", team.KeyId).value().Values;
  EXPECT_EQ(vals.size(), 8u);

  ASSERT_TRUE(UpdateVTagValueDesc(*nurv, "u1", team.KeyId, vals[0].Id, "re named"));
  EXPECT_EQ(GetVTagsKey(*nurv, "u1", team.KeyId).value().Values[0].Value, "renamed");
  for (const auto& v : vals) ASSERT_TRUE(deleteVTagValueRecord(db, "u1", team.KeyId, v.Id));
  EXPECT_TRUE(GetVTagsKey(*nurv, "u1", team.KeyId).value().Values.empty());
  EXPECT_EQ(db.Exec("SELECT \"values\"::text FROM v_tag_key WHERE id = ?", team.KeyId)->Text(0, 0), "[]");
}

TEST_F(MarkFixture, InlineTaggingMergesAndRemovalStrips) {
  std::vector<std::string> ids;
  for (int i = 0; i < 2500; ++i) ids.push_back(Nrn("user1", "acc1", i));
  ids.push_back(ids[0]);  // listed twice within one chunk
  ASSERT_TRUE(TagVTagUnitsInline(*nurv, meta, acc, "K", "V1", "G1", ids, {}));
  EXPECT_EQ(db.Exec("SELECT count(*) FROM v_tag_resource_mark")->Int(0, 0).value(), 2500);

  const auto& n0 = ids[0];
  ASSERT_TRUE(TagVTagUnitsInline(*nurv, meta, acc, "K", "V2", "G2", {n0}, {}));
  ASSERT_TRUE(TagVTagUnitsInline(*nurv, meta, acc, "L", "W", "G3", {n0, ids[1]}, {}));
  EXPECT_EQ(TagsOf(n0), R"({"K": "V2", "L": "W"} {"LW": "G3", "KV1": "G1", "KV2": "G2"})");

  auto bad = TagVTagUnitsInline(*nurv, meta, acc, "K", "V", "G", {Nrn("user1", "acc2", 1)}, {});
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().Text().starts_with("bad resource "));

  // Untagging G1 leaves the pair K -> V2 of G2 alone; G2 removes it.
  auto g1 = Group("G1", "", "K", "V1");
  ASSERT_TRUE(UntagVTagMappingGroup(db, "user1", g1));
  EXPECT_EQ(TagsOf(ids[5]), "gone");
  EXPECT_EQ(TagsOf(n0), R"({"K": "V2", "L": "W"} {"LW": "G3", "KV1": "G1", "KV2": "G2"})");

  // Removing value V2 of K from {K: V2, L: W} leaves {L: W}.
  ASSERT_TRUE(DeleteVTagResourceMark(*nurv, "user1", "K", "V2"));
  EXPECT_EQ(TagsOf(n0), R"({"L": "W"} {"LW": "G3", "KV1": "G1"})");
  ASSERT_TRUE(DeleteVTagResourceMark(*nurv, "user1", "L", ""));
  EXPECT_EQ(TagsOf(n0), "gone");
  EXPECT_EQ(db.Exec("SELECT count(*) FROM v_tag_resource_mark")->Int(0, 0).value(), 0);
}

TEST_F(MarkFixture, ConcurrentTaggersOfOneMarkLoseNothing) {
  std::vector<std::string> ids;
  for (int i = 0; i < 300; ++i) ids.push_back(Nrn("user1", "acc1", i));
  std::vector<std::thread> ts;
  for (int k = 0; k < 4; ++k) {
    ts.emplace_back([&, k] {
      auto key = fmt::format("K{}", k);
      EXPECT_TRUE(TagVTagUnitsInline(*nurv, meta, acc, key, "V", "G" + key, ids, {}));
    });
  }
  for (auto& t : ts) t.join();
  EXPECT_EQ(db.Exec("SELECT count(*) FROM v_tag_resource_mark WHERE "
                    "(SELECT count(*) FROM jsonb_object_keys(tags)) = 4")->Int(0, 0).value(),
            300);
}

TEST_F(MarkFixture, NamesToResourcesAndMaterialise) {
  ASSERT_TRUE(CreateVTagKey(*nurv, "user1", "env", {"prod", "dev"}));
  auto k = GetVTagsWithKeyName(*nurv, "user1", "env").value().value();
  const auto& prod = k.Values[0].Id;
  ASSERT_TRUE(TagVTagUnitsInline(*nurv, meta, acc, k.KeyId, prod, "G1", {Nrn("user1", "acc1", 1)}, {}));
  ASSERT_TRUE(TagVTagUnitsInline(*nurv, meta, acc, k.KeyId, k.Values[1].Id, "G2", {Nrn("user1", "acc1", 2)}, {}));
  struct Case {
    std::vector<std::string> names;
    size_t want;
  };
  for (const auto& c : std::vector<Case>{{{}, 2}, {{"prod"}, 1}, {{"missing"}, 0}, {{"missing", "dev"}, 1}}) {
    auto r = ListNrnWithVTagValuesWithName(*nurv, "user1", "acc1", "env", c.names);
    ASSERT_TRUE(r) << r.error().Text();
    EXPECT_EQ(r->Nrns.size(), c.want) << fmt::format("{}", fmt::join(c.names, ","));
  }
  auto f = ListVTagValNRNFilters(*nurv, "user1", "acc1", k.KeyId).value();
  EXPECT_EQ(f.Nrns.size(), 2u);

  auto g = Group("G1", "acc1", k.KeyId, prod);
  g.Includes.Dimensions.push_back(Dimension{"service", {"cvm"}});
  EXPECT_EQ(MaterializeVTagMappingGroup(*nurv, g).value(), 1);
  EXPECT_TRUE(g.Includes.Dimensions.empty());
  auto stored = GetVTagMappingGroupWithId(*nurv, "user1", "G1").value().value();
  EXPECT_EQ(stored.Nrns, std::vector<std::string>{Nrn("user1", "acc1", 1)});
  auto none = Group("G9", "acc1", k.KeyId, "x");
  none.Includes.Dimensions.push_back(Dimension{"service", {"cvm"}});
  EXPECT_EQ(MaterializeVTagMappingGroup(*nurv, none).value(), 0);
  EXPECT_FALSE(none.Includes.Dimensions.empty());
}

TEST_F(MarkFixture, DimUnitsCheckResolveAndTag) {
  ABillGroupRowDimList dims{ABillGroupRowDim{"service", GroupKey{"cvm", ""}}};
  VTagPickedUnit unit{GetId(dims), dims};
  VTagPickedUnit forged{"dim-forged", dims};
  auto forged_check = CheckVTagUnits(acc, {"dim-forged"}, {forged});
  ASSERT_FALSE(forged_check);
  EXPECT_EQ(forged_check.error().Text(), "bad unit dim-forged");

  auto unknown = ResolveVTagDimUnits(*nurv, meta, acc, {unit.Id}, {});
  ASSERT_FALSE(unknown);
  EXPECT_TRUE(IsVTagUnitUnknown(unknown.error()));
  EXPECT_EQ(unknown.error().Text(), "unknown vtag unit: " + unit.Id);

  ASSERT_TRUE(TagVTagUnitsInline(*nurv, meta, acc, "K", "V", "G", {unit.Id}, {unit}));
  auto marks = db.Exec("SELECT id FROM v_tag_dim_mark");
  ASSERT_TRUE(marks);
  EXPECT_TRUE(std::string(marks->Text(0, 0)).starts_with("vtdm-"));
  // Now stored, the id resolves without the request sending the unit.
  auto resolved = ResolveVTagDimUnits(*nurv, meta, acc, {unit.Id}, {});
  ASSERT_TRUE(resolved) << resolved.error().Text();
  EXPECT_EQ(resolved->front().DimList.size(), 1u);
  EXPECT_EQ(VTagDimMarkValues(*nurv, "user1", "acc1", "K").value().at(unit.Id), "V");
}

}  // namespace
}  // namespace nurv::base
