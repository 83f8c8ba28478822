#include "rbill/range.h"

#include <gtest/gtest.h>

#include "rbill/config.h"
#include "rbill/rbill_rows_test_util.h"
#include "testing/test_db.h"

namespace nurv::rbill {
namespace {

using rbill::testing::AzureRBillRow;
using Req = base::ListRBillRangeSummaryReq;

AzureRBillRow R(std::string nrn, std::string gran, std::string ts, double cost, double credit = 0,
                std::string service = "vm", std::string item = "compute") {
  AzureRBillRow r;
  r.Id = nrn + "|" + gran + "|" + ts + "|" + service;
  r.UserId = "u1";
  r.AccountId = "acc1";
  r.Granularity = std::move(gran);
  r.Timestamp = std::move(ts);
  r.Currency = "USD";
  r.NRN = std::move(nrn);
  r.Service = std::move(service);
  auto ci = std::make_shared<base::ChargeItem>();
  ci->Code = item;
  ci->Name = item;
  ci->Bill = base::NewBill(r.Granularity, r.Timestamp, "USD");
  ci->Bill.Payment.Curr->Total = cost + credit;
  ci->Bill.Invoice.Curr->Total = cost;
  r.ChargeItems = {ci};
  r.Cost = cost;
  r.Credit = credit;
  return r;
}

class RangeList : public ::testing::Test {
 protected:
  void SetUp() override {
    auto db = base::Db::Open(tdb_.dsn());
    ASSERT_TRUE(db) << db.error().Text();
    db_ = *db;
    ASSERT_TRUE(db_.Migrate<AzureRBillRow>());
    const Config& cfg = *FindConfig("Azure");
    src_.DB = &db_;
    src_.Table = cfg.Table;
    src_.Payment = cfg.Payment;
    src_.Invoice = cfg.Invoice;
    src_.Dimensions = [](const std::vector<base::Dimension>& dims) -> DimensionConds {
      std::vector<base::Sql> out;
      for (const auto& d : dims) {
        if (d.Key != "service") return std::nullopt;
        out.push_back(base::In(base::Column("service"), d.Values));
      }
      return out;
    };
    src_.Load = [this](const base::Query& q, bool with_items) -> Result<std::vector<Row>> {
      ++loads_;
      auto found = db_.Find<AzureRBillRow>(q);
      if (!found) return Fail(found.error());
      std::vector<Row> out;
      for (auto& r : *found) {
        Row row{r.NRN, r.Timestamp, r.Currency, {}};
        row.Summary.NRN = r.NRN;
        row.Summary.ResourceId = r.Timestamp;  // shows which row described the summary
        row.Summary.Bill = base::NewBill(r.Granularity, r.Timestamp, r.Currency);
        row.Summary.Bill.Payment.Curr->Total = r.Cost + r.Credit;
        row.Summary.Bill.Invoice.Curr->Total = r.Cost;
        if (with_items) row.Summary.ChargeItems = r.ChargeItems;
        out.push_back(std::move(row));
      }
      return out;
    };
  }
  void Put(std::vector<AzureRBillRow> rows) { ASSERT_TRUE(db_.Create(rows)); }
  static Req Period(std::string start, std::string end) {
    Req r;
    r.TimePeriod = {std::move(start), std::move(end)};
    return r;
  }
  Result<ListResult> Run(const Req& r) { return List(src_, "u1", "acc1", r); }
  static std::vector<std::string> Nrns(const ListResult& l) {
    std::vector<std::string> out;
    for (const auto& s : l.Summaries) out.push_back(s.NRN);
    return out;
  }

  nurv::testing::TestDatabase tdb_;
  base::Db db_;
  Source src_;
  int loads_ = 0;
};

TEST_F(RangeList, BucketsReadWholeStoredMonthsAndOtherDays) {
  Put({R("a", "daily", "2024-01-02", 1), R("a", "daily", "2024-01-31", 1), R("a", "daily", "2024-02-10", 1),
       R("a", "monthly", "2024-02", 5), R("a", "daily", "2024-03-05", 1), R("b", "monthly", "2024-04", 1)});
  auto b = src_.Buckets("u1", "acc1", "2024-01-02", "2024-02-29");
  ASSERT_TRUE(b) << b.error().Text();
  EXPECT_EQ(b->first, std::vector<std::string>{"2024-02"});
  EXPECT_EQ(b->second, (std::vector<std::string>{"2024-01-02", "2024-01-31"}));
  // March has no monthly rows: read from its days; April is not whole.
  b = src_.Buckets("u1", "acc1", "2024-03-01", "2024-04-29");
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->first.empty());
  EXPECT_EQ(b->second, std::vector<std::string>{"2024-03-05"});

