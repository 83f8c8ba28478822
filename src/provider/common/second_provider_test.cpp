// A provider that exists only here: its own tables, two dimensions and three
// amount columns, run through the framework without any other provider.
#include <gtest/gtest.h>

#include "base/core/user.h"
#include "base/model/account.h"
#include "offer/offer_entry.h"
#include "platform/boot/log_entries.h"
#include "provider/common/bill_list.h"
#include "provider/common/bill_row.h"
#include "provider/common/exchange_sums.h"
#include "provider/common/row_key.h"
#include "provider/common/usage_list.h"

namespace nurv::provider::common {
namespace {

using nurv::common::ZonedTime;

Decimal D(std::string_view s) { return Decimal::Parse(s).value(); }

struct MiniBill {
  base::ModelBase Model;
  base::BillBase Base;
  std::string Zone, Plan;  // the two dimensions
  Decimal ListPrice, Charged, Paid;  // the three amounts

  static void Describe(nurv::common::RecordBuilder<MiniBill>& b) {
    DeclareBillRow(b, "mini_group_bill_v1");
    NURV_FIELD(b, Zone, "zone").Index();
    NURV_FIELD(b, Plan, "plan").Index();
    NURV_FIELD(b, ListPrice, "listPrice");
    NURV_FIELD(b, Charged, "charged");
    NURV_FIELD(b, Paid, "paid");
  }
  void BeforeCreate() {
    RowKey k;
    k.AddBillBase(Base).Add("Zone", Zone).Add("Plan", Plan);
    Base.Id = k.Id("mbill-");
    StampWrite(Model);
  }
};

struct MiniTraits {
  using Row = MiniBill;
  static constexpr std::string_view kGroupTable = "mini_group_bill_v1";
  static constexpr std::string_view kResourceTable = "mini_resource_bill_v1";
  static std::span<const DimColumn<Row>> Dims() {
    static const DimColumn<Row> dims[] = {
        {"zone", "zone", "", "zone", [](const Row& r) { return r.Zone; }, [](const Row&) { return std::string(); }},
        {"plan", "plan", "", "plan", [](const Row& r) { return r.Plan; }, [](const Row& r) { return "p:" + r.Plan; }},
    };
    return dims;
  }
  static std::span<const std::string_view> AmountColumns() {
    static constexpr std::string_view cols[] = {"list_price", "charged", "paid"};
    return cols;
  }
  static Figures FiguresOf(const Row& r) {
    return Figures{r.ListPrice, r.Charged - r.ListPrice, r.Charged, Decimal(), r.Paid, r.Charged - r.Paid};
  }
  static bool IsOnDemand(const Row& r) { return r.Plan == "metered"; }
  static int64_t ResourceCountOf(const Row&) { return 1; }
  static std::optional<std::string> TagValueOf(const Row&, std::string_view) { return std::nullopt; }
  static std::vector<base::Tags> TagListOf(const Row& r) {
    return {base::Tags{"zone", std::vector<std::string>{r.Zone}}};
  }
  static std::string_view CurrencyFor(std::string_view location) { return location == "china" ? "CNY" : "USD"; }

