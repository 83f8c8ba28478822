// Usage-detail paging requests and deferred details.
//
// A detail page request asks for one page of a usage table that the server
// filters, sorts and pages. Groups of a streamed usage answer are built lean
// (without unit lists and orders) and carry a DeferredUsageDetail saying where
// the lists can be loaded later; only the groups that reach the page are
// loaded (HydrateUsageDetails), from the same read snapshot, which a
// UsageDetailScope owns until the request ends.
//
// Thread safety: UsageDetailScope may be given close functions from several
// tasks of one request; everything else belongs to one task.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/contract/charge_item.h"
#include "base/core/req_meta.h"
#include "common/decimal.h"
#include "common/record.h"

namespace nurv::base {

struct UsageByGroup;

struct UsageDetailSegment {
  std::string Granularity;
  std::string Start;
  std::string End;
  static void Describe(common::RecordBuilder<UsageDetailSegment>& b);
};

struct UsageDetailSort {
  std::string Id;
  bool Desc = false;
  static void Describe(common::RecordBuilder<UsageDetailSort>& b);
};

struct UsageDetailColumnFilter {
  std::string Id;
  common::RawJson Value;
  static void Describe(common::RecordBuilder<UsageDetailColumnFilter>& b);
};

inline constexpr size_t kMaxUsageDetailSegments = 24;

struct UsageDetailPageReq {
  bool SkipMetadata = false;
  std::vector<UsageDetailSegment> Segments;
  int64_t Page = 0;
  int64_t PageSize = 0;
  std::vector<UsageDetailSort> Sorting;
  std::string GlobalFilter;
  std::vector<UsageDetailColumnFilter> ColumnFilters;
  static void Describe(common::RecordBuilder<UsageDetailPageReq>& b);

  // Plain errors naming the first broken rule; the route answers code 1000.
  Status ValidateSegments() const;
};

// A conversion applied to a lean group's orders, replayed on loaded orders.
struct UsageOrderTransform {
  bool Discount = false;  // true: a discount rate; false: an exchange rate
  common::Decimal Rate;
};

// What a loader answers per key.
struct UsageDetailData {
  UnitValuePairList Usage;
  UnitValuePairList Price;
  UnitValuePairList Running;
  std::vector<OrderByType> Orders;
};

class UsageDetailLoader {
 public:
  virtual ~UsageDetailLoader() = default;
  virtual Result<std::map<std::string, UsageDetailData>> LoadUsageDetails(const std::vector<std::string>& keys) = 0;
};

struct DeferredUsageDetail {
  std::shared_ptr<UsageDetailLoader> Loader;  // null: unavailable
  std::string Key;
  std::shared_ptr<UsageByGroup> Previous;
  bool EmptyCurrent = false;
  std::vector<UsageOrderTransform> OrderTransforms;
};

// The per-request owner of snapshot transactions: close functions run once
// when the request ends (Close), in the order added.
//
// The streamed queries of one request share one read snapshot (Once), so a
// request holds at most one pooled connection however many periods it
// streams, and concurrent detail requests cannot starve each other of
// connections.
class UsageDetailScope {
 public:
  UsageDetailScope() = default;
  UsageDetailScope(const UsageDetailScope&) = delete;
  UsageDetailScope& operator=(const UsageDetailScope&) = delete;
  ~UsageDetailScope() { Close(); }

  void Add(std::function<void()> close);
  // Takes the close functions and runs them outside the lock; the scope can
  // be used again afterwards.
  void Close();
  // What `make` made on the first call since the scope was created or last
  // closed; later calls answer the same object. A failure is not kept.
  Result<std::shared_ptr<void>> Once(const std::function<Result<std::shared_ptr<void>>()>& make);

 private:
  std::mutex mu_;
  std::vector<std::function<void()>> closers_;  // guarded by mu_
  std::mutex once_mu_;                          // held while making the shared object
  std::shared_ptr<void> once_;                  // guarded by once_mu_
};

// Loads the deferred details of the selected groups (and of the previous
// groups they refer to), replays their order transforms and previous-period
// values, and drops their deferred details.
Status HydrateUsageDetails(const std::vector<std::shared_ptr<UsageByGroup>>& selected);

// The JSON text without the members "usageByUnit", "priceByUnit",
// "quantityByUnit" and "runningPeriodByUnit" at any depth, white space
// between tokens dropped.
Result<std::string> stripUsageUnitJSON(std::string_view raw);

// "<source id>\x1f<position>".
std::string UsageSourceLocator(std::string_view source_id, size_t position);

}  // namespace nurv::base
