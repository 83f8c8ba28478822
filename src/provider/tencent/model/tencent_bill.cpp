#include "provider/tencent/model/tencent_bill.h"

#include <algorithm>

#include "base/model/estimate.h"
#include "common/round.h"

namespace nurv::provider::tencent::model {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A decimal from an optional billing text: absent or unparsable is 0.
Decimal Amount8(const std::optional<std::string>& text) {
  if (!text) return Decimal();
  auto d = Decimal::Parse(*text);
  return d ? d->Round(8) : Decimal();
}

double Float(const std::optional<std::string>& text, int places) {
  if (!text) return 0;
  auto v = nurv::common::RoundFloat64FromString(*text, places);
  return v ? *v : 0;
}

std::string ItemText(const std::optional<std::string>& text) {
  std::string s = text ? *text : "unknown";
  std::replace(s.begin(), s.end(), '|', ',');
  return s;
}

base::UnitValue* FindUnit(std::vector<base::UnitValue>& list, std::string_view unit) {
  for (auto& u : list) {
    if (u.Unit == unit) return &u;
  }
  return nullptr;
}

void AddUnit(std::vector<base::UnitValue>& list, const base::UnitValue& v, bool replace) {
  if (auto* u = FindUnit(list, v.Unit)) {
    u->Value = replace ? v.Value : u->Value + v.Value;
  } else {
    list.push_back(v);
  }
}

}  // namespace

bool IsOnDemand(std::string_view pay_mode) { return Lower(pay_mode) == kOnDemandPayMode; }

void BillDetailComponent::Describe(nurv::common::RecordBuilder<BillDetailComponent>& b) {
  NURV_FIELD(b, ComponentCodeName, "ComponentCodeName");
  NURV_FIELD(b, ItemCodeName, "ItemCodeName");
  NURV_FIELD(b, SinglePrice, "SinglePrice");
  NURV_FIELD(b, PriceUnit, "PriceUnit");
  NURV_FIELD(b, UsedAmount, "UsedAmount");
  NURV_FIELD(b, UsedAmountUnit, "UsedAmountUnit");
  NURV_FIELD(b, TimeSpan, "TimeSpan");
  NURV_FIELD(b, TimeUnitName, "TimeUnitName");
  NURV_FIELD(b, Cost, "Cost");
  NURV_FIELD(b, RealCost, "RealCost");
  NURV_FIELD(b, VoucherPayAmount, "VoucherPayAmount");
  NURV_FIELD(b, CashPayAmount, "CashPayAmount");
  NURV_FIELD(b, IncentivePayAmount, "IncentivePayAmount");
  NURV_FIELD(b, ItemCode, "ItemCode");
  NURV_FIELD(b, ComponentCode, "ComponentCode");
  NURV_FIELD(b, ContractPrice, "ContractPrice");
  NURV_FIELD(b, ComponentConfig, "ComponentConfig");
}

void BillDetailComponentConfig::Describe(nurv::common::RecordBuilder<BillDetailComponentConfig>& b) {
  NURV_FIELD(b, Name, "Name");
  NURV_FIELD(b, Value, "Value");
}

void BillTagInfo::Describe(nurv::common::RecordBuilder<BillTagInfo>& b) {
  NURV_FIELD(b, TagKey, "TagKey");
  NURV_FIELD(b, TagValue, "TagValue");
}

void BillDetail::Describe(nurv::common::RecordBuilder<BillDetail>& b) {
  NURV_FIELD(b, PayModeName, "PayModeName");
  NURV_FIELD(b, ResourceId, "ResourceId");
  NURV_FIELD(b, BusinessCode, "BusinessCode");
  NURV_FIELD(b, RegionId, "RegionId");
  NURV_FIELD(b, OwnerUin, "OwnerUin");
  NURV_FIELD(b, OperateUin, "OperateUin");
  NURV_FIELD(b, ActionTypeName, "ActionTypeName");
  NURV_FIELD(b, ComponentSet, "ComponentSet");
  NURV_FIELD(b, Tags, "Tags");
}