  // Usage: this provider bills one plan per row and lists no charge items.
  static base::ChargeItemList ToChargeItemList(const RowRefs<MiniTraits>&, const ZonedTime&) { return {}; }
  static std::vector<base::OrderByType> ToOrder(const RowRefs<MiniTraits>&) { return {}; }
  static std::vector<base::UsageByGroup> UsageGroups(const Row& r, const base::GroupKey& gk, bool,
                                                     const ZonedTime& now) {
    base::UsageByGroup u;
    u.GroupKey = gk;
    u.ServiceName = "mini";
    u.ChargeItemCode = r.Plan;
    u.Bill = RowBill<MiniTraits>(r, now);
    u.ResourceCount.Curr = 1;
    return {u};
  }
};

MiniBill Row(std::string ts, std::string zone, std::string plan, std::string_view charged, std::string_view paid) {
  MiniBill r;
  r.Base.AccountId = "acc";
  r.Base.Granularity = ts.size() == 7 ? "monthly" : "daily";
  r.Base.Timestamp = std::move(ts);
  r.Base.Currency = "USD";
  r.Zone = std::move(zone);
  r.Plan = std::move(plan);
  r.ListPrice = D("10");
  r.Charged = D(charged);
  r.Paid = D(paid);
  return r;
}

TEST(SecondProvider, DeclaresItsTableAndHashesItsKey) {
  const auto& d = nurv::common::DescOf<MiniBill>();
  EXPECT_EQ(d.table, "mini_group_bill_v1");
  ASSERT_NE(d.FindColumn("paid"), nullptr);
  EXPECT_EQ(d.FindColumn("paid")->sql_type.empty() ? d.FindColumn("paid")->codec->sql_type : d.FindColumn("paid")->sql_type,
            "numeric");
  bool zone_index = false;
  for (const auto& i : d.indexes) zone_index |= i.name == "idx_mini_group_bill_v1_zone";
  EXPECT_TRUE(zone_index);

  MiniBill a = Row("2024-05", "z1", "metered", "8", "7");
  a.BeforeCreate();
  RowKey k;
  k.Add("UserId", "").Add("Zone", "z1").Add("Plan", "metered").Add("AccountId", "acc").Add("AccountType", "")
      .Add("Granularity", "monthly").Add("Timestamp", "2024-05").Add("Currency", "USD");
  EXPECT_EQ(k.Json(),
            R"({"AccountId":"acc","AccountType":"","Currency":"USD","Granularity":"monthly","Plan":"metered",)"
            R"("Timestamp":"2024-05","UserId":"","Zone":"z1"})");
  EXPECT_EQ(a.Base.Id, k.Id("mbill-"));
  MiniBill b = a;
  b.Paid = D("1");
  b.BeforeCreate();
  EXPECT_EQ(b.Base.Id, a.Base.Id);  // amounts are not part of the key
}

TEST(SecondProvider, GroupsSumsAndAccountBills) {
  std::vector<MiniBill> rows = {Row("2024-05", "z1", "metered", "8", "7"), Row("2024-05", "z2", "reserved", "5", "5"),
                                Row("2024-05", "z1", "reserved", "2.5", "2"), Row("2024-06", "z1", "metered", "1", "1")};
  const auto refs = Refs<MiniTraits>(rows);
  const auto now = ZonedTime::DateUtc(2025, 1, 15);

  auto by_zone = GroupBills<MiniTraits>(refs, "ZONE");
  ASSERT_EQ(by_zone.rows.size(), 2u);
  EXPECT_EQ(by_zone.rows["z1"].size(), 3u);
  auto by_plan = GroupBills<MiniTraits>(refs, "plan");
  EXPECT_EQ(by_plan.keys["metered"].Desc, "p:metered");
  auto total = GroupBills<MiniTraits>({}, "unknown");
  ASSERT_EQ(total.rows.size(), 1u);
  EXPECT_TRUE(total.rows["total"].empty());

  EXPECT_EQ(Sum<MiniTraits>(refs, &Figures::Invoice), D("16.5"));
  EXPECT_EQ(Sum<MiniTraits>(refs, &Figures::Arrears), D("1.5"));
  auto paid = SumAsAmount<MiniTraits>(refs, &Figures::Payment);
  EXPECT_DOUBLE_EQ(paid.Total, 15);
  EXPECT_DOUBLE_EQ(paid.OnDemand, 8);
  EXPECT_DOUBLE_EQ(paid.Subscription, 7);

  base::ExchangeSet none;  // no rates known: 1
  EXPECT_EQ(SumWithExchange<MiniTraits>(refs, none, "CNY", &Figures::Payment), D("15"));

  base::Includes skip;
  skip.Dimensions = {base::Dimension{"Zone", {"z2"}}};
  EXPECT_EQ(SkipBills<MiniTraits>(refs, skip).size(), 3u);

  base::Account account;
  account.Id = "acc";
  auto bills = ToABills<MiniTraits>(refs, account, "zone", false, now);
  ASSERT_EQ(bills.size(), 2u);
  const auto& may = bills[0].Bill.Timestamp == "2024-05" ? bills[0] : bills[1];
  ASSERT_EQ(may.Groups.size(), 2u);
  for (const auto& g : may.Groups) {
    if (g.GroupKey.Key != "z1") continue;
    EXPECT_DOUBLE_EQ(g.Bill.Invoice.Curr->Total, 10.5);
    EXPECT_DOUBLE_EQ(g.Bill.Invoice.Curr->OnDemand, 8);
    EXPECT_EQ(g.ResourceCount, 2);
    ASSERT_TRUE(g.Rows.has_value());
    ASSERT_EQ(g.Rows->size(), 2u);
    EXPECT_DOUBLE_EQ(g.Rows->front().Bill.Payment.Curr->Total, 7);  // largest payment first
    EXPECT_EQ(g.Rows->front().Dims.size(), 2u);
  }
  auto skipped = ToABills<MiniTraits>(refs, account, "zone", true, now);
  for (const auto& g : skipped[0].Groups) EXPECT_TRUE(!g.Rows || g.Rows->empty());

  auto tags = Tags<MiniTraits>(refs);
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0].Values->size(), 2u);
}

