#include "provider/tencent/model/group_bill_list.h"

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

}  // namespace nurv::provider::tencent::model