void TencentBill::Describe(nurv::common::RecordBuilder<TencentBill>& b) {
  NURV_FIELD(b, OriginalCost, "originalCost");
  NURV_FIELD(b, RealCost, "realCost");
  NURV_FIELD(b, VoucherPayAmount, "voucherPayAmount");
  NURV_FIELD(b, CashPayAmount, "cashPayAmount");
  NURV_FIELD(b, IncentivePayAmount, "incentivePayAmount");
  NURV_FIELD(b, OnDemandAmount, "onDemandAmount");
}

Decimal TencentBill::Est(std::string_view timestamp, std::string_view granularity, std::string_view charge_type,
                         const nurv::common::ZonedTime& now) const {
  if (granularity == "monthly" && timestamp == now.MonthText() && IsOnDemand(charge_type)) {
    return RealCost.Sub(OnDemandAmount).Add(base::MonthlyRunRate(OnDemandAmount, now)).Round(6);
  }
  return RealCost;
}

void TencentBill::Merge(const TencentBill& o) {
  OriginalCost = OriginalCost.Add(o.OriginalCost);
  RealCost = RealCost.Add(o.RealCost);
  VoucherPayAmount = VoucherPayAmount.Add(o.VoucherPayAmount);
  CashPayAmount = CashPayAmount.Add(o.CashPayAmount);
  IncentivePayAmount = IncentivePayAmount.Add(o.IncentivePayAmount);
  OnDemandAmount = OnDemandAmount.Add(o.OnDemandAmount);
}

void TencentBill::AddAmountItem(const std::vector<BillDetail>& items) {
  for (const auto& item : items) Merge(FromBssItem(item));
}

void TencentBill::AddAmountComp(std::string_view charge_type, const BillDetailComponent& c) {
  Merge(FromBssComp(charge_type, c));
}

TencentBill FromBssComp(std::string_view charge_type, const BillDetailComponent& c) {
  TencentBill b;
  b.OriginalCost = Amount8(c.Cost);
  b.RealCost = Amount8(c.RealCost);
  b.VoucherPayAmount = Amount8(c.VoucherPayAmount);
  b.CashPayAmount = Amount8(c.CashPayAmount);
  b.IncentivePayAmount = Amount8(c.IncentivePayAmount);
  if (IsOnDemand(charge_type)) b.OnDemandAmount = b.RealCost;
  return b;
}

TencentBill FromBssItem(const BillDetail& item) {
  TencentBill b;
  for (const auto& c : item.ComponentSet) b.Merge(FromBssComp(item.PayModeName.value_or(""), c));
  return b;
}

std::string getResourceId(const BillDetail& item) {
  if (item.ResourceId) return *item.ResourceId;
  std::string code = item.BusinessCode.value_or("");
  if (code.size() >= 2 && code.starts_with("p_")) code.erase(0, 2);
  return code + "-" + item.RegionId.value_or("") + "-" + item.OwnerUin.value_or("") + "-" +
         item.OperateUin.value_or("");
}

void TencentDim::Describe(nurv::common::RecordBuilder<TencentDim>& b) {
  NURV_FIELD(b, OwnerId, "ownerId").Index();
  NURV_FIELD(b, OwnerName, "ownerName").Index();
  NURV_FIELD(b, OperatorId, "operatorId").Index();
  NURV_FIELD(b, OperatorName, "operatorName").Index();
  NURV_FIELD(b, RegionCode, "regionCode").Index();
  NURV_FIELD(b, RegionName, "regionName").Index();
  NURV_FIELD(b, ServiceCode, "serviceCode").Index();
  NURV_FIELD(b, ServiceName, "serviceName").Index();
  NURV_FIELD(b, ProjectName, "projectName").Index();
  NURV_FIELD(b, ChargeType, "chargeType");
}

base::ABillGroupRowDimList TencentDim::ToABillGroupRowDim() const {
  return {
      {"service", {ServiceName, ServiceCode}}, {"region", {RegionName, RegionCode}},
      {"project", {ProjectName, ""}},          {"operator", {OperatorId, OperatorName}},
      {"owner", {OwnerId, OwnerName}},         {"chargeType", {ChargeType, ""}},
  };
}

