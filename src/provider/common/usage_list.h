// The usage views and the rows-with-dimensions answer of a provider's bill
// rows, built on bill_list.h. What a charge item is stays the provider's:
// its traits add
//   static base::ChargeItemList ToChargeItemList(const RowRefs<Traits>&, const ZonedTime& now);
//   static std::vector<base::OrderByType> ToOrder(const RowRefs<Traits>&);
//   // one detail entry per charge item of the row; no order lists when lean
//   static std::vector<base::UsageByGroup> UsageGroups(const Row&, const base::GroupKey&, bool lean,
//                                                      const ZonedTime& now);
// and may set `kUsageServiceCodeOfFirstRow` when a service's code in the
// first view is its first row's rather than the group's description.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/contract/bill_response.h"
#include "base/contract/usage.h"
#include "base/contract/usage_v2.h"
#include "provider/common/bill_list.h"

namespace nurv::provider::common {

template <class Traits>
std::string UsageGranularity(const RowRefs<Traits>& rows) {
  return rows.empty() ? std::string("monthly") : GranularityOf(*rows.front());
}

// One Usage per period (ascending), one entry per service name sorted by
// name; each period after the first takes its previous values from the one
// before it.
template <class Traits>
base::UsageList ToUsageList(const RowRefs<Traits>& rows, const nurv::common::ZonedTime& now) {
  const std::string granularity = UsageGranularity<Traits>(rows);
  const auto* service = FindDim<Traits>("service");
  base::UsageList out;
  for (const auto& [ts, period] : GroupByTimestamp<Traits>(rows)) {
    auto usage = std::make_shared<base::Usage>();
    usage->Granularity = granularity;
    usage->Timestamp = ts;
    const auto grouped = GroupBills<Traits>(period, "service");
    for (const auto& [key, members] : grouped.rows) {
      if (members.empty()) continue;
      const auto& gk = grouped.keys.at(key);
      auto s = std::make_shared<base::UsageByService>();
      if constexpr (requires { Traits::kUsageServiceCodeOfFirstRow; }) {
        s->ServiceCode = service != nullptr ? service->desc(*members.front()) : std::string();
      } else {
        s->ServiceCode = gk.Desc;
      }
      s->ServiceName = gk.Key;
      s->Bill = ToBill<Traits>(members, now);
      s->ChargeItemList = Traits::ToChargeItemList(members, now);
      s->OrderList = Traits::ToOrder(members);
      for (const auto* r : members) s->ResourceCount.Curr += Traits::ResourceCountOf(*r);
      usage->ByService.push_back(std::move(s));
    }
    std::stable_sort(usage->ByService.begin(), usage->ByService.end(),
                     [](const auto& a, const auto& b) { return a->ServiceName < b->ServiceName; });
    out.push_back(std::move(usage));
  }
  for (size_t i = 1; i < out.size(); ++i) out[i]->ApplyLast(out[i - 1].get());
  return out;
}

// Summary entries of one group: detail entries folded by their summary key
// (group key and desc, service code or name, charge-item code or name),
// bills and resource counts added, without unit or order lists.
void AddSummaryEntries(base::UsageByGroupList& out, std::vector<base::UsageByGroup> details,
                       std::map<std::string, base::UsageByGroupRef>& index);

// One UsageV2 per period (ascending), one entry per row and charge item of
// every group of `group_by`; `skip` folds them into summary entries, `lean`
// leaves out the detail entries' order lists. Each period after the first
// takes its previous values from the one before it; entries are ordered by
// current payment, largest first.
template <class Traits>
base::UsageV2List ToUsageListV2(const RowRefs<Traits>& rows, std::string_view group_by, bool skip, bool lean,
                                const nurv::common::ZonedTime& now) {
  const std::string granularity = UsageGranularity<Traits>(rows);
  base::UsageV2List out;
  for (const auto& [ts, period] : GroupByTimestamp<Traits>(rows)) {
    auto usage = std::make_shared<base::UsageV2>();
    usage->Granularity = granularity;
    usage->Timestamp = ts;
    const auto grouped = GroupBills<Traits>(period, group_by);
    for (const auto& [key, members] : grouped.rows) {
      const auto& gk = grouped.keys.at(key);
      std::map<std::string, base::UsageByGroupRef> index;  // per group
      for (const auto* r : members) {
        auto entries = Traits::UsageGroups(*r, gk, lean || skip, now);
        if (skip) {
          AddSummaryEntries(usage->ByGroup, std::move(entries), index);
          continue;
        }
        for (auto& e : entries) usage->ByGroup.push_back(std::make_shared<base::UsageByGroup>(std::move(e)));
      }
    }
    out.push_back(std::move(usage));
  }
  for (size_t i = 1; i < out.size(); ++i) out[i]->ApplyLast(out[i - 1].get());
  out.Sort();
  return out;
}

// The detail rows of a list (sorted by current payment, largest first, when
// `sort_rows`) and one GroupDim per dimension word, in the traits' order,
// holding the GroupBillKey keys of that word.
struct RowsAndDims {
  base::ABillGroupRowList rows;
  base::GroupDimList dims;
};
template <class Traits>
RowsAndDims ToRowsAndDims(const RowRefs<Traits>& rows, bool sort_rows, const nurv::common::ZonedTime& now) {
  RowsAndDims out;
  for (const auto* r : rows) out.rows.push_back(ToABillGroupRow<Traits>(*r, now));
  if (sort_rows) {
    std::stable_sort(out.rows.begin(), out.rows.end(),
                     [](const auto& a, const auto& b) { return PaymentTotal(a.Bill) > PaymentTotal(b.Bill); });
  }
  for (const auto& d : Traits::Dims()) {
    base::GroupDim dim;
    dim.GroupBy = std::string(d.group_by);
    for (const auto& [key, gk] : GroupBillKey<Traits>(rows, d.group_by)) dim.Groups.push_back(gk);
    dim.Finish();
    out.dims.push_back(std::move(dim));
  }
  return out;
}

}  // namespace nurv::provider::common
