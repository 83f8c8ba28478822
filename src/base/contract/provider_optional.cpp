#include "base/contract/provider_optional.h"

#include "base/contract/bill_ops_api.h"
#include "base/contract/bill_request.h"
#include "base/contract/rbill.h"
#include "base/contract/vtag_api.h"
#include "error/nerr.h"

namespace nurv::base {

Result<SubscriptionCalendar> ListSubscriptionCalendar(Provider& provider, const ReqMeta& meta,
                                                      const Account& account, const SubscriptionCalendarReq& req) {
  auto* p = As<SubscriptionCalendarProvider>(provider);
  if (p == nullptr) return Fail(nerr::BillingNotSupported());
  return p->ListSubscriptionCalendar(meta, account, req);
}

Result<GetVTagCoverageData> GetVTagCoverage(Provider& provider, const ReqMeta& meta, const Account& account,
                                            const GetVTagCoverageReq& req) {
  GetVTagCoverageData out;
  auto* p = As<VTagCoverageProvider>(provider);
  if (p == nullptr) return out;
  auto coverage = p->GetVTagCoverage(meta, account, req);
  if (!coverage) return Fail(coverage.error());
  out.Supported = true;
  out.Coverage = std::move(*coverage);
  return out;
}

Result<ResellerManager*> Resellers(Provider& provider) {
  auto* p = As<ResellerManager>(provider);
  if (p == nullptr || !p->IsResellerSupported()) return Fail(nerr::New("reseller not supported for this provider"));
  return p;
}

Result<std::pair<std::vector<RBillSummary>, int64_t>> ListRBillRangeSummary(Provider& provider, const ReqMeta& meta,
                                                                            const Account& account,
                                                                            const ListRBillRangeSummaryReq& req) {
  auto* p = As<RBillRangeSummaryLister>(provider);
  if (p == nullptr) return Fail(nerr::ResourceNotSupported());
  return p->ListRBillRangeSummary(meta, account, req);
}

Result<std::vector<RBillRangeAmount>> ListRBillRangeAmounts(Provider& provider, const ReqMeta& meta,
                                                            const Account& account,
                                                            const ListRBillRangeSummaryReq& req) {
  auto* p = As<RBillRangeAmountsLister>(provider);
  if (p == nullptr) return std::vector<RBillRangeAmount>{};
  auto amounts = p->ListRBillRangeAmounts(meta, account, req);
  if (!amounts && amounts.error().IsCoded() && amounts.error().Code() == 5003) {
    return std::vector<RBillRangeAmount>{};
  }
  return amounts;
}

}  // namespace nurv::base