TEST(SecondProvider, UsageAndDimensionValues) {
  std::vector<MiniBill> rows = {Row("2024-06", "z1", "metered", "8", "7"), Row("2024-05", "z2", "reserved", "5", "5"),
                                Row("2024-06", "z1", "metered", "2", "2")};
  const auto refs = Refs<MiniTraits>(rows);
  const auto now = ZonedTime::DateUtc(2025, 1, 15);

  auto summary = ToUsageListV2<MiniTraits>(refs, "zone", true, false, now);
  ASSERT_EQ(summary.size(), 2u);
  EXPECT_EQ(summary[0]->Timestamp, "2024-05");
  // Both z1 rows fold into one summary (z2 stays as the previous period's
  // vanished entry).
  ASSERT_EQ(summary[1]->ByGroup.size(), 2u);
  const auto& z1 = *summary[1]->ByGroup[0];
  EXPECT_EQ(z1.GroupKey.Key, "z1");
  EXPECT_TRUE(z1.Summary);
  EXPECT_DOUBLE_EQ(z1.Bill.Payment.Curr->Total, 9);
  EXPECT_EQ(z1.ResourceCount.Curr, 2);
  auto usage = ToUsageList<MiniTraits>(refs, now);
  ASSERT_EQ(usage.size(), 2u);
  EXPECT_EQ(usage[1]->ByService[0]->ServiceName, "total");  // no "service" word: one entry

  auto zones = ListGroupDims<MiniTraits>(refs, "tag::zone");
  base::SortByKeyAsc(zones);
  EXPECT_EQ(zones, (base::GroupKeyList{{"z1", "zone=z1"}, {"z2", "zone=z2"}}));
  auto plans = ListGroupDimsAll<MiniTraits>(refs, "plan");
  EXPECT_EQ(plans.dims["metered"].size(), 2u);
  auto rd = ToRowsAndDims<MiniTraits>(refs, true, now);
  ASSERT_EQ(rd.dims.size(), 2u);
  EXPECT_EQ(rd.dims[1].Groups.size(), 2u);
  EXPECT_DOUBLE_EQ(rd.rows[0].Bill.Payment.Curr->Total, 7);
}

TEST(SecondProvider, SumsAtTheUsersRates) {
  std::vector<MiniBill> rows = {Row("2024-05", "z1", "metered", "8", "7"), Row("2024-05", "z2", "reserved", "5", "5")};
  const auto refs = Refs<MiniTraits>(rows);
  const auto now = ZonedTime::DateUtc(2024, 6, 10);
  offer::BootConfigE config;
  config.Enabled = true;
  config.Source = "local";
  config.DisableRefresh = true;
  offer::OfferEntry offer(config, platform::StdoutLoggerEntry(), nullptr);  // no rates loaded: 1
  base::User user;
  EXPECT_EQ(AmountWithExchange<MiniTraits>(refs, offer, user, "CNY", "invoice", now).value(), D("13"));
  EXPECT_EQ(AmountWithExchange<MiniTraits>(refs, offer, user, "CNY", "Invoice", now).value(), D("12"));
  EXPECT_EQ(PaymentWithExchange<MiniTraits>(refs, offer, user, "CNY", now).value(), D("12"));
  user.CurrencyOverride = nurv::common::RawJson{"[{\"date\": 5}"};
  EXPECT_FALSE(PaymentWithExchange<MiniTraits>(refs, offer, user, "CNY", now).has_value());
}

TEST(SecondProvider, ListBillRoundsHalvesToEven) {
  struct Case {
    std::string_view in, want;
  } cases[] = {{"1.0000005", "1"}, {"1.0000015", "1.000002"}, {"-1.0000025", "-1.000002"}, {"1.00000051", "1.000001"}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(D(c.in), 6), D(c.want)) << c.in;
}

}  // namespace
}  // namespace nurv::provider::common
