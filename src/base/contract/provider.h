// The provider contract: the one interface that every provider adapter
// implements and every service calls, found in the registry by the
// account's provider type (provider_registry.h).
//
// Only GetDef and Init must be written; every other operation answers a
// default, so an adapter overrides only what it serves:
//   - bill, sync and account operations: 5000 "Billing not supported";
//   - resource, metric and tag operations: 5003 "Resource not supported";
//   - discount operations: 5004 "Discount not supported";
//   - CheckCred: a health of "UNSUPPORTED"; Is...Supported and
//     HasResourceBill: false; RemoveSensitive masks every credential value;
//   - the virtual-tag operations: the answers of UnsupportedVTagBillManager.
// A code from 5000 to 5004 means "not supported" (IsUnsupportedCode): jobs
// stop on it at once instead of retrying.
//
// Optional abilities are small separate interfaces (listers, subscription
// calendar, virtual-tag coverage, resellers, range summaries) that a caller
// asks for with As<I>(provider); provider_optional.h has the fallbacks.
//
// This header forward-declares the records it names, so including it stays
// cheap; an adapter includes the record headers of what it overrides.
//
// Thread safety: one adapter object serves every request and job at once;
// adapters must be safe for concurrent use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/core/steplog.h"
#include "error/error.h"

namespace YAML {
class Node;
}
namespace nurv::common {
struct RawJson;
}
namespace nurv::offer {
class OfferEntry;
}