bool TencentDim::InDim(const base::Includes& includes) const {
  for (const auto& d : includes.Dimensions) {
    const std::string key = Lower(d.Key);
    const std::string* field = nullptr;
    if (key == "owner") field = &OwnerId;
    else if (key == "region") field = &RegionName;
    else if (key == "project") field = &ProjectName;
    else if (key == "service") field = &ServiceName;
    else if (key == "operator") field = &OperatorId;
    else if (key == "chargetype") field = &ChargeType;
    if (field != nullptr && d.HasValue(*field)) return true;
  }
  return false;
}

void TencentBillItemAmount::Describe(nurv::common::RecordBuilder<TencentBillItemAmount>& b) {
  NURV_FIELD(b, ItemType, "itemType");
  NURV_EMBED(b, Bill);
}

void TencentBillChargeItemBySpec::Describe(nurv::common::RecordBuilder<TencentBillChargeItemBySpec>& b) {
  NURV_FIELD(b, Configurations, "configurations").OmitEmpty();
  NURV_FIELD(b, Spec, "spec");
  NURV_FIELD(b, Detail, "detail");
  NURV_FIELD(b, ChargeType, "chargeType");
  NURV_FIELD(b, PriceByUnit, "priceByUnit");
  NURV_FIELD(b, UsageByUnit, "usageByUnit");
  NURV_FIELD(b, RunningPeriodByUnit, "runningPeriodByUnit");
  NURV_FIELD(b, AmountsByType, "amountsByType");
}

Decimal TencentBillChargeItemBySpec::Invoice() const { return Sum().RealCost; }

Decimal TencentBillChargeItemBySpec::OnDemand() const { return Sum().OnDemandAmount; }

TencentBill TencentBillChargeItemBySpec::Sum() const {
  TencentBill b;
  for (const auto& a : AmountsByType) b.Merge(a.Bill);
  return b;
}

TencentBill TencentBillChargeItem::Sum() const {
  TencentBill b;
  for (const auto& s : BySpec) b.Merge(s.Sum());
  return b;
}

TencentBill Sum(const TencentBillChargeItemList& items) {
  TencentBill b;
  for (const auto& i : items) b.Merge(i.Sum());
  return b;
}

void TencentBillChargeItemBySpec::AddAmountComp(std::string_view charge_type, std::string_view item_type,
                                                const BillDetailComponent& c) {
  MergeAmount({TencentBillItemAmount{std::string(item_type), FromBssComp(charge_type, c)}});
}

void TencentBillChargeItemBySpec::AddPriceComp(const BillDetailComponent& c) {
  if (!c.PriceUnit) return;
  double v = c.ContractPrice ? Float(c.ContractPrice, 8) : Float(c.SinglePrice, 8);
  AddUnit(PriceByUnit, base::UnitValue{*c.PriceUnit, v, {}}, true);
}

void TencentBillChargeItemBySpec::AddUsageComp(const BillDetailComponent& c) {
  if (!c.UsedAmountUnit || !c.UsedAmount) return;
  AddUnit(UsageByUnit, base::UnitValue{*c.UsedAmountUnit, Float(c.UsedAmount, 6), {}}, false);
}

void TencentBillChargeItemBySpec::AddRunningPeriodComp(const BillDetailComponent& c) {
  if (!c.TimeSpan || !c.TimeUnitName) return;
  AddUnit(RunningPeriodByUnit, base::UnitValue{*c.TimeUnitName, Float(c.TimeSpan, 6), {}}, false);
}

void TencentBillChargeItemBySpec::MergePrice(const std::vector<base::UnitValue>& values) {
  for (const auto& v : values) AddUnit(PriceByUnit, v, true);
}
void TencentBillChargeItemBySpec::MergeUsage(const std::vector<base::UnitValue>& values) {
  for (const auto& v : values) AddUnit(UsageByUnit, v, false);
}
void TencentBillChargeItemBySpec::MergeRunningPeriod(const std::vector<base::UnitValue>& values) {
  for (const auto& v : values) AddUnit(RunningPeriodByUnit, v, false);
}

