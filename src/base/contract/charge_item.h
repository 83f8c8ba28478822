// Charge items: one billing item of a service (the compute hours or the
// outbound traffic of a machine) with its amounts, its usage summed by unit
// and its elements, the rows of the item that differ by specification,
// charge type and region.
//
// Sharing: items, elements and unit pairs are held by reference (Ref) and
// changed in place. Merge takes over the other item's elements and an
// element's Merge the other element's pairs without copying, so after a merge
// both sides share those records. Lists rebuilt from hash maps come out in no
// fixed order; SortUnit orders them for display.
//
// Thread safety: none; an item is built and changed by one task at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/contract/ref_list.h"
#include "base/core/markup.h"
#include "base/core/money_text.h"
#include "base/core/unit_value.h"
#include "base/model/amount.h"
#include "common/decimal.h"
#include "common/record.h"

namespace nurv::base {

using UnitValuePairRef = Ref<UnitValuePair>;
using UnitValuePairList = NullableList<UnitValuePairRef>;


// Resources billed in this and in the previous period.
struct ResourceCountPair {
  int64_t Curr = 0;
  int64_t Prev = 0;
  static void Describe(common::RecordBuilder<ResourceCountPair>& b);
};

// A new pair sharing nothing with `p` (labels copied).
inline UnitValuePairRef CopyPair(const UnitValuePair& p) { return std::make_shared<UnitValuePair>(p); }
// Every pair copied.
UnitValuePairList CopyPairs(const UnitValuePairList& in);
// Unit to pair; a later pair of the same unit replaces an earlier one.
std::unordered_map<std::string, UnitValuePairRef> PairsByUnit(const UnitValuePairList& in);
// Previous values from the same list a period before: pairs of a unit both
// hold take its Curr as Prev, units only `last` has join with Curr 0; one pair
// per unit, sorted by unit.
void PairPrevByUnit(UnitValuePairList& mine, const UnitValuePairList& last);
// The first pair of that unit, or null.
UnitValuePairRef FirstPair(const UnitValuePairList& in, std::string_view unit);

struct ChargeItemElement {
  std::string Key;
  std::string Spec;
  std::string ChargeType;
  std::string RegionCode;
  std::string RegionName;
  base::Bill Bill;
  UnitValuePairList UsageByUnit;
  UnitValuePairList PriceByUnit;
  UnitValuePairList RunningPeriodByUnit;
  static void Describe(common::RecordBuilder<ChargeItemElement>& b);

  UnitValuePairRef RunningPeriod(std::string_view unit) const { return FirstPair(RunningPeriodByUnit, unit); }
  // The pair and whether it was found.
  std::pair<UnitValuePairRef, bool> GetUsage(std::string_view unit) const;
  std::pair<UnitValuePairRef, bool> GetPrice(std::string_view unit) const;
  std::pair<UnitValuePairRef, bool> GetRunningPeriod(std::string_view unit) const;
  std::unordered_map<std::string, UnitValuePairRef> UsageToMap() const { return PairsByUnit(UsageByUnit); }
  std::unordered_map<std::string, UnitValuePairRef> PriceToMap() const { return PairsByUnit(PriceByUnit); }
  std::unordered_map<std::string, UnitValuePairRef> RunningPeriodToMap() const {
    return PairsByUnit(RunningPeriodByUnit);
  }
  // A new element: receiver minus `o`; no price pairs.
  ChargeItemElement Sub(const ChargeItemElement& o) const;
  // Adds `o` (same key only): amounts and quantities added, unit prices kept,
  // pairs of units only `o` has taken over (shared).
  void Merge(const ChargeItemElement& o);
  void BytesToReadable();
};

using ChargeItemElementRef = Ref<ChargeItemElement>;

struct ChargeItemSlim {
  std::string ChargeItemName;
  common::Decimal Invoice;
  common::Decimal Coupon;
  common::Decimal Payment;
  std::string DiscountRate;
  common::Decimal InvoiceAnomaly;
  std::vector<UnitValue> UsageList;
  static void Describe(common::RecordBuilder<ChargeItemSlim>& b);
};

struct ChargeItem {
  std::string Code;
  std::string Name;
  base::Bill Bill;
  UnitValuePairList UsageSum;
  std::vector<ChargeItemElementRef> Elements;
  static void Describe(common::RecordBuilder<ChargeItem>& b);

  bool IsInvoiceZero(int places) const;
  UnitValuePairRef GetUsageSum(std::string_view unit) const { return FirstPair(UsageSum, unit); }
  std::vector<std::string> UsageUnits() const;
  std::vector<std::string> PriceUnits() const;
  std::vector<std::string> RunningPeriodUnits() const;
  void SortUnit();
  // Previous-period values from the same item of the previous period (null:
  // nothing changes).
  void ApplyLast(const ChargeItem* last);
  // A new item: receiver minus `o`.
  ChargeItem Sub(const ChargeItem& o) const;
  // Elements by "<region code>::<charge type>", in element order per group.
  std::map<std::string, std::vector<ChargeItemElementRef>> GroupForUsageV2() const;
  ChargeItemSlim ToSlim() const;
  // Adds `o` into this item; its elements are taken over, not copied.
  void Merge(const ChargeItem& o);
  ChargeItemElementRef GetChargeItemElement(std::string_view key) const;
  // Appends the element usage summed by unit to UsageSum (not cleared first).
  void Finish();
  void BytesToReadable();

  // Report texts.
  Html InvoiceAbnormalAsHtmls(const MoneyFormatter& format) const;
  Html PaymentAbnormalAsHtml(const MoneyFormatter& format) const;
  std::string PaymentAsHtml(const MoneyFormatter& format) const;
  Html CalcDiscountAsHTML() const;
  Html UsageAsHtml() const;
  Html PriceAsHtml() const;
  std::string PercentileAsHtmlPayment(const common::Decimal& total) const;
};

using ChargeItemRef = Ref<ChargeItem>;
using ChargeItemList = std::vector<ChargeItemRef>;

// (v rounded to 6 places) × rate, rounded to 6 places: how converted order
// invoices and unit prices are written.
double ConvertAtRate(double v, double rate);
// The previous discount, invoice and payment become zero amounts in the
// bill's currency.
void ZeroPrevious(Bill& b);
// Converts every item's bill, its elements' bills and their unit prices
// (usage and running periods are quantities and stay).
void ExchangeChargeItems(ChargeItemList& items, std::string_view to_currency, double rate, double last_rate);

// Descending by current invoice total (not stable).
void SortByInvoiceDesc(ChargeItemList& items);
void SortByInvoiceDesc(std::vector<ChargeItemElementRef>& elements);

// The change marker of report cells: a red up triangle and the text for a
// rise, a green down triangle for a fall, "➖" for no change.
Html ChangeMarker(int sign, std::string_view text);

}  // namespace nurv::base