  auto bad = src_.Buckets("u1", "acc1", "2024-03-02", "2024-03-01");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Text(), "invalid resource interval");
  EXPECT_FALSE(src_.Buckets("u1", "acc1", "2024-3-x", "2024-03-01"));
  auto gran = src_.Dates("u1", "acc1", "weekly", {"2024-01"});
  ASSERT_FALSE(gran);
  EXPECT_EQ(gran.error().Text(), "invalid resource granularity");

  // A century of days binds as one array.
  auto century = Run(Period("1950-01-01", "2049-12-31"));
  ASSERT_TRUE(century) << century.error().Text();
  EXPECT_EQ(Nrns(*century), (std::vector<std::string>{"a", "b"}));
}

TEST_F(RangeList, RanksAndCounts) {
  std::vector<AzureRBillRow> rows;
  for (int i = 0; i < 8; ++i) rows.push_back(R("r" + std::to_string(i), "daily", "2024-05-01", 10 + i));
  rows.push_back(R("tie-b", "daily", "2024-05-02", 30));
  rows.push_back(R("tie-a", "daily", "2024-05-02", 30));
  rows.push_back(R("zero", "daily", "2024-05-02", 5, -5));
  rows.push_back(R("neg", "daily", "2024-05-02", -1));
  rows.push_back(R("credit-heavy", "daily", "2024-05-02", 100, -95));  // payment 5, invoice 100
  Put(rows);

  struct Case {
    int64_t limit;
    size_t want;
  };
  for (auto c : {Case{0, 5}, Case{-1, 5}, Case{101, 5}, Case{100, 11}, Case{3, 3}}) {
    Req r = Period("2024-05-01", "2024-05-31");
    r.Limit = c.limit;
    auto l = Run(r);
    ASSERT_TRUE(l) << l.error().Text();
    EXPECT_EQ(l->Summaries.size(), c.want) << c.limit;
    EXPECT_EQ(l->Total, 11) << c.limit;
  }
  Req r = Period("2024-05-01", "2024-05-31");
  r.Limit = 3;
  auto l = Run(r);
  ASSERT_TRUE(l);
  EXPECT_EQ(Nrns(*l), (std::vector<std::string>{"tie-a", "tie-b", "r7"}));
  EXPECT_DOUBLE_EQ(l->Summaries[0].Bill.Payment.Curr->Total, 30);
  EXPECT_EQ(l->Summaries[0].Bill.Timestamp, "2024-05-31");
  EXPECT_EQ(l->Summaries[0].Bill.Granularity, "daily");

  r.SkipTotal = true;
  r.SortBy = "invoice";
  r.Limit = 1;
  l = Run(r);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->Total, 0);
  ASSERT_EQ(Nrns(*l), std::vector<std::string>{"credit-heavy"});
  EXPECT_DOUBLE_EQ(l->Summaries[0].Bill.Invoice.Curr->Total, 100);
  EXPECT_DOUBLE_EQ(l->Summaries[0].Bill.Payment.Curr->Total, 5);
}

