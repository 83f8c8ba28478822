// The optional abilities of provider adapters: small interfaces an adapter
// implements besides Provider when it can, and the answers callers give when
// it cannot. Ask for one with As<I>(provider); the helpers below do that and
// fall back as the routes do.
//
// Thread safety: as Provider.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/contract/provider.h"

namespace nurv::base {

struct AccountBucket;
struct AccountDatabase;
struct AccountDisk;
struct AccountEip;
struct AccountLoadBalancer;
struct AccountNatGateway;
struct AddResellerReq;
struct GetResourceMetricsLastBatchReqV2;
struct GetVTagCoverageData;
struct GetVTagCoverageReq;
struct ListRBillRangeSummaryReq;
struct ListRBillsSimpleCondsReq;
struct RBillRangeAmount;
struct RBillSummary;
struct Reseller;
struct SubscriptionCalendar;
struct SubscriptionCalendarReq;
struct UpdateResellerReq;
struct VTagCoverage;

// The resource kinds the inventory sync lists, one interface each.
class DiskLister {
 public:
  virtual ~DiskLister() = default;
  virtual Result<std::vector<AccountDisk>> ListAccountDisks(const ReqMeta& meta, const Account& account) = 0;
};
class EipLister {
 public:
  virtual ~EipLister() = default;
  virtual Result<std::vector<AccountEip>> ListAccountEips(const ReqMeta& meta, const Account& account) = 0;
};
class DbLister {
 public:
  virtual ~DbLister() = default;
  virtual Result<std::vector<AccountDatabase>> ListAccountDatabases(const ReqMeta& meta, const Account& account) = 0;
};
class LbLister {
 public:
  virtual ~LbLister() = default;
  virtual Result<std::vector<AccountLoadBalancer>> ListAccountLoadBalancers(const ReqMeta& meta,
                                                                            const Account& account) = 0;
};
class NatLister {
 public:
  virtual ~NatLister() = default;
  virtual Result<std::vector<AccountNatGateway>> ListAccountNatGateways(const ReqMeta& meta,
                                                                       const Account& account) = 0;
};
class OssLister {
 public:
  virtual ~OssLister() = default;
  virtual Result<std::vector<AccountBucket>> ListAccountBuckets(const ReqMeta& meta, const Account& account) = 0;
};

class RBillCondsLister {
 public:
  virtual ~RBillCondsLister() = default;
  virtual Result<RBillList> ListRBillsSimpleConds(const ReqMeta& meta, const Account& account,
                                                  const ListRBillsSimpleCondsReq& req) = 0;
};

class ResourceMetricBatchLister {
 public:
  virtual ~ResourceMetricBatchLister() = default;
  // Resource key to its last figure.
  virtual Result<std::map<std::string, UsageUtil>> GetResourceMetricsLastBatchV2(
      const ReqMeta& meta, const Account& account, const GetResourceMetricsLastBatchReqV2& req) = 0;
};

class SubscriptionCalendarProvider {
 public:
  virtual ~SubscriptionCalendarProvider() = default;
  virtual Result<SubscriptionCalendar> ListSubscriptionCalendar(const ReqMeta& meta, const Account& account,
                                                                const SubscriptionCalendarReq& req) = 0;
};

class VTagCoverageProvider {
 public:
  virtual ~VTagCoverageProvider() = default;
  virtual Result<VTagCoverage> GetVTagCoverage(const ReqMeta& meta, const Account& account,
                                               const GetVTagCoverageReq& req) = 0;
};

class ResellerManager {
 public:
  virtual ~ResellerManager() = default;
  virtual Result<Reseller> AddReseller(const ReqMeta& meta, const Account& account, const AddResellerReq& req) = 0;
  virtual Status DisableReseller(const ReqMeta& meta, const Account& account, std::string_view id) = 0;
  virtual Status EnableReseller(const ReqMeta& meta, const Account& account, std::string_view id) = 0;
  virtual Result<Reseller> GetReseller(const ReqMeta& meta, const Account& account, std::string_view id) = 0;
  virtual bool IsResellerSupported() = 0;
  virtual Result<std::vector<Reseller>> ListResellers(const ReqMeta& meta, const Account& account) = 0;
  virtual Status RemoveReseller(const ReqMeta& meta, const Account& account, std::string_view id) = 0;
  virtual Result<Reseller> UpdateReseller(const ReqMeta& meta, const Account& account,
                                          const UpdateResellerReq& req) = 0;
};

// The range summary of resource bills: the summaries and the total count.
class RBillRangeSummaryLister {
 public:
  virtual ~RBillRangeSummaryLister() = default;
  virtual Result<std::pair<std::vector<RBillSummary>, int64_t>> ListRBillRangeSummary(
      const ReqMeta& meta, const Account& account, const ListRBillRangeSummaryReq& req) = 0;
};

class RBillRangeAmountsLister {
 public:
  virtual ~RBillRangeAmountsLister() = default;
  virtual Result<std::vector<RBillRangeAmount>> ListRBillRangeAmounts(const ReqMeta& meta, const Account& account,
                                                                      const ListRBillRangeSummaryReq& req) = 0;
};

// ---- What callers answer without the ability ----------------------------------

// The calendar, or 5000 "Billing not supported".
Result<SubscriptionCalendar> ListSubscriptionCalendar(Provider& provider, const ReqMeta& meta,
                                                      const Account& account, const SubscriptionCalendarReq& req);
// {supported, coverage}; supported false and no coverage without the ability.
Result<GetVTagCoverageData> GetVTagCoverage(Provider& provider, const ReqMeta& meta, const Account& account,
                                            const GetVTagCoverageReq& req);
// The reseller manager, or 1006 "reseller not supported for this provider"
// when the adapter has none or says it does not support resellers.
Result<ResellerManager*> Resellers(Provider& provider);
// The range summary, or 5003 "Resource not supported".
Result<std::pair<std::vector<RBillSummary>, int64_t>> ListRBillRangeSummary(Provider& provider, const ReqMeta& meta,
                                                                            const Account& account,
                                                                            const ListRBillRangeSummaryReq& req);
// The range amounts; empty without the ability or when it answers 5003.
Result<std::vector<RBillRangeAmount>> ListRBillRangeAmounts(Provider& provider, const ReqMeta& meta,
                                                            const Account& account,
                                                            const ListRBillRangeSummaryReq& req);

}  // namespace nurv::base
