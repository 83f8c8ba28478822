#include <gtest/gtest.h>

#include "base/contract/fake/fake_provider.h"
#include "base/contract/rbac_shared.h"
#include "base/core/req_meta.h"
#include "base/db/nurvdb_accounts.h"
#include "base/db/nurvdb_mapping_view.h"
#include "base/db/security_pg_fixture_test_util.h"
#include "error/nerr.h"

namespace nurv::base {
namespace {

ABillGroupRowDimList Row(std::string service, std::string region) {
  ABillGroupRowDimList dims;
  dims.push_back(ABillGroupRowDim{"service", GroupKey{std::move(service), ""}});
  dims.push_back(ABillGroupRowDim{"region", GroupKey{std::move(region), ""}});
  return dims;
}

// Grants: "rua-ok" narrows to region r1, "rua-bad" carries a filter that does
// not read, anything else is refused.
class FakeShared : public RbacSharedAccountManager {
 public:
  Result<std::vector<std::string>> ListAllSharedAccountIds(std::string_view) override {
    return std::vector<std::string>{};
  }
  Status UpdateMetaForSharedAccount(ReqMeta& meta, std::string_view access_id, std::string_view) override {
    if (access_id == "rua-ok") {
      meta.Payload[std::string(kRbacIncludesKey)] = R"({"dimensions":[{"key":"region","values":["r1"]}]})";
      return Ok();
    }
    if (access_id == "rua-bad") {
      meta.Payload[std::string(kRbacIncludesKey)] = "{not json";
      return Ok();
    }
    return Fail(nerr::BadRbacAccess());
  }
};

class MappingViewPg : public testing::SecurityDbTest {
 protected:
  void SetUp() override {
    SecurityDbTest::SetUp();
    fake = FakeProvider::Of("TencentCloud");
    ASSERT_TRUE(fake);
    fake->OnListBillGroupDimsByMonth = [this](const ReqMeta&, const Account& a,
                                              const GetABillGroupDimByMonthReq& req) -> Result<std::vector<GroupDimByMonth>> {
      requests[a.Id] = req;
      GroupDimByMonth d;
      d.Month = req.ByMonth.at(0).Month;
      d.GroupBy = req.ByMonth.at(0).GroupBy;
      d.GroupKeys = {GroupKey{"A", "a"}, GroupKey{"B", "b"}};
      d.RowsByKey["B"] = {Row("B", "r1"), Row("B", "r2")};
      return std::vector<GroupDimByMonth>{d};
    };
    registered.emplace(fake);
    units["u1"] = Unit{"u1", "/One", ""};
    units["u2"] = Unit{"u2", "/Two", ""};
  }
  Account Add(std::string user_id, std::string name, std::string location = "china") {
    Account a;
    a.UserId = std::move(user_id);
    a.Name = std::move(name);
    a.Type = "TencentCloud";
    a.Location = std::move(location);
    EXPECT_TRUE(CreateAccount(*nurv, a));
    return a;
  }
  ReqMeta Meta(std::string user_id) {
    ReqMeta m;
    m.Claim = CustomClaims{};
    m.Claim->UserId = std::move(user_id);
    return m;
  }
  AccountMapping Mapping(const Account& a, std::string access = "") {
    AccountMapping am;
    am.AccountId = a.Id;
    am.RbacAccessId = std::move(access);
    am.GroupBy = "service";
    return am;
  }

