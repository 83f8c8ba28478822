// The defaults of the operations whose records are the usage and
// resource-bill records (base/contract/usage.h, usage_v2.h, rbill.h).
#include "base/contract/provider.h"

#include "base/contract/rbill.h"
#include "base/contract/resource_api.h"
#include "base/contract/usage.h"
#include "base/contract/usage_v2.h"
#include "error/nerr.h"

namespace nurv::base {

Result<RBillList> Provider::GetRBillHistory(const ReqMeta&, const Account&, const GetRBillHistoryReq&) {
  return Fail(nerr::ResourceNotSupported());
}

Result<RBillSimpleList> Provider::ListRBillSimple(const ReqMeta&, const Account&, const ListRBillSimpleReq&) {
  return Fail(nerr::ResourceNotSupported());
}

Result<RBillSummaryList> Provider::ListRBillSummary(const ReqMeta&, const Account&, const ListRBillSummaryReq&) {
  return Fail(nerr::ResourceNotSupported());
}

Result<RBillList> Provider::ListRBills(const ReqMeta&, const Account&, const ListRBillsReq&) {
  return Fail(nerr::ResourceNotSupported());
}

Result<UsageList> Provider::ListUsage(const ReqMeta&, const Account&, const ListUsageReq&) {
  return Fail(nerr::BillingNotSupported());
}

Result<UsageV2List> Provider::ListUsageV2(const ReqMeta&, const Account&, const ListUsageReqV2&) {
  return Fail(nerr::BillingNotSupported());
}

}  // namespace nurv::base
