// Building and finishing an account bill from 100 000 group rows: the work a
// monthly bill query does after SQL has summed the stored rows by dimension
// values. Reported against the bare limit of the same rows, summing their
// amounts per group in a hash map.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/model/abill_list.h"
#include "base/model/account.h"

namespace {

using namespace nurv::base;

constexpr size_t kRows = 100000;

// One row as SQL answers it: the dimension values and the summed amounts.
struct SqlRow {
  std::string service, service_desc, region, charge_type;
  double price, invoice_od, invoice_sub, payment_od, payment_sub, coupon;
};

std::vector<SqlRow> MakeRows(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> money(0, 500);
  std::vector<SqlRow> rows;
  rows.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const size_t svc = i % 60;
    const size_t region = (i / 60) % 25;
    const size_t charge = (i / 1500) % 67;  // 60 * 25 * 67 > 100 000 distinct rows
    const double od = money(rng), sub = money(rng) / 4;
    rows.push_back(SqlRow{"svc" + std::to_string(svc), "Service " + std::to_string(svc),
                          "region-" + std::to_string(region), "charge" + std::to_string(charge), (od + sub) * 1.25,
                          od, sub, od * 0.97, sub, od * 0.03});
  }
  return rows;
}

Account TestAccount() {
  Account a;
  a.Id = "account1";
  a.Name = "bench";
  a.Type = "TencentCloud";
  a.Location = "china";
  return a;
}

// The adapter's step: one group per service, one row per SQL row, the
// group's figures the sum of its rows. A row is large (a bill of eleven
// amounts, close to 1 KB), so the group of every SQL row is looked up once,
// first, and each group's row list is sized before its rows are built in
// place (a list that grows row by row moves all its rows at every doubling);
// each row's bill is a copy of one zero bill rather than a new one moved in.
ABill BuildBill(const Account& account, const std::string& month, const std::vector<SqlRow>& rows) {
  ABill bill = NewABill(account, month, "monthly", "CNY", "service");
  std::unordered_map<std::string_view, size_t> group_of;
  std::vector<size_t> row_group(rows.size());
  std::vector<size_t> group_rows;
  for (size_t i = 0; i < rows.size(); ++i) {
    const SqlRow& r = rows[i];
    auto [it, fresh] = group_of.try_emplace(r.service, bill.Groups.size());
    if (fresh) {
      bill.Groups.push_back(NewABillGroup(r.service, r.service_desc, "monthly", month, "CNY"));
      group_rows.push_back(0);
    }
    row_group[i] = it->second;
    ++group_rows[it->second];
  }
  for (size_t gi = 0; gi < bill.Groups.size(); ++gi) bill.Groups[gi].Rows->reserve(group_rows[gi]);
  const Bill zero = NewBill("monthly", month, "CNY");
  for (size_t i = 0; i < rows.size(); ++i) {
    const SqlRow& r = rows[i];
    ABillGroup& g = bill.Groups[row_group[i]];
    ABillGroupRow& row = g.Rows->emplace_back();
    row.Dims.reserve(3);
    row.Dims.push_back(ABillGroupRowDim{"service", GroupKey{r.service, r.service_desc}});
    row.Dims.push_back(ABillGroupRowDim{"region", GroupKey{r.region, ""}});
    row.Dims.push_back(ABillGroupRowDim{"chargeType", GroupKey{r.charge_type, ""}});
    row.Bill = zero;
    Bill& b = row.Bill;
    b.Price->Total = r.price;
    b.Invoice.Curr->OnDemand = r.invoice_od;
    b.Invoice.Curr->Subscription = r.invoice_sub;
    b.Invoice.Curr->Total = r.invoice_od + r.invoice_sub;
    b.Payment.Curr->OnDemand = r.payment_od;
    b.Payment.Curr->Subscription = r.payment_sub;
    b.Payment.Curr->Total = r.payment_od + r.payment_sub;
    b.Coupon->Total = r.coupon;
    g.Bill.AddBill(b);
  }
  return bill;
}

void BM_BareSumPerGroup(benchmark::State& state) {
  const auto rows = MakeRows(kRows, 1);
  for (auto _ : state) {
    std::unordered_map<std::string, std::array<double, 6>> sums;
    for (const auto& r : rows) {
      auto& s = sums[r.service];
      s[0] += r.price;
      s[1] += r.invoice_od + r.invoice_sub;
      s[2] += r.payment_od + r.payment_sub;
      s[3] += r.invoice_od;
      s[4] += r.payment_sub;
      s[5] += r.coupon;
    }
    benchmark::DoNotOptimize(sums);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
}
BENCHMARK(BM_BareSumPerGroup)->Unit(benchmark::kMillisecond);

// Build the bill, Finish it and give every row its id.
void BM_BuildAndFinish(benchmark::State& state) {
  const auto rows = MakeRows(kRows, 1);
  const Account account = TestAccount();
  for (auto _ : state) {
    ABillList list;
    list.push_back(BuildBill(account, "2024-08", rows));
    list[0].Finish();
    GenRowId(list);
    benchmark::DoNotOptimize(list);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
}
BENCHMARK(BM_BuildAndFinish)->Unit(benchmark::kMillisecond);

// The parts: building alone, and the row ids alone.
void BM_BuildOnly(benchmark::State& state) {
  const auto rows = MakeRows(kRows, 1);
  const Account account = TestAccount();
  for (auto _ : state) {
    ABill bill = BuildBill(account, "2024-08", rows);
    benchmark::DoNotOptimize(bill);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
}
BENCHMARK(BM_BuildOnly)->Unit(benchmark::kMillisecond);

void BM_RowIds(benchmark::State& state) {
  const auto rows = MakeRows(kRows, 1);
  ABillList list;
  list.push_back(BuildBill(TestAccount(), "2024-08", rows));
  for (auto _ : state) GenRowId(list);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
}
BENCHMARK(BM_RowIds)->Unit(benchmark::kMillisecond);

// The whole monthly query after SQL: this month and the month before (for
// previous-period values, rows matched by dimension id), the list finishing
// steps and the row ids.
void BM_MonthlyQueryAfterSql(benchmark::State& state) {
  const auto rows = MakeRows(kRows, 1);
  const auto last_rows = MakeRows(kRows, 2);
  const Account account = TestAccount();
  ABillListRequest req;
  req.Period = nurv::common::TimePeriod{"2024-07", "2024-08"};
  req.Granularity = "monthly";
  req.GroupBy = "service";
  for (auto _ : state) {
    ABillList list;
    list.push_back(BuildBill(account, "2024-08", rows));
    list.push_back(BuildBill(account, "2024-07", last_rows));
    list = FinishABillList(std::move(list), account, req, nullptr);
    GenRowId(list);
    benchmark::DoNotOptimize(list);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows * 2));
}
BENCHMARK(BM_MonthlyQueryAfterSql)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
