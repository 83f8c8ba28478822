#include "base/contract/bill_response.h"

#include <algorithm>

#include <fmt/format.h>

namespace nurv::base {

void ListABillDataPlane::Describe(common::RecordBuilder<ListABillDataPlane>& b) { NURV_FIELD(b, Bills, "bills"); }
void ListABillData::Describe(common::RecordBuilder<ListABillData>& b) { NURV_FIELD(b, DataPlane, "dataPlane"); }

void ListABillResp::Describe(common::RecordBuilder<ListABillResp>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Data, "data");
  NURV_FIELD(b, Error, "error");
}

void ListABillResp::Finish(std::vector<ABill> bills) {
  for (auto& bill : bills) {
    bill.Bill.RoundPrec(2);
    ABillGroupList kept;
    kept.reserve(bill.Groups.size());
    for (auto& g : bill.Groups) {
      g.Bill.RoundPrec(2);
      // The group's own figures decide, rows or no rows.
      if (g.Bill.IsZeroAtPrecision(2)) continue;
      if (g.Rows) {
        std::erase_if(*g.Rows, [](ABillGroupRow& r) {
          r.Bill.RoundPrec(2);
          return r.Bill.IsZeroAtPrecision(2);
        });
      }
      kept.push_back(std::move(g));
    }
    bill.Groups = std::move(kept);
  }
  std::sort(bills.begin(), bills.end(),
            [](const ABill& a, const ABill& b) { return a.Bill.Timestamp > b.Bill.Timestamp; });
  Data.DataPlane.Bills = std::move(bills);
}

std::map<std::string, std::string> ListABillResp::ExtractAccountMeta() const {
  std::map<std::string, std::string> m = {{"accountId", ""},   {"accountName", ""}, {"accountType", ""},
                                          {"currency", ""},    {"granularity", ""}, {"timePeriod", ""}};
  const auto& bills = Data.DataPlane.Bills;
  if (bills.empty()) return m;
  const ABill& first = bills.front();
  m["accountId"] = first.Id;
  m["accountName"] = first.Name;
  m["accountType"] = first.Type;
  m["currency"] = first.Bill.Currency;
  m["granularity"] = first.Bill.Granularity;
  m["timePeriod"] = fmt::format("{} ~ {}", bills.back().Bill.Timestamp, first.Bill.Timestamp);
  return m;
}

void GetABillDataPlane::Describe(common::RecordBuilder<GetABillDataPlane>& b) {
  NURV_FIELD(b, Bill, "bill").OmitEmpty();
}
void GetABillData::Describe(common::RecordBuilder<GetABillData>& b) { NURV_FIELD(b, DataPlane, "dataPlane"); }

void GetABillResp::Describe(common::RecordBuilder<GetABillResp>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Data, "data");
  NURV_FIELD(b, Error, "error");
}

void GetABillResp::Finish(ABill bill) {
  bill.SortByPaymentDesc();
  Data.DataPlane.Bill = std::move(bill);
}

void GetABillSankeyDataPlane::Describe(common::RecordBuilder<GetABillSankeyDataPlane>& b) {
  NURV_FIELD(b, Sankey, "sankey");
}
void GetABillSankeyData::Describe(common::RecordBuilder<GetABillSankeyData>& b) {
  NURV_FIELD(b, DataPlane, "dataPlane");
}
void GetABillSankeyResp::Describe(common::RecordBuilder<GetABillSankeyResp>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Data, "data");
  NURV_FIELD(b, Error, "error");
}

void GroupDim::Describe(common::RecordBuilder<GroupDim>& b) {
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, Groups, "groups");
  NURV_FIELD(b, Tags, "tags");
}

void GroupDim::AddGroup(const std::vector<GroupKey>& keys) { Groups.insert(Groups.end(), keys.begin(), keys.end()); }

void GroupDim::AddTag(const Tag& tag) {
  for (auto& t : Tags) {
    if (t.Key != tag.Key) continue;
    if (!t.Values) t.Values.emplace();
    t.Values->push_back(tag.Value);
    return;
  }
  Tags.push_back(base::Tags{tag.Key, std::vector<std::string>{tag.Value}});
}

void GroupDim::Finish() {
  DedupeGroupKeys(Groups);
  SortByKeyAsc(Groups);
  for (auto& t : Tags) {
    if (!t.Values) continue;
    std::sort(t.Values->begin(), t.Values->end());
    t.Values->erase(std::unique(t.Values->begin(), t.Values->end()), t.Values->end());
  }
}

void ListABillDimsData::Describe(common::RecordBuilder<ListABillDimsData>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, AccountName, "accountName");
  NURV_FIELD(b, AccountType, "accountType");
  NURV_FIELD(b, GroupDimList, "groupDimList");
}

void ListABillDimsResp::Describe(common::RecordBuilder<ListABillDimsResp>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Data, "data");
  NURV_FIELD(b, Error, "error");
}

void ListABillGroupKeysData::Describe(common::RecordBuilder<ListABillGroupKeysData>& b) {
  NURV_FIELD(b, Keys, "keys");
}

void ListABillGroupKeysResp::Describe(common::RecordBuilder<ListABillGroupKeysResp>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Data, "data");
  NURV_FIELD(b, Error, "error");
}

}  // namespace nurv::base