TEST_F(RangeList, FiltersNeverWiden) {
  Put({R("vm1", "daily", "2024-05-01", 10, 0, "vm"), R("db1", "daily", "2024-05-01", 20, 0, "db")});
  auto tagged = R("tagged", "daily", "2024-05-01", 5, 0, "vm");
  tagged.TagBills = {{"env", "prod"}};
  Put({tagged});

  Req r = Period("2024-05-01", "2024-05-01");
  r.Includes.Dimensions = {{"service", {"vm"}}};
  auto l = Run(r);
  ASSERT_TRUE(l);
  EXPECT_EQ(Nrns(*l), (std::vector<std::string>{"vm1", "tagged"}));

  r.Includes.Dimensions = {{"project", {"x"}}};  // the adapter cannot express it
  l = Run(r);
  ASSERT_TRUE(l);
  EXPECT_TRUE(l->Summaries.empty());
  EXPECT_EQ(l->Total, 0);

  r = Period("2024-05-01", "2024-05-01");
  r.ExcludedDimCombos = {{{"project", {"x", ""}}}};
  l = Run(r);
  ASSERT_TRUE(l);
  EXPECT_TRUE(l->Summaries.empty());

  r = Period("2024-05-01", "2024-05-01");
  r.IncludedDimCombos = {{{"project", {"x", ""}}}, {{"service", {"db", ""}}}};
  l = Run(r);
  ASSERT_TRUE(l);
  EXPECT_EQ(Nrns(*l), std::vector<std::string>{"db1"});

  r = Period("2024-05-01", "2024-05-01");
  r.ExcludedDimCombos = {{{"service", {"db", ""}}}};
  r.Includes.Tag = base::Tags{"env", std::vector<std::string>{"prod"}};
  l = Run(r);
  ASSERT_TRUE(l);
  EXPECT_EQ(Nrns(*l), std::vector<std::string>{"tagged"});
  r.Includes.Tag = base::Tags{"team", std::nullopt};
  l = Run(r);
  ASSERT_TRUE(l);
  EXPECT_TRUE(l->Summaries.empty());

  r = Period("2024-05-01", "2024-05-01");
  r.Includes.Dimensions = {{"NRN", {"db1"}}};
  r.ExcludedNrns = {"vm1"};
  l = Run(r);
  ASSERT_TRUE(l);
  EXPECT_EQ(Nrns(*l), std::vector<std::string>{"db1"});
}

TEST_F(RangeList, MergesItemsConvertsAndCompares) {
  Put({R("a", "daily", "2024-05-01", 10), R("a", "daily", "2024-05-02", 20),
       R("a", "daily", "2024-05-02", 1, 0, "disk", "storage"), R("a", "daily", "2024-04-15", 7)});
  src_.Rate = [](std::string_view, std::string_view) { return 2.0; };
  src_.Factor = [](std::string_view, std::string_view, std::string_view metric) {
    return metric == "payment" ? 0.5 : 1.0;
  };
  Req r = Period("2024-05-01", "2024-05-31");
  r.ToCurrency = "CNY";
  r.ComparisonPeriod = common::TimePeriod{"2024-04-01", "2024-04-30"};
  auto l = Run(r);
  ASSERT_TRUE(l) << l.error().Text();
  ASSERT_EQ(l->Summaries.size(), 1u);
  const auto& s = l->Summaries[0];
  EXPECT_EQ(s.ResourceId, "2024-05-02");  // described by the newest row
  EXPECT_EQ(s.Bill.Currency, "CNY");
  // Ranked amount: 31 × 0.5 × 2.
  EXPECT_DOUBLE_EQ(s.Bill.Payment.Curr->Total, 31);
  EXPECT_DOUBLE_EQ(s.Bill.Invoice.Curr->Total, 62);
  ASSERT_TRUE(s.Bill.Payment.Prev);
  EXPECT_DOUBLE_EQ(s.Bill.Payment.Prev->Total, 14);
  ASSERT_EQ(s.ChargeItems.size(), 2u);
  EXPECT_EQ(s.ChargeItems[0]->Code, "compute");
  EXPECT_DOUBLE_EQ(s.ChargeItems[0]->Bill.Payment.Curr->Total, 30);  // (10 + 20) × 2 × 0.5
  EXPECT_DOUBLE_EQ(s.ChargeItems[0]->Bill.Invoice.Curr->Total, 60);
  EXPECT_EQ(s.ChargeItems[1]->Code, "storage");

  r.SummaryOnly = true;
  l = Run(r);
  ASSERT_TRUE(l);
  EXPECT_TRUE(l->Summaries[0].ChargeItems.empty());
}