namespace nurv::base {

class KeyRing;
class NurvDB;
struct ReqMeta;
struct Account;
struct Def;
struct ABill;
struct ABalance;
struct ABillStatus;
struct AccountPermissionWrap;
struct AccountServerListStatV2;
struct AccountServerV2;
struct ActionReq;
struct AddDiscountReq;
struct CheckAccountPermissionsReq;
struct ClearABillReq;
struct CreateAccountReq;
struct CredHealth;
struct Dimension;
struct Discount;
struct DiscountType;
struct EditTagReq;
struct EditTagResourceState;
struct ExportBillsReq;
struct GetABillGroupDimByMonthReq;
struct GetABillGroupDimReq;
struct GetABillSankeyReq;
struct GetRBillHistoryReq;
struct GetResourceMetricsLastReqV2;
struct GetResourceMetricsReqV2;
struct GetVTagMappingAccountDetailReq;
struct GetVTagMappingGroupDetailReq;
struct GroupDim;
struct GroupDimByMonth;
struct GroupKey;
struct ListABillReq;
struct ListBillGroupKeysReq;
struct ListBillTagKeysReq;
struct ListRBillSimpleReq;
struct ListRBillSummaryReq;
struct ListRBillsReq;
struct ListResourcesReq;
struct ListUntaggedResourceAsCsvReq;
struct ListUsageReq;
struct ListUsageReqV2;
struct ListVTagResourceRawReq;
struct ListVTagResourceWithGroupReq;
struct MetricsMeta;
struct MetricsSet;
struct NurvActionReq;
struct PeltaReportReq;
struct PurgeABillReq;
struct RBillList;
struct RBillSimpleList;
struct RBillSummaryList;
struct ResourceDims;
struct ResourcePage;
struct ResourceWithoutTag;
struct SankeyChart;
struct SyncBillsReq;
struct TagKeySummary;
struct TagSummary;
struct TagVTagResourceReq;
struct Tags;
struct UpdateAccountReq;
struct UpdateDiscountReq;
struct UpdateRawBillReq;
struct UsageList;
struct UsageUtil;
struct UsageV2List;
struct VTagMappingAccountDetail;
struct VTagMappingGroupDetail;
struct VTagResource;

using ABillList = std::vector<ABill>;
using AccountServerListV2 = std::vector<AccountServerV2>;
using EditTagResourceStateList = std::vector<EditTagResourceState>;
using GroupDimList = std::vector<GroupDim>;
using GroupKeyList = std::vector<GroupKey>;
using VTagResourceList = std::vector<VTagResource>;

// The answer of IsAccountServerSupported: whether the adapter lists
// servers, and the service that holds them.
struct AccountServerSupport {
  bool Supported = false;
  std::string ServiceCode;
  std::string ServiceName;
};

// A code from 5000 to 5004: the provider does not support the operation.
bool IsUnsupportedCode(int64_t code);
bool IsUnsupported(const Error& err);

// The account operations of a provider (the subset the Kubernetes views and
// the account routes need).
class AccountManager {
 public:
  virtual ~AccountManager() = default;
  virtual Result<common::RawJson> Action(const ReqMeta& meta, const ActionReq& req, const Account* account) = 0;
  virtual Result<AccountPermissionWrap> CheckAccountPermissions(const ReqMeta& meta, const CheckAccountPermissionsReq& req, const Account* account) = 0;
  virtual CredHealth CheckCred(const ReqMeta& meta, const Account& account) = 0;
  virtual Result<Account> CreateAccount(const ReqMeta& meta, const CreateAccountReq& req) = 0;
  virtual Status DecryptSensitive(const ReqMeta& meta, Account& account) = 0;
  virtual Status DeleteAccount(const ReqMeta& meta, const Account& account) = 0;
  virtual Status EncryptSensitive(const ReqMeta& meta, Account& account) = 0;
  virtual Result<bool> IsFilterSupported(const ReqMeta& meta, const Account& account) = 0;
  virtual Result<AccountPermissionWrap> ListAccountPermissions(const ReqMeta& meta) = 0;
  virtual void RemoveSensitive(Account& account) = 0;
  virtual Result<Account> UpdateAccount(const ReqMeta& meta, const Account& account, const UpdateAccountReq& req) = 0;
};

class Provider : public AccountManager {
 public:
  Result<common::RawJson> Action(const ReqMeta& meta, const ActionReq& req, const Account* account) override;
  virtual Result<struct Discount> AddDiscount(const ReqMeta& meta, const Account& account, const AddDiscountReq& req);
  Result<AccountPermissionWrap> CheckAccountPermissions(const ReqMeta& meta, const CheckAccountPermissionsReq& req, const Account* account) override;
  CredHealth CheckCred(const ReqMeta& meta, const Account& account) override;
  virtual Status ClearBills(const ReqMeta& meta, const Account& account, const ClearABillReq& req);
  Result<Account> CreateAccount(const ReqMeta& meta, const CreateAccountReq& req) override;
  Status DecryptSensitive(const ReqMeta& meta, Account& account) override;
  Status DeleteAccount(const ReqMeta& meta, const Account& account) override;
  virtual Status DisableDiscount(const ReqMeta& meta, const Account& account, std::string_view id);
  virtual Result<EditTagResourceStateList> EditResourceTag(const ReqMeta& meta, const Account& account, const EditTagReq& req);
  virtual Status EnableDiscount(const ReqMeta& meta, const Account& account, std::string_view id);
  Status EncryptSensitive(const ReqMeta& meta, Account& account) override;
  virtual Status ExportBills(const ReqMeta& meta, const Account& account, const ExportBillsReq& req);
  virtual Result<ABill> GetAccountServerBill(const ReqMeta& meta, const Account& account);
  virtual Result<ABalance> GetBalance(const ReqMeta& meta, const Account& account);
  virtual Result<ABillStatus> GetBillStatus(const ReqMeta& meta, const Account& account, std::string_view month);
  virtual const Def* GetDef() const = 0;
  virtual Result<struct Discount> GetDiscount(const ReqMeta& meta, const Account& account, std::string_view id);
  virtual Result<RBillList> GetRBillHistory(const ReqMeta& meta, const Account& account, const GetRBillHistoryReq& req);
  virtual Result<std::vector<UsageUtil>> GetResourceMetricsLastV2(const ReqMeta& meta, const Account& account, const GetResourceMetricsLastReqV2& req);
  virtual Result<MetricsSet> GetResourceMetricsV2(const ReqMeta& meta, const Account& account, const GetResourceMetricsReqV2& req);
  virtual Result<SankeyChart> GetSankeyChart(const ReqMeta& meta, const Account& account, const GetABillSankeyReq& req);
  virtual Result<VTagMappingAccountDetail> GetVTagMappingAccountDetail(const ReqMeta& meta, const Account& account, const GetVTagMappingAccountDetailReq& req);
  virtual Result<VTagMappingGroupDetail> GetVTagMappingGroupDetail(const ReqMeta& meta, const Account& account, const GetVTagMappingGroupDetailReq& req);
  virtual bool HasResourceBill(const Account& account);
  virtual void Init(const YAML::Node& boot, const std::shared_ptr<NurvDB>& db, const std::shared_ptr<offer::OfferEntry>& offer, KeyRing* crypto) = 0;
  virtual AccountServerSupport IsAccountServerSupported(const ReqMeta& meta);
  virtual bool IsBillingSupported();
  virtual bool IsDiscountSupported();
  Result<bool> IsFilterSupported(const ReqMeta& meta, const Account& account) override;
  virtual bool IsResourceSupported();
  virtual bool IsTagSupported();
  Result<AccountPermissionWrap> ListAccountPermissions(const ReqMeta& meta) override;
  virtual Result<std::pair<AccountServerListV2, AccountServerListStatV2>> ListAccountServersV2(const ReqMeta& meta, const Account& account, std::string_view currency);
  virtual Result<GroupDimList> ListBillGroupDims(const ReqMeta& meta, const Account& account, const GetABillGroupDimReq& req);
  virtual Result<std::vector<GroupDimByMonth>> ListBillGroupDimsByMonth(const ReqMeta& meta, const Account& account, const GetABillGroupDimByMonthReq& req);
  virtual Result<GroupKeyList> ListBillGroupKeys(const ReqMeta& meta, const Account& account, const ListBillGroupKeysReq& req);
  virtual Result<std::vector<std::string>> ListBillGroups(const ReqMeta& meta);
  virtual Result<std::vector<std::string>> ListBillTagKeys(const ReqMeta& meta, const Account& account, const ListBillTagKeysReq& req);
  virtual Result<ABillList> ListBills(const ReqMeta& meta, const Account& account, const ListABillReq& req);
  virtual Result<std::vector<DiscountType>> ListDiscountTypes(const ReqMeta& meta);
  virtual Result<std::vector<struct Discount>> ListDiscounts(const ReqMeta& meta, const Account& account);
  virtual Result<std::vector<std::string>> ListNrn(const ReqMeta& meta, const Account& account, std::string_view month, const std::vector<Dimension>& dims, const Tags* tags);
  virtual Result<RBillSimpleList> ListRBillSimple(const ReqMeta& meta, const Account& account, const ListRBillSimpleReq& req);
  virtual Result<RBillSummaryList> ListRBillSummary(const ReqMeta& meta, const Account& account, const ListRBillSummaryReq& req);
  virtual Result<RBillList> ListRBills(const ReqMeta& meta, const Account& account, const ListRBillsReq& req);
  virtual Result<ResourceDims> ListResourceDims(const ReqMeta& meta, const Account& account);
  virtual Result<std::vector<MetricsMeta>> ListResourceMetricsMetaV2(const ReqMeta& meta, const Account& account, std::string_view service_code);
  virtual Result<ResourcePage> ListResources(const ReqMeta& meta, const Account& account, const ListResourcesReq& req);
  virtual Result<std::vector<ResourceWithoutTag>> ListUntaggedResource(const ReqMeta& meta, const Account& account, const ListUntaggedResourceAsCsvReq& req);
  virtual Result<UsageList> ListUsage(const ReqMeta& meta, const Account& account, const ListUsageReq& req);
  virtual Result<UsageV2List> ListUsageV2(const ReqMeta& meta, const Account& account, const ListUsageReqV2& req);
  virtual Result<std::pair<VTagResourceList, int64_t>> ListVTagResourceRaw(const ReqMeta& meta, const Account& account, const ListVTagResourceRawReq& req);
  virtual Result<std::pair<VTagResourceList, int64_t>> ListVTagResourceWithGroup(const ReqMeta& meta, const Account& account, const ListVTagResourceWithGroupReq& req);
  virtual Status NurvAction(const ReqMeta& meta, const Account& account, const NurvActionReq& req, const NewRecorderF& new_recorder);
  virtual Result<std::string> PeltaReportV1(const ReqMeta& meta, const Account& account, const PeltaReportReq& req);
  virtual Status PurgeBills(const ReqMeta& meta, const Account& account, const PurgeABillReq& req);
  virtual Status RemoveDiscount(const ReqMeta& meta, const Account& account, std::string_view id);
  void RemoveSensitive(Account& account) override;
  virtual Status SyncBills(const ReqMeta& meta, const Account& account, const SyncBillsReq& req);
  virtual Result<base::TagKeySummary> TagKeySummary(const ReqMeta& meta, const Account& account, std::string_view key);
  virtual Result<base::TagSummary> TagSummary(const ReqMeta& meta, const Account& account);
  virtual Status TagVTagResource(const ReqMeta& meta, const Account& account, const TagVTagResourceReq& req);
  Result<Account> UpdateAccount(const ReqMeta& meta, const Account& account, const UpdateAccountReq& req) override;
  virtual Result<struct Discount> UpdateDiscount(const ReqMeta& meta, const Account& account, const UpdateDiscountReq& req);
  virtual Status UpdateRawBill(const ReqMeta& meta, const Account& account, const UpdateRawBillReq& req);
  virtual Status UpdateRawBillFile(const ReqMeta& meta, const Account& account, std::string_view content, std::string_view file_name);
};

// Adapters whose bills have a resource level derive from this one.
class ResourceBillProvider : public Provider {
 public:
  bool HasResourceBill(const Account&) override { return true; }
};

// Adapters without resource-level bills (the default answer, made explicit).
class NoResourceBillProvider : public Provider {
 public:
  bool HasResourceBill(const Account&) override { return false; }
};

// The virtual-tag answers of an adapter whose bill manager has none; the
// Provider defaults call these, and an adapter may call them from its own
// overrides for the cases it does not serve.
struct UnsupportedVTagBillManager {
  static Status TagVTagResource();  // 5000
  // An empty list (written []) and total 0.
  static Result<std::pair<VTagResourceList, int64_t>> ListVTagResourceRaw();
  static Result<std::pair<VTagResourceList, int64_t>> ListVTagResourceWithGroup();
  static Result<VTagMappingGroupDetail> GetVTagMappingGroupDetail();      // 0 of 0
  static Result<VTagMappingAccountDetail> GetVTagMappingAccountDetail();  // 0 of 0, empty lists
};

// The optional interface I of an adapter, or null when it has none.
template <class I>
I* As(Provider& provider) {
  return dynamic_cast<I*>(&provider);
}
template <class I>
std::shared_ptr<I> As(const std::shared_ptr<Provider>& provider) {
  return std::dynamic_pointer_cast<I>(provider);
}

}  // namespace nurv::base
