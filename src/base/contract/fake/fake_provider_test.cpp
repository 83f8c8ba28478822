#include "base/contract/fake/fake_provider.h"

#include <gtest/gtest.h>

#include "base/core/req_meta.h"
#include "base/contract/provider_optional.h"
#include "error/nerr.h"

namespace nurv::base {
namespace {

Account AccountOf(std::string id) {
  Account a;
  a.Id = std::move(id);
  a.Type = "TencentCloud";
  a.Credentials = {{"accessKey", "AK"}, {"secretKey", "SK"}};
  return a;
}

TEST(FakeProvider, DefaultsFollowTheContract) {
  auto fake = FakeProvider::Of("TencentCloud");
  ASSERT_TRUE(fake);
  EXPECT_EQ(fake->GetDef()->Index, 7);
  ReqMeta meta;
  Account a = AccountOf("a1");

  auto code_of = [](const auto& r) { return r ? 0 : r.error().Code(); };
  EXPECT_EQ(code_of(fake->ListBills(meta, a, ListABillReq{})), 5000);
  EXPECT_EQ(code_of(fake->SyncBills(meta, a, SyncBillsReq{})), 5000);
  EXPECT_EQ(code_of(fake->ListUsageV2(meta, a, ListUsageReqV2{})), 5000);
  EXPECT_EQ(code_of(fake->ListRBills(meta, a, ListRBillsReq{})), 5003);
  EXPECT_EQ(code_of(fake->GetResourceMetricsV2(meta, a, GetResourceMetricsReqV2{})), 5003);
  EXPECT_EQ(code_of(fake->TagSummary(meta, a)), 5003);
  EXPECT_EQ(code_of(fake->AddDiscount(meta, a, AddDiscountReq{})), 5004);
  EXPECT_EQ(code_of(fake->ListDiscounts(meta, a)), 5004);
  EXPECT_TRUE(IsUnsupported(fake->ExportBills(meta, a, ExportBillsReq{}).error()));
  EXPECT_FALSE(IsUnsupportedCode(5005));
  EXPECT_FALSE(IsUnsupportedCode(4999));

  EXPECT_EQ(common::ToJson(fake->CheckCred(meta, a)), R"({"code":"UNSUPPORTED","message":"UNSUPPORTED","data":"UNSUPPORTED"})");
  EXPECT_FALSE(fake->IsDiscountSupported());
  EXPECT_FALSE(fake->HasResourceBill(a));
  EXPECT_FALSE(fake->IsAccountServerSupported(meta).Supported);
  auto filter = fake->IsFilterSupported(meta, a);
  ASSERT_TRUE(filter);
  EXPECT_FALSE(*filter);

  // The virtual-tag answers of an adapter without virtual tags.
  auto raw = fake->ListVTagResourceRaw(meta, a, ListVTagResourceRawReq{});
  ASSERT_TRUE(raw);
  EXPECT_EQ(common::ToJson(raw->first), "[]");
  EXPECT_EQ(raw->second, 0);
  auto detail = fake->GetVTagMappingAccountDetail(meta, a, GetVTagMappingAccountDetailReq{});
  ASSERT_TRUE(detail);
  EXPECT_EQ(common::ToJson(*detail), R"({"assigned":0,"total":0,"valueList":[],"groupList":[]})");
  EXPECT_EQ(code_of(fake->TagVTagResource(meta, a, TagVTagResourceReq{})), 5000);

  fake->RemoveSensitive(a);
  EXPECT_EQ(a.Credentials.at("secretKey"), "**********");
}

TEST(FakeProvider, HandlersFailuresAndRecordedCalls) {
  auto fake = FakeProvider::Of("aws");
  ASSERT_TRUE(fake);
  fake->OnListBills = [](const ReqMeta&, const Account& account, const ListABillReq& req) -> Result<ABillList> {
    ABill bill;
    bill.Id = account.Id;
    bill.GroupBy = req.Query.GroupBy;
    return ABillList{bill};
  };
  fake->OnHasResourceBill = [](const Account& a) { return a.Id == "a2"; };
  ReqMeta meta;
  ListABillReq req;
  req.Query.GroupBy = "service";
  auto bills = fake->ListBills(meta, AccountOf("a1"), req);
  ASSERT_TRUE(bills);
  ASSERT_EQ(bills->size(), 1u);
  EXPECT_EQ((*bills)[0].GroupBy, "service");
  EXPECT_FALSE(fake->HasResourceBill(AccountOf("a1")));
  EXPECT_TRUE(fake->HasResourceBill(AccountOf("a2")));

  fake->FailWith("ListBills", nerr::BadAccount());
  auto failed = fake->ListBills(meta, AccountOf("a3"), req);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Code(), 3003);
  fake->ClearFailure("ListBills");
  EXPECT_TRUE(fake->ListBills(meta, AccountOf("a4"), req));

  EXPECT_EQ(fake->GetBillStatus(meta, AccountOf("a5"), "2024-08").error().Code(), 5000);
  EXPECT_TRUE(fake->Action(meta, ActionReq{}, nullptr).error().Code() == 5000);

  auto calls = fake->CallsOf("ListBills");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].AccountId, "a1");
  EXPECT_NE(calls[0].Request.find(R"("groupBy":"service")"), std::string::npos);
  EXPECT_EQ(calls[2].AccountId, "a4");
  auto status = fake->CallsOf("GetBillStatus");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].Request, R"("2024-08")");
  EXPECT_EQ(fake->CallsOf("Action")[0].AccountId, "");
  EXPECT_EQ(fake->Calls().size(), 7u);
  fake->ClearCalls();
  EXPECT_TRUE(fake->Calls().empty());
}

