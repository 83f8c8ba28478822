// The first usage model: for one account and a range of months or days, one
// Usage per period listing its services (with resource types) and, per
// service, its charge items.
//
// Sharing: a UsageList holds its periods, services, charge items and elements
// by reference, and the operations change them in place.
//
// Thread safety: none; one task builds and changes a list.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/contract/charge_item.h"
#include "base/core/req_meta.h"
#include "base/model/exchange.h"
#include "base/model/includes.h"
#include "common/time_period.h"

namespace nurv::base {

struct GroupKey;
struct UsageV2List;

struct ListUsageReq {
  std::string Granularity;
  common::TimePeriod TimePeriod;
  base::Includes Includes;
  std::string ToCurrency;
  bool IsResource = false;
  static void Describe(common::RecordBuilder<ListUsageReq>& b);

  // Narrows the filter by the access grant of the request context, then
  // normalises it (Includes::WithRbacMeta).
  Status WithRbacMeta(const ReqMeta& meta) { return Includes.WithRbacMeta(meta); }
  bool UseTagBill() const { return Includes.Tag.has_value(); }
  bool HasTagFilter() const { return Includes.Tag.has_value(); }
  // The period to load: one period wider at the start.
  common::TimePeriod GetTimePeriod() const;
};

struct UsageByServiceSlim {
  std::string ServiceName;
  std::string ResourceTypeName;
  std::vector<ChargeItemSlim> ChargeItemList;
  static void Describe(common::RecordBuilder<UsageByServiceSlim>& b);
};

struct UsageSlim {
  std::string Granularity;
  std::string Timestamp;
  std::vector<UsageByServiceSlim> UsageByService;
  static void Describe(common::RecordBuilder<UsageSlim>& b);
};

struct UsageByService {
  std::string ServiceCode;
  std::string ServiceName;
  std::string ResourceTypeCode;
  std::string ResourceTypeName;
  base::Bill Bill;
  base::ChargeItemList ChargeItemList;
  ResourceCountPair ResourceCount;
  std::vector<OrderByType> OrderList;
  static void Describe(common::RecordBuilder<UsageByService>& b);

  UsageByServiceSlim ToSlim() const;
  ChargeItemRef GetChargeItem(std::string_view code, std::string_view name) const;
  void ApplyLast(const UsageByService* last);
  UsageByService Sub(const UsageByService& o) const;
  Html TitleAsHtml() const;
  Html RCountDiffAsHtml() const;
};

using UsageByServiceRef = Ref<UsageByService>;

struct Usage {
  std::string Granularity;
  std::string Timestamp;
  std::vector<UsageByServiceRef> ByService;
  static void Describe(common::RecordBuilder<Usage>& b);

  UsageByServiceRef GetUsage(std::string_view service_name, std::string_view resource_type_name) const;
  UsageSlim ToSlim() const;
  void ApplyLast(const Usage* last);
  common::Decimal Invoice() const;
  common::Decimal Payment() const;
  Usage Sub(const Usage& o) const;
  // Every charge item under "<service code>::<resource type code>::<item code>".
  std::unordered_map<std::string, ChargeItemRef> FullMap() const;
  std::string GetCurrency() const;
  void ApplyExchange(std::string_view to_currency, const ExchangeSet& set);
  std::vector<UnitValue> AsChargeItemListSortByPaymentDesc() const;
};

using UsageRef = Ref<Usage>;

struct UsageList : std::vector<UsageRef> {
  using std::vector<UsageRef>::vector;

  bool HasTs(std::string_view ts) const;
  UsageRef GetUsageByTs(std::string_view ts) const;
  // Missing periods added, each period paired with its predecessor, `fn`
  // called on every period; the given periods are shared with the result.
  UsageList FullFill(const common::TimePeriod& period, std::string_view granularity,
                     const std::function<void(Usage&)>& fn) const;
  void Sort();
  void SortAsc();
  void SortDesc();
  std::vector<UnitValue> AsChargeItemListSortByPaymentDesc() const;
  UsageV2List ToUsageV2List(const GroupKey& group_key) const;
  void ApplyExchange(const ExchangeSet& set, std::string_view to_currency);
  // Previous values of every charge item from the period before it.
  void applyPrev();
};
}  // namespace nurv::base
NURV_LIST_CODEC(nurv::base::UsageList);
