#include "provider/tencent/model/group_bill_list.h"

namespace nurv::provider::tencent::model {

namespace pc = nurv::provider::common;
using Row = TencentGroupBill;

std::span<const pc::DimColumn<Row>> TencentGroupBillTraits::Dims() {
  static const pc::DimColumn<Row> dims[] = {
      {"service", "service_name", "service_code", "serviceName", [](const Row& r) { return r.Dim.ServiceName; },
       [](const Row& r) { return r.Dim.ServiceCode; }},
      {"region", "region_name", "region_code", "regionName", [](const Row& r) { return r.Dim.RegionName; },
       [](const Row& r) { return r.Dim.RegionCode; }},
      {"project", "project_name", "", "projectName", [](const Row& r) { return r.Dim.ProjectName; },
       [](const Row&) { return std::string(); }},
      {"operator", "operator_id", "operator_name", "operatorId", [](const Row& r) { return r.Dim.OperatorId; },
       [](const Row& r) { return r.Dim.OperatorName; }},
      {"owner", "owner_id", "owner_name", "ownerId", [](const Row& r) { return r.Dim.OwnerId; },
       [](const Row& r) { return r.Dim.OwnerName; }},
      {"chargeType", "charge_type", "", "chargeType", [](const Row& r) { return r.Dim.ChargeType; },
       [](const Row&) { return std::string(); }},
  };
  return dims;
}

std::span<const std::string_view> TencentGroupBillTraits::AmountColumns() {
  static constexpr std::string_view cols[] = {"original_cost",  "real_cost",           "voucher_pay_amount",
                                              "cash_pay_amount", "incentive_pay_amount", "on_demand_amount"};
  return cols;
}

pc::Figures TencentGroupBillTraits::FiguresOf(const Row& r) {
  const auto& b = r.Bill;
  return pc::Figures{b.Price(), b.Discount(), b.Invoice(), b.Coupon(), b.Payment(), b.Arrears()};
}

std::optional<std::string> TencentGroupBillTraits::TagValueOf(const Row& r, std::string_view key) {
  for (const auto& t : r.TagBills) {
    if (t.TagKey == key) return t.TagVal;
  }
  return std::nullopt;
}

std::string_view TencentGroupBillTraits::CurrencyFor(std::string_view location) {
  return location == "china" ? "CNY" : "USD";
}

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