TEST(FakeProvider, MadeFromDefinitions) {
  EXPECT_EQ(FakeProvider::Of("nope"), nullptr);
  EXPECT_EQ(FakeProvider::FromYaml("index: [broken"), nullptr);
  auto inline_def = FakeProvider::FromYaml("name: Mine\nindex: 40\ngroups: [total, vtag]", "mine-section");
  ASSERT_TRUE(inline_def);
  EXPECT_EQ(inline_def->GetDef()->Name, "Mine");
  EXPECT_TRUE(inline_def->GetDef()->ContainsGroup("vtag"));
  for (const auto& f : DefDocuments()) {
    auto def = MarshalDef(f.content);
    ASSERT_TRUE(def);
    auto fake = FakeProvider::Of(def->Name);
    ASSERT_TRUE(fake) << def->Name;
    EXPECT_EQ(fake->GetDef()->Index, def->Index);
  }
}

}  // namespace
}  // namespace nurv::base

namespace nurv::base {
namespace {

class CoverageFake : public FakeProvider, public VTagCoverageProvider, public RBillRangeAmountsLister {
 public:
  using FakeProvider::FakeProvider;
  Result<VTagCoverage> GetVTagCoverage(const ReqMeta&, const Account&, const GetVTagCoverageReq&) override {
    return VTagCoverage{10, 4, {}};
  }
  Result<std::vector<RBillRangeAmount>> ListRBillRangeAmounts(const ReqMeta&, const Account&,
                                                              const ListRBillRangeSummaryReq&) override {
    return Fail(nerr::ResourceNotSupported());
  }
};

TEST(OptionalInterfaces, FallbacksWithoutTheAbility) {
  auto fake = FakeProvider::Of("Linode");
  ReqMeta meta;
  Account a;
  auto cal = ListSubscriptionCalendar(*fake, meta, a, SubscriptionCalendarReq{});
  ASSERT_FALSE(cal);
  EXPECT_EQ(cal.error().Code(), 5000);
  auto cov = GetVTagCoverage(*fake, meta, a, GetVTagCoverageReq{});
  ASSERT_TRUE(cov);
  EXPECT_EQ(common::ToJson(*cov), R"({"supported":false,"coverage":{"total":0,"assigned":0}})");
  auto resellers = Resellers(*fake);
  ASSERT_FALSE(resellers);
  EXPECT_EQ(resellers.error().Code(), 1006);
  EXPECT_EQ(resellers.error().PublicMsg(), "reseller not supported for this provider");
  auto range = ListRBillRangeSummary(*fake, meta, a, ListRBillRangeSummaryReq{});
  ASSERT_FALSE(range);
  EXPECT_EQ(range.error().Code(), 5003);
  auto amounts = ListRBillRangeAmounts(*fake, meta, a, ListRBillRangeSummaryReq{});
  ASSERT_TRUE(amounts);
  EXPECT_TRUE(amounts->empty());
  EXPECT_EQ(As<DiskLister>(std::static_pointer_cast<Provider>(fake)), nullptr);
}

TEST(OptionalInterfaces, AnAdapterWithTheAbilityAnswers) {
  auto def = MarshalDef(DefDocument("gcp"));
  ASSERT_TRUE(def);
  CoverageFake fake(*def);
  ReqMeta meta;
  Account a;
  auto cov = GetVTagCoverage(fake, meta, a, GetVTagCoverageReq{});
  ASSERT_TRUE(cov);
  EXPECT_TRUE(cov->Supported);
  EXPECT_EQ(cov->Coverage.Total, 10);
  auto amounts = ListRBillRangeAmounts(fake, meta, a, ListRBillRangeSummaryReq{});
  ASSERT_TRUE(amounts);  // 5003 from the adapter counts as empty
  EXPECT_TRUE(amounts->empty());
}

TEST(FakeProvider, CannedDiscountsAndResellersStayWithTheirAccount) {
  ReqMeta meta;
  Account a = AccountOf("a1");
  a.UserId = "u1";
  Account b = AccountOf("b1");
  auto fake = FakeProvider::Of("TencentCloud");
  fake->UseDiscountStore();
  EXPECT_TRUE(fake->IsDiscountSupported());
  auto added = fake->AddDiscount(meta, a, AddDiscountReq{"PercentageStdType", "d", true, {}, {}});
  ASSERT_TRUE(added);
  EXPECT_EQ(fake->GetDiscount(meta, b, added->Id).error().Code(), 8000);
  EXPECT_TRUE(fake->RemoveDiscount(meta, b, added->Id));
  EXPECT_EQ(fake->ListDiscounts(meta, a)->size(), 1u);
  EXPECT_TRUE(fake->ListDiscounts(meta, b)->empty());
  EXPECT_EQ(fake->CallsOf("AddDiscount")[0].UserId, "u1");

  auto declines = FakeResellerProvider::Of("AWS", false);
  EXPECT_EQ(Resellers(*declines).error().PublicMsg(), "reseller not supported for this provider");
  auto gcp = FakeResellerProvider::Of("GCP");
  auto manager = Resellers(*gcp);
  ASSERT_TRUE(manager);
  auto r = (*manager)->AddReseller(meta, a, AddResellerReq{"r", true, {}, 0.9});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->AccountId, "a1");
  EXPECT_EQ((*manager)->GetReseller(meta, b, r->Id).error().PublicMsg(), "reseller not found");
  EXPECT_TRUE((*manager)->DisableReseller(meta, b, r->Id));
  EXPECT_TRUE((*manager)->GetReseller(meta, a, r->Id)->Enabled);
  gcp->FailWith("ListResellers", nerr::New("down"));
  EXPECT_FALSE((*manager)->ListResellers(meta, a));
}

}  // namespace
}  // namespace nurv::base
