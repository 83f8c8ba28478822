// The small records every stored Tencent Cloud bill row is built from: the
// six amounts (TencentBill), the ten dimension values (TencentDim), the
// charge-item tree, and the billing API's bill-detail lines they are folded
// from.
//
// Plain values; not safe for concurrent mutation.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/unit_value.h"
#include "base/model/abill.h"
#include "base/model/includes.h"
#include "common/decimal.h"
#include "common/record.h"
#include "common/zoned_time.h"

namespace nurv::provider::tencent::model {

using nurv::common::Decimal;

// The pay-mode name of on-demand usage.
inline constexpr std::string_view kOnDemandPayMode = "按量计费";
// The pay mode lower-cased (ASCII only) equals "按量计费"; no trimming.
bool IsOnDemand(std::string_view pay_mode);

// Billing API records (bill-detail items and their components); absent texts
// stay nullopt.
struct BillDetailComponentConfig {
  std::optional<std::string> Name, Value;
  static void Describe(nurv::common::RecordBuilder<BillDetailComponentConfig>& b);
};

struct BillDetailComponent {
  std::optional<std::string> ComponentCodeName, ItemCodeName, SinglePrice, PriceUnit, UsedAmount, UsedAmountUnit,
      TimeSpan, TimeUnitName, Cost, RealCost, VoucherPayAmount, CashPayAmount, IncentivePayAmount, ItemCode,
      ComponentCode, ContractPrice;
  std::vector<BillDetailComponentConfig> ComponentConfig;
  static void Describe(nurv::common::RecordBuilder<BillDetailComponent>& b);
};

struct BillTagInfo {
  std::optional<std::string> TagKey, TagValue;
  static void Describe(nurv::common::RecordBuilder<BillTagInfo>& b);
};

struct BillDetail {
  std::optional<std::string> PayModeName, ResourceId, BusinessCode, RegionId, OwnerUin, OperateUin, ActionTypeName;
  std::vector<BillDetailComponent> ComponentSet;
  std::vector<BillTagInfo> Tags;
  static void Describe(nurv::common::RecordBuilder<BillDetail>& b);
};

struct TencentBill {
  Decimal OriginalCost, RealCost, VoucherPayAmount, CashPayAmount, IncentivePayAmount, OnDemandAmount;
  static void Describe(nurv::common::RecordBuilder<TencentBill>& b);

  Decimal Price() const { return OriginalCost; }
  Decimal Invoice() const { return RealCost; }
  Decimal Discount() const { return RealCost.Sub(OriginalCost); }
  Decimal Coupon() const { return Decimal().Sub(VoucherPayAmount.Add(IncentivePayAmount)); }
  Decimal Payment() const { return CashPayAmount; }
  Decimal Arrears() const { return Decimal(); }
  // Month-end estimate: the on-demand part projected by the run rate for the
  // current month's monthly on-demand amounts, RealCost otherwise.
  Decimal Est(std::string_view timestamp, std::string_view granularity, std::string_view charge_type,
              const nurv::common::ZonedTime& now) const;
  void Merge(const TencentBill& other);
  TencentBill Copy() const { return *this; }
  void AddAmountItem(const std::vector<BillDetail>& items);
  void AddAmountComp(std::string_view charge_type, const BillDetailComponent& c);
};

// Component amounts, each parsed as a decimal and rounded to 8 places.
TencentBill FromBssComp(std::string_view charge_type, const BillDetailComponent& c);
TencentBill FromBssItem(const BillDetail& item);
// The resource id of a bill-detail item (see the import's keying).
std::string getResourceId(const BillDetail& item);

struct TencentDim {
  std::string OwnerId, OwnerName, OperatorId, OperatorName, RegionCode, RegionName, ServiceCode, ServiceName,
      ProjectName, ChargeType;
  // Describes the columns; `index` adds single-column indexes (all but charge_type).
  static void Describe(nurv::common::RecordBuilder<TencentDim>& b);

  base::ABillGroupRowDimList ToABillGroupRowDim() const;
  bool InDim(const base::Includes& includes) const;
  bool operator==(const TencentDim&) const = default;
};

struct TencentBillItemAmount {
  std::string ItemType;
  TencentBill Bill;
  static void Describe(nurv::common::RecordBuilder<TencentBillItemAmount>& b);
};
using TencentBillItemAmountList = std::vector<TencentBillItemAmount>;

struct TencentBillChargeItemBySpec {
  std::vector<std::map<std::string, std::string>> Configurations;
  std::string Spec, Detail, ChargeType;
  std::vector<base::UnitValue> PriceByUnit, UsageByUnit, RunningPeriodByUnit;
  TencentBillItemAmountList AmountsByType;
  static void Describe(nurv::common::RecordBuilder<TencentBillChargeItemBySpec>& b);

  Decimal Invoice() const;
  Decimal OnDemand() const;
  // The amounts of every transaction type added up.
  TencentBill Sum() const;
  void AddAmountComp(std::string_view charge_type, std::string_view item_type, const BillDetailComponent& c);
  void AddPriceComp(const BillDetailComponent& c);
  void AddUsageComp(const BillDetailComponent& c);
  void AddRunningPeriodComp(const BillDetailComponent& c);
  void MergePrice(const std::vector<base::UnitValue>& values);
  void MergeUsage(const std::vector<base::UnitValue>& values);
  void MergeRunningPeriod(const std::vector<base::UnitValue>& values);
  void MergeAmount(const TencentBillItemAmountList& amounts);
  // Adds the configuration of a component's entries (absent names or values
  // skipped, later names win); an empty one changes nothing.
  void addConfiguration(const std::vector<BillDetailComponentConfig>& entries);
};

using Configuration = std::map<std::string, std::string>;
// The distinct non-empty configurations ordered by their canonical JSON
// text (keys in byte order).
std::vector<Configuration> uniqueTencentConfigurations(const std::vector<Configuration>& in);

struct TencentBillChargeItem {
  std::string Name, Code;
  std::vector<TencentBillChargeItemBySpec> BySpec;
  static void Describe(nurv::common::RecordBuilder<TencentBillChargeItem>& b);

  TencentBillChargeItemBySpec& GetSpec(std::string_view spec, std::string_view detail, std::string_view charge_type);
  void Merge(const TencentBillChargeItem& other);
  TencentBill Sum() const;
};
using TencentBillChargeItemList = std::vector<TencentBillChargeItem>;
TencentBill Sum(const TencentBillChargeItemList& items);

// Folds every component of the lines into the charge items (found by name
// and code, specs by spec, detail and pay mode); resource rows keep the
// components' configurations too.
void AddChargeItems(TencentBillChargeItemList& items, const std::vector<BillDetail>& lines,
                    bool with_configurations = false);
// The charge item of that code and name, appended without specs when
// missing; the texts are taken as given.
TencentBillChargeItem& GetChargeItem(TencentBillChargeItemList& items, std::string_view code,
                                     std::string_view name);
// Merges charge items by name and code.
void MergeChargeItems(TencentBillChargeItemList& into, const TencentBillChargeItemList& from);

}  // namespace nurv::provider::tencent::model
