// Building and finishing the unit bill of a domain's root for one month: 50
// account bills of 2,000 groups each (one row per group), every group split
// between two units of a 200-unit tree. Reported against the bare limit of
// the same work, summing each group's covered amounts per unit in a hash map.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <array>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/alloc/mapping_views.h"
#include "base/alloc/ubill.h"
#include "base/core/user.h"
#include "ratio_reporter.h"

namespace {

using namespace nurv::base;

constexpr size_t kAccounts = 50;
constexpr size_t kGroups = 2000;
constexpr size_t kUnits = 200;  // the root and 199 units below it
constexpr const char* kMonth = "2024-09";

struct Fixture {
  UnitTree root;
  std::vector<std::string> unit_ids;  // every unit but the root
  std::vector<std::shared_ptr<const ABill>> bills;
  MonthlyMappingExt mapping;
  ExchangeSet ex;
  User user;
  RulesetExt rs;
};

// The root with ten sub-units; the other 189 units sit below those.
UnitTree BuildTree(std::vector<std::string>& ids) {
  UnitTree root;
  root.Id = "root";
  root.ShortName = "/";
  root.FullName = "/";
  for (size_t i = 0; i < 10; ++i) {
    UnitTree& c = root.Children.emplace_back();
    c.Id = fmt::format("unit{}", i);
    c.ShortName = c.Id;
    c.FullName = "/" + c.Id;
    ids.push_back(c.Id);
  }
  for (size_t i = 10; i + 1 < kUnits; ++i) {
    UnitTree& parent = root.Children[i % 10];
    UnitTree& c = parent.Children.emplace_back();
    c.Id = fmt::format("unit{}", i);
    c.ShortName = c.Id;
    c.FullName = parent.FullName + "/" + c.Id;
    ids.push_back(c.Id);
  }
  return root;
}

Bill Figures(double v) {
  Bill b = NewBill(kMonthly, kMonth, "USD");
  b.Price->Total = v * 1.25;
  b.Invoice.Curr->Total = v;
  b.Payment.Curr->Total = v * 0.97;
  b.Coupon->Total = v * 0.03;
  return b;
}

const Fixture& Data() {
  static const Fixture f = [] {
    Fixture f;
    f.root = BuildTree(f.unit_ids);
    f.user.Currency = "USD";
    f.rs.Id = "rs";
    f.rs.Name = "bench";
    f.ex.BaseCode = "USD";
    f.mapping.Month = kMonth;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> money(0, 500);
    std::uniform_int_distribution<size_t> unit(0, f.unit_ids.size() - 1);
    for (size_t a = 0; a < kAccounts; ++a) {
      auto bill = std::make_shared<ABill>();
      bill->Id = fmt::format("account{}", a);
      bill->Name = bill->Id;
      bill->Type = "AWS";
      bill->GroupBy = "resource";
      bill->Bill = Figures(0);
      AccountMappingExt& am = f.mapping.AccountMappingList.emplace_back();
      am.AccountId = bill->Id;
      for (size_t g = 0; g < kGroups; ++g) {
        const std::string key = fmt::format("res-{}-{}", a, g);
        ABillGroup& group = bill->Groups.emplace_back();
        group.GroupKey = GroupKey{key, ""};
        group.Bill = Figures(money(rng));
        ABillGroupRow& row = group.Rows.emplace().emplace_back();
        row.Dims.push_back(ABillGroupRowDim{"resource", GroupKey{key, ""}});
        row.Bill = group.Bill;
        bill->Bill.AddBill(group.Bill);
        GroupMappingExt& gm = am.GroupMappingList.emplace_back();
        gm.GroupKey = key;
        gm.Coverage = 1;
        for (double coverage : {0.6, 0.4}) {
          UnitMappingExt& um = gm.UnitMappingList.emplace_back();
          um.UnitId = f.unit_ids[unit(rng)];
          um.UnitName = um.UnitId;
          um.Coverage = coverage;
        }
      }
      f.bills.push_back(std::move(bill));
    }
    return f;
  }();
  return f;
}

// The limit: each group's invoice and payment, covered, summed per unit.
void BareSumPerUnit(benchmark::State& state) {
  const Fixture& f = Data();
  for (auto _ : state) {
    std::unordered_map<std::string, std::array<double, 4>> sums;
    for (size_t a = 0; a < kAccounts; ++a) {
      const ABill& bill = *f.bills[a];
      const AccountMappingExt& am = f.mapping.AccountMappingList[a];
      for (size_t g = 0; g < kGroups; ++g) {
        const Bill& b = bill.Groups[g].Bill;
        for (const auto& um : am.GroupMappingList[g].UnitMappingList) {
          auto& s = sums[um.UnitId];
          s[0] += Bill::TotalOf(b.Price) * um.Coverage;
          s[1] += Bill::TotalOf(b.Invoice.Curr) * um.Coverage;
          s[2] += Bill::TotalOf(b.Payment.Curr) * um.Coverage;
          s[3] += Bill::TotalOf(b.Coupon) * um.Coverage;
        }
      }
    }
    benchmark::DoNotOptimize(sums);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kAccounts * kGroups));
}

void BuildAndFinish(benchmark::State& state) {
  const Fixture& f = Data();
  for (auto _ : state) {
    UBill u = NewUBillFromUnitTree(f.user, f.root, f.rs, kMonthly, kMonth, "");
    for (const auto& bill : f.bills) u.AddABill(bill, f.mapping, f.root, f.ex, "");
    u.Finish(f.user, f.ex);
    benchmark::DoNotOptimize(u);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kAccounts * kGroups));
}

}  // namespace

BENCHMARK(BareSumPerUnit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BuildAndFinish)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  nurv::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto bare = reporter.seconds.find("BareSumPerUnit/real_time");
  auto mine = reporter.seconds.find("BuildAndFinish/iterations:3/real_time");
  if (bare != reporter.seconds.end() && mine != reporter.seconds.end()) {
    std::cout << fmt::format("groups: {}  units: {}  bare: {:.1f} ms  unit bill: {:.1f} ms  ratio: {:.3f}\n",
                             kAccounts * kGroups, kUnits, bare->second * 1e3, mine->second * 1e3,
                             bare->second / mine->second);
  }
  benchmark::Shutdown();
  return 0;
}
