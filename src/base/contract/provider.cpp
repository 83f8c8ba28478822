#include "base/contract/provider.h"

#include "base/contract/account_api.h"
#include "base/contract/bill_ops_api.h"
#include "base/contract/bill_request.h"
#include "base/contract/discount_api.h"
#include "base/contract/job_api.h"
#include "base/contract/pelta_api.h"
#include "base/contract/provider_results.h"
#include "base/contract/resource_api.h"
#include "base/contract/resource_dims.h"
#include "base/contract/vtag_api.h"
#include "base/model/abill_list.h"
#include "base/model/account.h"
#include "base/model/exchange.h"
#include "base/model/sankey.h"
#include "error/nerr.h"

namespace nurv::base {

bool IsUnsupportedCode(int64_t code) { return code >= 5000 && code <= 5004; }

bool IsUnsupported(const Error& err) { return err.IsCoded() && IsUnsupportedCode(err.Code()); }

Status UnsupportedVTagBillManager::TagVTagResource() { return Fail(nerr::BillingNotSupported()); }

Result<std::pair<VTagResourceList, int64_t>> UnsupportedVTagBillManager::ListVTagResourceRaw() {
  return std::pair<VTagResourceList, int64_t>{};
}

Result<std::pair<VTagResourceList, int64_t>> UnsupportedVTagBillManager::ListVTagResourceWithGroup() {
  return std::pair<VTagResourceList, int64_t>{};
}

Result<VTagMappingGroupDetail> UnsupportedVTagBillManager::GetVTagMappingGroupDetail() {
  return VTagMappingGroupDetail{};
}

Result<VTagMappingAccountDetail> UnsupportedVTagBillManager::GetVTagMappingAccountDetail() {
  return VTagMappingAccountDetail{};
}

CredHealth Provider::CheckCred(const ReqMeta&, const Account&) {
  return CredHealth{"UNSUPPORTED", "UNSUPPORTED", "UNSUPPORTED"};
}

void Provider::RemoveSensitive(Account& account) {
  // Without the adapter's list of secret fields every credential is masked:
  // nothing secret may leave the server.
  for (auto& [_, v] : account.Credentials) v = "**********";
}

Result<VTagMappingAccountDetail> Provider::GetVTagMappingAccountDetail(const ReqMeta&, const Account&,
                                                                       const GetVTagMappingAccountDetailReq&) {
  return UnsupportedVTagBillManager::GetVTagMappingAccountDetail();
}

Result<VTagMappingGroupDetail> Provider::GetVTagMappingGroupDetail(const ReqMeta&, const Account&,
                                                                   const GetVTagMappingGroupDetailReq&) {
  return UnsupportedVTagBillManager::GetVTagMappingGroupDetail();
}

Result<std::pair<VTagResourceList, int64_t>> Provider::ListVTagResourceRaw(const ReqMeta&, const Account&,
                                                                          const ListVTagResourceRawReq&) {
  return UnsupportedVTagBillManager::ListVTagResourceRaw();
}

Result<std::pair<VTagResourceList, int64_t>> Provider::ListVTagResourceWithGroup(const ReqMeta&, const Account&,
                                                                                const ListVTagResourceWithGroupReq&) {
  return UnsupportedVTagBillManager::ListVTagResourceWithGroup();
}

Status Provider::TagVTagResource(const ReqMeta&, const Account&, const TagVTagResourceReq&) {
  return UnsupportedVTagBillManager::TagVTagResource();
}

Result<common::RawJson> Provider::Action(const ReqMeta&, const ActionReq&, const Account*) {
  return Fail(nerr::BillingNotSupported());
}

Result<struct Discount> Provider::AddDiscount(const ReqMeta&, const Account&, const AddDiscountReq&) {
  return Fail(nerr::DiscountNotSupported());
}

Result<AccountPermissionWrap> Provider::CheckAccountPermissions(const ReqMeta&, const CheckAccountPermissionsReq&, const Account*) {
  return Fail(nerr::BillingNotSupported());
}

Status Provider::ClearBills(const ReqMeta&, const Account&, const ClearABillReq&) {
  return Fail(nerr::BillingNotSupported());
}

Result<Account> Provider::CreateAccount(const ReqMeta&, const CreateAccountReq&) {
  return Fail(nerr::BillingNotSupported());
}

Status Provider::DecryptSensitive(const ReqMeta&, Account&) {
  return Fail(nerr::BillingNotSupported());
}

Status Provider::DeleteAccount(const ReqMeta&, const Account&) {
  return Fail(nerr::BillingNotSupported());
}

Status Provider::DisableDiscount(const ReqMeta&, const Account&, std::string_view) {
  return Fail(nerr::DiscountNotSupported());
}

Result<EditTagResourceStateList> Provider::EditResourceTag(const ReqMeta&, const Account&, const EditTagReq&) {
  return Fail(nerr::ResourceNotSupported());
}

Status Provider::EnableDiscount(const ReqMeta&, const Account&, std::string_view) {
  return Fail(nerr::DiscountNotSupported());
}

Status Provider::EncryptSensitive(const ReqMeta&, Account&) {
  return Fail(nerr::BillingNotSupported());
}

Status Provider::ExportBills(const ReqMeta&, const Account&, const ExportBillsReq&) {
  return Fail(nerr::BillingNotSupported());
}

Result<ABill> Provider::GetAccountServerBill(const ReqMeta&, const Account&) {
  return Fail(nerr::ResourceNotSupported());
}

Result<ABalance> Provider::GetBalance(const ReqMeta&, const Account&) {
  return Fail(nerr::BillingNotSupported());
}

Result<ABillStatus> Provider::GetBillStatus(const ReqMeta&, const Account&, std::string_view) {
  return Fail(nerr::BillingNotSupported());
}

Result<struct Discount> Provider::GetDiscount(const ReqMeta&, const Account&, std::string_view) {
  return Fail(nerr::DiscountNotSupported());
}

Result<std::vector<UsageUtil>> Provider::GetResourceMetricsLastV2(const ReqMeta&, const Account&, const GetResourceMetricsLastReqV2&) {
  return Fail(nerr::ResourceNotSupported());
}

Result<MetricsSet> Provider::GetResourceMetricsV2(const ReqMeta&, const Account&, const GetResourceMetricsReqV2&) {
  return Fail(nerr::ResourceNotSupported());
}

Result<SankeyChart> Provider::GetSankeyChart(const ReqMeta&, const Account&, const GetABillSankeyReq&) {
  return Fail(nerr::BillingNotSupported());
}

bool Provider::HasResourceBill(const Account&) {
  return false;
}

AccountServerSupport Provider::IsAccountServerSupported(const ReqMeta&) {
  return {};
}

bool Provider::IsBillingSupported() {
  return false;
}

bool Provider::IsDiscountSupported() {
  return false;
}

Result<bool> Provider::IsFilterSupported(const ReqMeta&, const Account&) {
  return false;
}

bool Provider::IsResourceSupported() {
  return false;
}

bool Provider::IsTagSupported() {
  return false;
}

Result<AccountPermissionWrap> Provider::ListAccountPermissions(const ReqMeta&) {
  return Fail(nerr::BillingNotSupported());
}

Result<std::pair<AccountServerListV2, AccountServerListStatV2>> Provider::ListAccountServersV2(const ReqMeta&, const Account&, std::string_view) {
  return Fail(nerr::ResourceNotSupported());
}

Result<GroupDimList> Provider::ListBillGroupDims(const ReqMeta&, const Account&, const GetABillGroupDimReq&) {
  return Fail(nerr::BillingNotSupported());
}

Result<std::vector<GroupDimByMonth>> Provider::ListBillGroupDimsByMonth(const ReqMeta&, const Account&, const GetABillGroupDimByMonthReq&) {
  return Fail(nerr::BillingNotSupported());
}

Result<GroupKeyList> Provider::ListBillGroupKeys(const ReqMeta&, const Account&, const ListBillGroupKeysReq&) {
  return Fail(nerr::BillingNotSupported());
}

Result<std::vector<std::string>> Provider::ListBillGroups(const ReqMeta&) {
  return Fail(nerr::BillingNotSupported());
}

Result<std::vector<std::string>> Provider::ListBillTagKeys(const ReqMeta&, const Account&, const ListBillTagKeysReq&) {
  return Fail(nerr::BillingNotSupported());
}

Result<ABillList> Provider::ListBills(const ReqMeta&, const Account&, const ListABillReq&) {
  return Fail(nerr::BillingNotSupported());
}

Result<std::vector<DiscountType>> Provider::ListDiscountTypes(const ReqMeta&) {
  return Fail(nerr::DiscountNotSupported());
}

Result<std::vector<struct Discount>> Provider::ListDiscounts(const ReqMeta&, const Account&) {
  return Fail(nerr::DiscountNotSupported());
}

Result<std::vector<std::string>> Provider::ListNrn(const ReqMeta&, const Account&, std::string_view, const std::vector<Dimension>&, const Tags*) {
  return Fail(nerr::ResourceNotSupported());
}

Result<ResourceDims> Provider::ListResourceDims(const ReqMeta&, const Account&) {
  return Fail(nerr::ResourceNotSupported());
}

Result<std::vector<MetricsMeta>> Provider::ListResourceMetricsMetaV2(const ReqMeta&, const Account&, std::string_view) {
  return Fail(nerr::ResourceNotSupported());
}

Result<ResourcePage> Provider::ListResources(const ReqMeta&, const Account&, const ListResourcesReq&) {
  return Fail(nerr::ResourceNotSupported());
}

Result<std::vector<ResourceWithoutTag>> Provider::ListUntaggedResource(const ReqMeta&, const Account&, const ListUntaggedResourceAsCsvReq&) {
  return Fail(nerr::ResourceNotSupported());
}

Status Provider::NurvAction(const ReqMeta&, const Account&, const NurvActionReq&, const NewRecorderF&) {
  return Fail(nerr::BillingNotSupported());
}

Result<std::string> Provider::PeltaReportV1(const ReqMeta&, const Account&, const PeltaReportReq&) {
  return Fail(nerr::BillingNotSupported());
}

Status Provider::PurgeBills(const ReqMeta&, const Account&, const PurgeABillReq&) {
  return Fail(nerr::BillingNotSupported());
}

Status Provider::RemoveDiscount(const ReqMeta&, const Account&, std::string_view) {
  return Fail(nerr::DiscountNotSupported());
}

Status Provider::SyncBills(const ReqMeta&, const Account&, const SyncBillsReq&) {
  return Fail(nerr::BillingNotSupported());
}

Result<base::TagKeySummary> Provider::TagKeySummary(const ReqMeta&, const Account&, std::string_view) {
  return Fail(nerr::ResourceNotSupported());
}

Result<base::TagSummary> Provider::TagSummary(const ReqMeta&, const Account&) {
  return Fail(nerr::ResourceNotSupported());
}

Result<Account> Provider::UpdateAccount(const ReqMeta&, const Account&, const UpdateAccountReq&) {
  return Fail(nerr::BillingNotSupported());
}

Result<struct Discount> Provider::UpdateDiscount(const ReqMeta&, const Account&, const UpdateDiscountReq&) {
  return Fail(nerr::DiscountNotSupported());
}

Status Provider::UpdateRawBill(const ReqMeta&, const Account&, const UpdateRawBillReq&) {
  return Fail(nerr::BillingNotSupported());
}

Status Provider::UpdateRawBillFile(const ReqMeta&, const Account&, std::string_view, std::string_view) {
  return Fail(nerr::BillingNotSupported());
}

}  // namespace nurv::base