TEST_F(RangeList, RanksEveryCurrencyAtItsRate) {
  auto eur = R("b", "daily", "2024-05-01", 3);
  eur.Currency = "EUR";
  eur.Id += "|eur";
  Put({R("a", "daily", "2024-05-01", 20), R("b", "daily", "2024-05-01", 1), eur});
  src_.Rate = [](std::string_view, std::string_view cur) { return cur == "EUR" ? 10.0 : 1.0; };
  auto l = Run(Period("2024-05-01", "2024-05-01"));
  ASSERT_TRUE(l) << l.error().Text();
  EXPECT_EQ(Nrns(*l), (std::vector<std::string>{"b", "a"}));
  EXPECT_DOUBLE_EQ(l->Summaries[0].Bill.Payment.Curr->Total, 31);
}

TEST_F(RangeList, VirtualTagsInResourceMode) {
  Put({R("a", "daily", "2024-05-01", 10), R("b", "daily", "2024-05-01", 20), R("c", "daily", "2024-05-01", 30)});
  VTagSource vt;
  vt.Mode = "resource";
  vt.Assigned = []() -> Result<std::map<std::string, base::VTag>> {
    return std::map<std::string, base::VTag>{{"a", {"team", "k1", "red", "v1"}}, {"b", {"team", "k1", "blue", "v2"}}};
  };
  src_.Prepare = [&vt](Req& r) { return PrepareVTag(r, vt); };

  Req r = Period("2024-05-01", "2024-05-01");
  r.Includes.Dimensions = {{"vtag::team", {"N/A", "red"}}};
  auto l = Run(r);
  ASSERT_TRUE(l);
  EXPECT_EQ(Nrns(*l), std::vector<std::string>{"c"});

  r.Includes.Dimensions = {{"vtag::team", {"red"}}};
  l = Run(r);
  ASSERT_TRUE(l);
  EXPECT_EQ(Nrns(*l), std::vector<std::string>{"a"});

  // No assigned resource has the value: nothing is queried.
  base::Db nothing;
  src_.DB = &nothing;
  r.Includes.Dimensions = {{"vtag::team", {"green"}}};
  l = Run(r);
  ASSERT_TRUE(l) << l.error().Text();
  EXPECT_TRUE(l->Summaries.empty());
}

TEST(PrepareVTagDims, CombinationsJoinAndInexpressibleExclusionsMatchNothing) {
  VTagSource vt;
  vt.Mode = "dimension";
  vt.Dimensions = [](const std::vector<base::Dimension>& dims) -> DimensionConds {
    for (const auto& d : dims) {
      if (d.Key != "service") return std::nullopt;
    }
    return std::vector<base::Sql>{base::Sql("TRUE")};
  };
  vt.Values = []() -> Result<std::map<std::string, std::string>> {
    return std::map<std::string, std::string>{{"d1", "red"}, {"d2", "blue"}, {"d3", "red"}};
  };
  vt.Marks = []() -> Result<std::map<std::string, base::VTagDimMark>> {
    std::map<std::string, base::VTagDimMark> m;
    m["d1"].DimList = {{"service", {"vm", ""}}};
    m["d2"].DimList = {{"service", {"db", ""}}};
    m["d3"].DimList = {{"project", {"p", ""}}};
    return m;
  };
  Req r;
  r.Includes.Dimensions = {{"vtag::team", {"red"}}};
  r.IncludedDimCombos = {{{"region", {"r1", ""}}}};
  ASSERT_TRUE(PrepareVTag(r, vt));
  ASSERT_EQ(r.IncludedDimCombos.size(), 1u);  // d3 cannot be expressed: skipped
  ASSERT_EQ(r.IncludedDimCombos[0].size(), 2u);
  EXPECT_EQ(r.IncludedDimCombos[0][0].GroupBy, "region");
  EXPECT_EQ(r.IncludedDimCombos[0][1].GroupKey.Key, "vm");
  EXPECT_FALSE(r.MatchesNoResource);

  Req na;
  na.Includes.Dimensions = {{"vtag::team", {"N/A"}}};
  ASSERT_TRUE(PrepareVTag(na, vt));
  EXPECT_TRUE(na.MatchesNoResource);  // d3's rows could not be excluded

  Req none;
  none.Includes.Dimensions = {{"vtag::team", {"green"}}};
  ASSERT_TRUE(PrepareVTag(none, vt));
  EXPECT_TRUE(none.MatchesNoResource);
}

}  // namespace
}  // namespace nurv::rbill
