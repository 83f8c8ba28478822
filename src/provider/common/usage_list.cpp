#include "provider/common/usage_list.h"

namespace nurv::provider::common {

void AddSummaryEntries(base::UsageByGroupList& out, std::vector<base::UsageByGroup> details,
                       std::map<std::string, base::UsageByGroupRef>& index) {
  for (auto& e : details) {
    const std::string key = base::UsageSummaryKey(e.GroupKey.Key, e.GroupKey.Desc, e.ServiceCode, e.ServiceName,
                                                  e.ChargeItemCode, e.ChargeItemName);
    if (auto it = index.find(key); it != index.end()) {
      it->second->Bill.AddBill(e.Bill);
      it->second->ResourceCount.Curr += e.ResourceCount.Curr;
      continue;
    }
    e.Summary = true;
    e.UniqKey = key;
    e.UsageByUnit = {};
    e.PriceByUnit = {};
    e.RunningPeriodByUnit = {};
    e.OrderList = {};
    auto ref = std::make_shared<base::UsageByGroup>(std::move(e));
    index.emplace(key, ref);
    out.push_back(std::move(ref));
  }
}

}  // namespace nurv::provider::common