  std::shared_ptr<FakeProvider> fake;
  std::optional<ScopedProvider> registered;
  std::map<std::string, GetABillGroupDimByMonthReq> requests;
  std::map<std::string, Unit> units;
  FakeShared shared;
};

TEST_F(MappingViewPg, CoveragesNamesAndOrder) {
  Account mine = Add("me", "zeta", "global");
  Account rows = Add("me", "alpha");
  MonthlyMapping m = NewMonthlyMapping("2025-03");
  AccountMapping first = Mapping(mine);
  GroupMapping a;
  a.GroupKey = "A";
  a.UnitMappingList = {{"u1", 0.6}, {"gone", 0}};
  GroupMapping absent;
  absent.GroupKey = "Z";
  absent.UnitMappingList = {{"u1", 1}};
  first.GroupMappingList = {a, absent};
  AccountMapping second = Mapping(rows);
  GroupMapping direct;
  direct.GroupKey = "A";
  direct.UnitMappingList = {{"u1", 1.0}};
  GroupMapping by_rows;
  by_rows.GroupKey = "B";
  by_rows.GroupRowMappingList = {GroupRowMapping{Row("B", "r1"), {{"u1", 0.6}, {"u2", 0.4}}},
                                 GroupRowMapping{Row("B", "r2"), {{"u2", 0.5}}}};
  second.GroupMappingList = {direct, by_rows};
  m.AccountMappingList = {first, second};

  auto view = ToExt(m, Meta("me"), &shared, *nurv, units, "rs1");
  ASSERT_TRUE(view) << view.error().Text();
  ASSERT_EQ(view->AccountMappingList.size(), 2u);
  const auto& top = view->AccountMappingList[0];
  EXPECT_EQ(top.AccountName, "alpha");
  EXPECT_NEAR(top.Coverage, 0.8333, 1e-12);
  EXPECT_EQ(top.Currency, "CNY");
  const auto* b = top.GetGroupMappingExt("B");
  ASSERT_NE(b, nullptr);
  EXPECT_NEAR(b->Coverage, 0.75, 1e-12);
  EXPECT_EQ(b->GroupRowMappingList[0].UnitMappingList[0].UnitName, "/One");

  const auto& low = view->AccountMappingList[1];
  EXPECT_EQ(low.Currency, "USD");
  EXPECT_NEAR(low.Coverage, 0.3, 1e-12);
  ASSERT_EQ(low.GroupMappingList.size(), 3u);  // A, B from the bill, Z absent from it
  EXPECT_EQ(low.GroupMappingList[0].GroupKey, "A");
  EXPECT_EQ(low.GroupMappingList[1].GroupKey, "B");
  EXPECT_TRUE(low.GroupMappingList[1].Exist);
  EXPECT_FALSE(low.GetGroupMappingExt("Z")->Exist);
  EXPECT_EQ(low.GetGroupMappingExt("Z")->Coverage, 0);
  EXPECT_TRUE(low.GetGroupMappingExt("A")->UnitMappingList[0].Exist);
  EXPECT_NEAR(view->Coverage, (0.6 + 0 + 1.0 + 1.0 + 0.5) / 5, 1e-4);
  std::string json = common::ToJson(*view);
  EXPECT_EQ(json.find("List\":null"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("groupRowMappingList":[])"), std::string::npos);

  auto [rest, found] = low.GetGroupAndUnitCoverage(kUncategorizedUnitId, "A");
  EXPECT_TRUE(found);
  EXPECT_NEAR(rest, 0.4, 1e-12);
  EXPECT_FALSE(low.GetGroupAndUnitCoverage("u1", "nope").second);
}

TEST_F(MappingViewPg, OwnAccountsOfOthersAndDeletedAccountsAreLeftOut) {
  Account mine = Add("me", "mine");
  Account theirs = Add("someone-else", "theirs");
  MonthlyMapping m = NewMonthlyMapping("2025-03");
  AccountMapping deleted;
  deleted.AccountId = "account-gone";
  m.AccountMappingList = {Mapping(mine), Mapping(theirs), deleted};
  auto view = ToExt(m, Meta("me"), &shared, *nurv, units, "rs1");
  ASSERT_TRUE(view) << view.error().Text();
  ASSERT_EQ(view->AccountMappingList.size(), 1u);
  EXPECT_EQ(view->AccountMappingList[0].AccountId, mine.Id);
  EXPECT_EQ(fake->CountOf("ListBillGroupDimsByMonth"), 1u);
}

TEST_F(MappingViewPg, GrantsNarrowOrEndTheBuild) {
  Account theirs = Add("owner", "shared");
  MonthlyMapping ok = NewMonthlyMapping("2025-03");
  ok.AccountMappingList = {Mapping(theirs, "rua-ok")};
  auto view = ToExt(ok, Meta("me"), &shared, *nurv, units, "rs1");
  ASSERT_TRUE(view) << view.error().Text();
  ASSERT_EQ(requests[theirs.Id].Includes.Dimensions.size(), 1u);
  EXPECT_EQ(requests[theirs.Id].Includes.Dimensions[0].Values, std::vector<std::string>{"r1"});

  for (const char* grant : {"rua-bad", "rua-missing"}) {
    requests.clear();
    MonthlyMapping m = NewMonthlyMapping("2025-03");
    m.AccountMappingList = {Mapping(theirs, grant)};
    auto refused = ToExt(m, Meta("me"), &shared, *nurv, units, "rs1");
    ASSERT_FALSE(refused) << grant;
    EXPECT_TRUE(refused.error().IsCoded()) << grant;
    EXPECT_TRUE(requests.empty()) << grant;  // never asked without the grant's filter
  }
}

TEST_F(MappingViewPg, FailingProviderLeavesTheAccountWithoutGroups) {
  Account mine = Add("me", "mine");
  fake->FailWith("ListBillGroupDimsByMonth", nerr::BillingNotSupported());
  MonthlyMapping m = NewMonthlyMapping("2025-03");
  AccountMapping am = Mapping(mine);
  GroupMapping a;
  a.GroupKey = "A";
  a.UnitMappingList = {{"u1", 0.6}};
  am.GroupMappingList = {a};
  m.AccountMappingList = {am};
  auto view = ToExt(m, Meta("me"), &shared, *nurv, units, "rs1");
  ASSERT_TRUE(view);
  const auto& acc = view->AccountMappingList[0];
  EXPECT_FALSE(acc.IsBillAvailable);
  EXPECT_FALSE(acc.GroupMappingList[0].Exist);
  EXPECT_EQ(acc.Coverage, 0);
}

}  // namespace
}  // namespace nurv::base
