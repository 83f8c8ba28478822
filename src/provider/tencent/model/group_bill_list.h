// The provider traits of Tencent Cloud's group-bill rows and the list and
// row operations the framework derives from them.
#pragma once

#include <span>

#include "provider/common/bill_list.h"
#include "provider/tencent/model/bill_rows.h"

namespace nurv::provider::tencent::model {

struct TencentGroupBillTraits {
  using Row = TencentGroupBill;
  static constexpr std::string_view kGroupTable = "tencent_group_bill_v2";
  static constexpr std::string_view kResourceTable = "tencent_resource_bill_v2";
  // service, region, project, operator, owner, chargeType: the row-dimension order.
  static std::span<const common::DimColumn<Row>> Dims();
  static std::span<const std::string_view> AmountColumns();
  static common::Figures FiguresOf(const Row& r);
  static bool IsOnDemand(const Row& r) { return model::IsOnDemand(r.Dim.ChargeType); }
  static int64_t ResourceCountOf(const Row& r) { return r.ResourceCount; }
  static std::optional<std::string> TagValueOf(const Row& r, std::string_view key);
  static std::vector<base::Tags> TagListOf(const Row& r) { return r.TagList.value_or(std::vector<base::Tags>{}); }
  // "CNY" for accounts located in china, "USD" otherwise.
  static std::string_view CurrencyFor(std::string_view location);
};

using GroupRefs = common::RowRefs<TencentGroupBillTraits>;

// The figures of one group row (exact) and as amounts (6 places).
common::Figures Figures(const TencentGroupBill& r);
Decimal Est(const TencentGroupBill& r, const nurv::common::ZonedTime& now);
base::Amount AsAmount(const TencentGroupBill& r, common::Figure f);
base::Amount EstAsAmount(const TencentGroupBill& r, const nurv::common::ZonedTime& now);
base::Bill ToBill(const TencentGroupBill& r, const nurv::common::ZonedTime& now);
base::ABillGroupRow ToABillGroupRow(const TencentGroupBill& r, const nurv::common::ZonedTime& now);

}  // namespace nurv::provider::tencent::model
