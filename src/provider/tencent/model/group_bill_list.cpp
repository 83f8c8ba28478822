#include "provider/tencent/model/group_bill_list.h"

#include "base/model/estimate.h"

namespace nurv::provider::tencent::model {

namespace pc = nurv::provider::common;
using Row = TencentGroupBill;

std::vector<base::Tags> TencentResourceBillTraits::TagListOf(const TencentResourceBill& r) {
  std::vector<base::Tags> out;
  for (const auto& t : r.TagBills) out.push_back(base::Tags{t.TagKey, std::vector<std::string>{t.TagVal}});
  return out;
}

TencentResourceBill TencentResourceBillTraits::NewRow(const base::Account& account, std::string_view granularity,
                                                      std::string_view currency, bool monthly) {
  TencentResourceBill r;
  r.Base.AccountId = account.Id;
  r.Base.AccountType = account.Type;
  r.Base.UserId = account.UserId;
  r.Base.Version = "v1";
  r.Base.Granularity = granularity;
  r.Base.Currency = currency;
  if (monthly) {
    const std::string u = "unknown";
    const std::string charge_type;
    r.Dim = TencentDim{u, u, u, u, u, u, u, u, u, charge_type};
  }
  return r;
}

std::string GetCurrency(const ResourceRefs& rows) { return rows.empty() ? "CNY" : rows.front()->Base.Currency; }

pc::Figures Figures(const Row& r) { return TencentGroupBillTraits::FiguresOf(r); }

Decimal Est(const Row& r, const nurv::common::ZonedTime& now) {
  return r.Bill.Est(r.Base.Timestamp, r.Base.Granularity, r.Dim.ChargeType, now);
}

base::Amount AsAmount(const Row& r, pc::Figure f) {
  return pc::RowAmount<TencentGroupBillTraits>(r, Figures(r).*f);
}

base::Amount EstAsAmount(const Row& r, const nurv::common::ZonedTime& now) {
  return pc::RowAmount<TencentGroupBillTraits>(r, Est(r, now));
}

base::Bill ToBill(const Row& r, const nurv::common::ZonedTime& now) {
  return pc::RowBill<TencentGroupBillTraits>(r, now);
}

base::ABillGroupRow ToABillGroupRow(const Row& r, const nurv::common::ZonedTime& now) {
  return pc::ToABillGroupRow<TencentGroupBillTraits>(r, now);
}

Decimal ChargeItemsEst(const TencentBillChargeItemList& items, const nurv::common::ZonedTime& now) {
  Decimal sum;
  for (const auto& item : items) {
    for (const auto& spec : item.BySpec) {
      const Decimal invoice = spec.Invoice();
      if (!IsOnDemand(spec.ChargeType)) {
        sum += invoice;
        continue;
      }
      const Decimal od = spec.OnDemand();
      sum += invoice.Sub(od).Add(base::MonthlyRunRate(od, now)).Round(6);
    }
  }
  return sum;
}

Decimal Est(const TencentResourceBill& r, const nurv::common::ZonedTime& now) {
  if (r.Base.Granularity == "monthly" && r.Base.Timestamp.starts_with(now.MonthText())) {
    return ChargeItemsEst(r.ChargeItems, now);
  }
  return r.Bill.RealCost;
}

Decimal Est(const TencentTagBill& t, const nurv::common::ZonedTime& now) {
  if (t.Timestamp != now.MonthText()) return Sum(t.ChargeItems).Invoice();
  return ChargeItemsEst(t.ChargeItems, now);
}

Decimal Est(const TencentTagBillResource& t, const nurv::common::ZonedTime& now) {
  const Decimal invoice = Sum(t.ChargeItems).Invoice();
  if (t.Granularity != "monthly" || t.Timestamp != now.MonthText() || !IsOnDemand(t.Dim.ChargeType)) return invoice;
  const Decimal& od = t.Bill.OnDemandAmount;
  return invoice.Sub(od).Add(base::MonthlyRunRate(od, now)).Round(6);
}

base::Amount EstAsAmount(const TencentTagBill& t, const nurv::common::ZonedTime& now) {
  return pc::RowAmount<TencentTagBillTraits>(t, Est(t, now));
}

std::map<std::string, TagRefs> Group(const TagRefs& rows, std::string_view tag_key) {
  std::map<std::string, TagRefs> out;
  for (const auto* t : rows) {
    if (t->TagKey == tag_key) out[t->TagVal].push_back(t);
  }
  return out;
}

int64_t RCount(const TagRefs& rows) {
  int64_t n = 0;
  for (const auto* t : rows) n += t->ResourceCount;
  return n;
}

base::ABillList ToABills(const TagRefs& rows, const base::Account& account, std::string_view group_by,
                         bool has_tag_filter, bool skip_rows, const nurv::common::ZonedTime& now) {
  if (!has_tag_filter && !group_by.starts_with(pc::kTagPrefix)) return {};
  return pc::ToABills<TencentTagBillTraits>(rows, account, group_by, skip_rows, now);
}

namespace {

template <class Refs>
Decimal SumEst(const Refs& rows, const nurv::common::ZonedTime& now) {
  Decimal sum;
  for (const auto* r : rows) sum += Est(*r, now);
  return sum;
}

}  // namespace

Decimal Est(const GroupRefs& rows, const nurv::common::ZonedTime& now) {
  return SumEst(rows, now);
}

base::Amount EstAsAmount(const GroupRefs& rows, const nurv::common::ZonedTime& now) {
  return pc::SumAsAmountOf<TencentGroupBillTraits>(rows, [&](const Row& r) { return Est(r, now); }, "CNY");
}

Decimal Est(const TagRefs& rows, const nurv::common::ZonedTime& now) { return SumEst(rows, now); }

base::Amount EstAsAmount(const TagRefs& rows, const nurv::common::ZonedTime& now) {
  return pc::SumAsAmountOf<TencentTagBillTraits>(
      rows, [&](const TencentTagBill& t) { return Est(t, now); }, TencentTagBillTraits::kNoCurrency);
}

GroupedTagBills GroupTagBills(const GroupRefs& rows, std::string_view tag_key) {
  GroupedTagBills out;
  for (const auto* t : ListTagBills(rows, tag_key)) {
    const std::string text = pc::TagPairText(t->TagKey, t->TagVal);
    out.rows[text].push_back(t);
    out.keys[text] = base::GroupKey{t->TagVal, text};
  }
  return out;
}

int64_t RCountByTagKey(const GroupRefs& rows, std::string_view tag_key) {
  int64_t n = 0;
  for (const auto* r : rows) {
    if (!r->ResourceCountByTagAndRid) continue;
    auto it = r->ResourceCountByTagAndRid->find(std::string(tag_key));
    if (it == r->ResourceCountByTagAndRid->end()) continue;
    for (const auto& [value, rids] : it->second) n += static_cast<int64_t>(rids.size());
  }
  return n;
}

TagRefs ListTagBills(const GroupRefs& rows, std::string_view tag_key, std::optional<std::string_view> tag_value) {
  TagRefs out;
  for (const auto* r : rows) {
    auto tags = r->ListTagBills(tag_key, tag_value);
    out.insert(out.end(), tags.begin(), tags.end());
  }
  return out;
}

}  // namespace nurv::provider::tencent::model