void TencentBillChargeItemBySpec::MergeAmount(const TencentBillItemAmountList& amounts) {
  for (const auto& in : amounts) {
    auto it = std::find_if(AmountsByType.begin(), AmountsByType.end(),
                           [&](const TencentBillItemAmount& a) { return a.ItemType == in.ItemType; });
    if (it == AmountsByType.end()) {
      AmountsByType.push_back(TencentBillItemAmount{in.ItemType, {}});
      it = std::prev(AmountsByType.end());
    }
    it->Bill.Merge(in.Bill);
  }
}

void TencentBillChargeItemBySpec::addConfiguration(const std::vector<BillDetailComponentConfig>& entries) {
  Configuration c;
  for (const auto& e : entries) {
    if (e.Name && e.Value) c[*e.Name] = *e.Value;
  }
  if (c.empty()) return;
  Configurations.push_back(std::move(c));
  Configurations = uniqueTencentConfigurations(Configurations);
}

std::vector<Configuration> uniqueTencentConfigurations(const std::vector<Configuration>& in) {
  std::map<std::string, Configuration> by_text;  // ordered by the canonical text's bytes
  for (const auto& c : in) {
    if (!c.empty()) by_text[nurv::common::ToJson(c)] = c;
  }
  std::vector<Configuration> out;
  out.reserve(by_text.size());
  for (auto& [text, c] : by_text) out.push_back(std::move(c));
  return out;
}

void TencentBillChargeItem::Describe(nurv::common::RecordBuilder<TencentBillChargeItem>& b) {
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, BySpec, "bySpec");
}

TencentBillChargeItemBySpec& TencentBillChargeItem::GetSpec(std::string_view spec, std::string_view detail,
                                                            std::string_view charge_type) {
  for (auto& s : BySpec) {
    if (s.Spec == spec && s.Detail == detail && s.ChargeType == charge_type) return s;
  }
  TencentBillChargeItemBySpec s;
  s.Spec = spec;
  s.Detail = detail;
  s.ChargeType = charge_type;
  return BySpec.emplace_back(std::move(s));
}

void TencentBillChargeItem::Merge(const TencentBillChargeItem& other) {
  if (Name != other.Name || Code != other.Code) return;
  for (const auto& in : other.BySpec) {
    auto& s = GetSpec(in.Spec, in.Detail, in.ChargeType);
    s.MergePrice(in.PriceByUnit);
    s.MergeUsage(in.UsageByUnit);
    s.MergeRunningPeriod(in.RunningPeriodByUnit);
    s.Configurations.insert(s.Configurations.end(), in.Configurations.begin(), in.Configurations.end());
    s.Configurations = uniqueTencentConfigurations(s.Configurations);
    s.MergeAmount(in.AmountsByType);
  }
}

TencentBillChargeItem& GetChargeItem(TencentBillChargeItemList& items, std::string_view code,
                                     std::string_view name) {
  for (auto& i : items) {
    if (i.Name == name && i.Code == code) return i;
  }
  return items.emplace_back(TencentBillChargeItem{std::string(name), std::string(code), {}});
}

void AddChargeItems(TencentBillChargeItemList& items, const std::vector<BillDetail>& lines,
                    bool with_configurations) {
  for (const auto& line : lines) {
    const std::string pay_mode = line.PayModeName.value_or("");
    for (const auto& c : line.ComponentSet) {
      auto& item = GetChargeItem(items, ItemText(c.ItemCode), ItemText(c.ItemCodeName));
      auto& spec = item.GetSpec(c.ComponentCodeName.value_or(""), c.ComponentCode.value_or(""), pay_mode);
      if (with_configurations) spec.addConfiguration(c.ComponentConfig);
      spec.AddAmountComp(pay_mode, line.ActionTypeName.value_or(""), c);
      spec.AddPriceComp(c);
      spec.AddUsageComp(c);
      spec.AddRunningPeriodComp(c);
    }
  }
}

void MergeChargeItems(TencentBillChargeItemList& into, const TencentBillChargeItemList& from) {
  for (const auto& in : from) GetChargeItem(into, in.Code, in.Name).Merge(in);
}

}  // namespace nurv::provider::tencent::model
