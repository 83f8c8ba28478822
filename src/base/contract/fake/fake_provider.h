// FakeProvider: a provider adapter for tests, made from a definition (one of
// the shipped documents, or inline YAML). Every operation answers its
// contract default until the test sets a handler, and every call is recorded
// (operation, account id, request as JSON). ScopedProvider registers an
// adapter for one test and restores what was registered before.
//
//   auto fake = FakeProvider::Of("TencentCloud");
//   fake->OnListBills = [](const ReqMeta&, const Account& a, const ListABillReq&) -> Result<ABillList> {
//     return ABillList{...};
//   };
//   fake->FailWith("SyncBills", nerr::BillingNotSupported());
//   ScopedProvider registered(fake);
//   ... code under test calls GetProvider("TencentCloud") ...
//   EXPECT_EQ(fake->CountOf("ListBills"), 1u);
//   EXPECT_EQ(fake->CallsOf("ListBills")[0].AccountId, "account1");
//
// Handlers receive exactly the operation's arguments; set them before the
// fake is shared with other threads. Recording is thread-safe.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/contract/account_api.h"
#include "base/contract/bill_ops_api.h"
#include "base/contract/bill_request.h"
#include "base/contract/bill_response.h"
#include "base/contract/discount_api.h"
#include "base/contract/export_api.h"
#include "base/contract/job_api.h"
#include "base/contract/pelta_api.h"
#include "base/contract/provider.h"
#include "base/contract/provider_def.h"
#include "base/contract/provider_optional.h"
#include "base/contract/provider_results.h"
#include "base/contract/rbill.h"
#include "base/contract/resource_api.h"
#include "base/contract/resource_dims.h"
#include "base/contract/usage.h"
#include "base/contract/usage_v2.h"
#include "base/contract/vtag_api.h"
#include "base/model/abill_list.h"
#include "base/model/account.h"
#include "base/model/sankey.h"
#include "base/resource/metrics.h"

namespace nurv::base {

// The records of the canned operations (fake_provider.cpp).
template <class T>
class FakeStore;

class FakeProvider : public Provider {
 public:
  struct Call {
    std::string Op;         // the operation's name, "ListBills"
    std::string AccountId;  // empty for operations without an account
    std::string Request;    // the request (or id, month, file name) as JSON; empty when none
    std::string UserId;     // the owner of the account received; empty without one
  };

  // `section` is the boot-document key Init reads ("enabled: false" there
  // unregisters the fake); by default the definition name in lower case.
  explicit FakeProvider(Def def, std::string section = {});
  // A fake of a shipped definition, by its name ("TencentCloud") or its
  // directory ("tencent"); null when there is none.
  static std::shared_ptr<FakeProvider> Of(std::string_view name_or_dir);
  // A fake of an inline definition document; null when it does not parse.
  static std::shared_ptr<FakeProvider> FromYaml(std::string_view document, std::string section = {});

  const Def* GetDef() const override { return &def_; }
  Def& MutableDef() { return def_; }

  // The operation answers this error (ahead of any handler); operations that
  // cannot fail ignore it.
  void FailWith(std::string_view op, Error err);
  void ClearFailure(std::string_view op);

  // Canned discount operations: the fake keeps discounts, in memory and per
  // account, and lists `types`. Adding names the discount "discount-N" and
  // fills the account's name and type; get and update of an id that is not
  // the account's answer 8000 "Discount does not exist."; remove, enable and
  // disable of such an id change nothing and succeed. Call before sharing.
  void UseDiscountStore(std::vector<DiscountType> types = {{"PercentageStdType", "v1", "Percentage discount",
                                                             "百分比折扣"}});

  std::vector<Call> Calls() const;
  std::vector<Call> CallsOf(std::string_view op) const;
  size_t CountOf(std::string_view op) const;
  void ClearCalls();

  // Handlers, one per operation (OnInit runs after the boot section is read).
  std::function<Result<common::RawJson>(const ReqMeta&, const ActionReq&, const Account*)> OnAction;
  std::function<Result<struct Discount>(const ReqMeta&, const Account&, const AddDiscountReq&)> OnAddDiscount;
  std::function<Result<AccountPermissionWrap>(const ReqMeta&, const CheckAccountPermissionsReq&, const Account*)> OnCheckAccountPermissions;
  std::function<CredHealth(const ReqMeta&, const Account&)> OnCheckCred;
  std::function<Status(const ReqMeta&, const Account&, const ClearABillReq&)> OnClearBills;
  std::function<Result<Account>(const ReqMeta&, const CreateAccountReq&)> OnCreateAccount;
  std::function<Status(const ReqMeta&, Account&)> OnDecryptSensitive;
  std::function<Status(const ReqMeta&, const Account&)> OnDeleteAccount;
  std::function<Status(const ReqMeta&, const Account&, std::string_view)> OnDisableDiscount;
  std::function<Result<EditTagResourceStateList>(const ReqMeta&, const Account&, const EditTagReq&)> OnEditResourceTag;
  std::function<Status(const ReqMeta&, const Account&, std::string_view)> OnEnableDiscount;
  std::function<Status(const ReqMeta&, Account&)> OnEncryptSensitive;
  std::function<Status(const ReqMeta&, const Account&, const ExportBillsReq&)> OnExportBills;
  std::function<Result<ABill>(const ReqMeta&, const Account&)> OnGetAccountServerBill;
  std::function<Result<ABalance>(const ReqMeta&, const Account&)> OnGetBalance;
  std::function<Result<ABillStatus>(const ReqMeta&, const Account&, std::string_view)> OnGetBillStatus;
  std::function<Result<struct Discount>(const ReqMeta&, const Account&, std::string_view)> OnGetDiscount;
  std::function<Result<RBillList>(const ReqMeta&, const Account&, const GetRBillHistoryReq&)> OnGetRBillHistory;
  std::function<Result<std::vector<UsageUtil>>(const ReqMeta&, const Account&, const GetResourceMetricsLastReqV2&)> OnGetResourceMetricsLastV2;
  std::function<Result<MetricsSet>(const ReqMeta&, const Account&, const GetResourceMetricsReqV2&)> OnGetResourceMetricsV2;
  std::function<Result<SankeyChart>(const ReqMeta&, const Account&, const GetABillSankeyReq&)> OnGetSankeyChart;
  std::function<Result<VTagMappingAccountDetail>(const ReqMeta&, const Account&, const GetVTagMappingAccountDetailReq&)> OnGetVTagMappingAccountDetail;
  std::function<Result<VTagMappingGroupDetail>(const ReqMeta&, const Account&, const GetVTagMappingGroupDetailReq&)> OnGetVTagMappingGroupDetail;
  std::function<bool(const Account&)> OnHasResourceBill;
  std::function<void(const YAML::Node&, const std::shared_ptr<NurvDB>&, const std::shared_ptr<offer::OfferEntry>&, KeyRing*)> OnInit;
  std::function<AccountServerSupport(const ReqMeta&)> OnIsAccountServerSupported;
  std::function<bool()> OnIsBillingSupported;
  std::function<bool()> OnIsDiscountSupported;
  std::function<Result<bool>(const ReqMeta&, const Account&)> OnIsFilterSupported;
  std::function<bool()> OnIsResourceSupported;
  std::function<bool()> OnIsTagSupported;
  std::function<Result<AccountPermissionWrap>(const ReqMeta&)> OnListAccountPermissions;
  std::function<Result<std::pair<AccountServerListV2, AccountServerListStatV2>>(const ReqMeta&, const Account&, std::string_view)> OnListAccountServersV2;
  std::function<Result<GroupDimList>(const ReqMeta&, const Account&, const GetABillGroupDimReq&)> OnListBillGroupDims;
  std::function<Result<std::vector<GroupDimByMonth>>(const ReqMeta&, const Account&, const GetABillGroupDimByMonthReq&)> OnListBillGroupDimsByMonth;
  std::function<Result<GroupKeyList>(const ReqMeta&, const Account&, const ListBillGroupKeysReq&)> OnListBillGroupKeys;
  std::function<Result<std::vector<std::string>>(const ReqMeta&)> OnListBillGroups;
  std::function<Result<std::vector<std::string>>(const ReqMeta&, const Account&, const ListBillTagKeysReq&)> OnListBillTagKeys;
  std::function<Result<ABillList>(const ReqMeta&, const Account&, const ListABillReq&)> OnListBills;
  std::function<Result<std::vector<DiscountType>>(const ReqMeta&)> OnListDiscountTypes;
  std::function<Result<std::vector<struct Discount>>(const ReqMeta&, const Account&)> OnListDiscounts;
  std::function<Result<std::vector<std::string>>(const ReqMeta&, const Account&, std::string_view, const std::vector<Dimension>&, const Tags*)> OnListNrn;
  std::function<Result<RBillSimpleList>(const ReqMeta&, const Account&, const ListRBillSimpleReq&)> OnListRBillSimple;
  std::function<Result<RBillSummaryList>(const ReqMeta&, const Account&, const ListRBillSummaryReq&)> OnListRBillSummary;
  std::function<Result<RBillList>(const ReqMeta&, const Account&, const ListRBillsReq&)> OnListRBills;
  std::function<Result<ResourceDims>(const ReqMeta&, const Account&)> OnListResourceDims;
  std::function<Result<std::vector<MetricsMeta>>(const ReqMeta&, const Account&, std::string_view)> OnListResourceMetricsMetaV2;
  std::function<Result<ResourcePage>(const ReqMeta&, const Account&, const ListResourcesReq&)> OnListResources;
  std::function<Result<std::vector<ResourceWithoutTag>>(const ReqMeta&, const Account&, const ListUntaggedResourceAsCsvReq&)> OnListUntaggedResource;
  std::function<Result<UsageList>(const ReqMeta&, const Account&, const ListUsageReq&)> OnListUsage;
  std::function<Result<UsageV2List>(const ReqMeta&, const Account&, const ListUsageReqV2&)> OnListUsageV2;
  std::function<Result<std::pair<VTagResourceList, int64_t>>(const ReqMeta&, const Account&, const ListVTagResourceRawReq&)> OnListVTagResourceRaw;
  std::function<Result<std::pair<VTagResourceList, int64_t>>(const ReqMeta&, const Account&, const ListVTagResourceWithGroupReq&)> OnListVTagResourceWithGroup;
  std::function<Status(const ReqMeta&, const Account&, const NurvActionReq&, const NewRecorderF&)> OnNurvAction;
  std::function<Result<std::string>(const ReqMeta&, const Account&, const PeltaReportReq&)> OnPeltaReportV1;
  std::function<Status(const ReqMeta&, const Account&, const PurgeABillReq&)> OnPurgeBills;
  std::function<Status(const ReqMeta&, const Account&, std::string_view)> OnRemoveDiscount;
  std::function<void(Account&)> OnRemoveSensitive;
  std::function<Status(const ReqMeta&, const Account&, const SyncBillsReq&)> OnSyncBills;
  std::function<Result<base::TagKeySummary>(const ReqMeta&, const Account&, std::string_view)> OnTagKeySummary;
  std::function<Result<base::TagSummary>(const ReqMeta&, const Account&)> OnTagSummary;
  std::function<Status(const ReqMeta&, const Account&, const TagVTagResourceReq&)> OnTagVTagResource;
  std::function<Result<Account>(const ReqMeta&, const Account&, const UpdateAccountReq&)> OnUpdateAccount;
  std::function<Result<struct Discount>(const ReqMeta&, const Account&, const UpdateDiscountReq&)> OnUpdateDiscount;
  std::function<Status(const ReqMeta&, const Account&, const UpdateRawBillReq&)> OnUpdateRawBill;
  std::function<Status(const ReqMeta&, const Account&, std::string_view, std::string_view)> OnUpdateRawBillFile;

  void Init(const YAML::Node& boot, const std::shared_ptr<NurvDB>& db, const std::shared_ptr<offer::OfferEntry>& offer,
            KeyRing* crypto) override;
  Result<common::RawJson> Action(const ReqMeta& meta, const ActionReq& req, const Account* account) override;
  Result<struct Discount> AddDiscount(const ReqMeta& meta, const Account& account, const AddDiscountReq& req) override;
  Result<AccountPermissionWrap> CheckAccountPermissions(const ReqMeta& meta, const CheckAccountPermissionsReq& req, const Account* account) override;
  CredHealth CheckCred(const ReqMeta& meta, const Account& account) override;
  Status ClearBills(const ReqMeta& meta, const Account& account, const ClearABillReq& req) override;
  Result<Account> CreateAccount(const ReqMeta& meta, const CreateAccountReq& req) override;
  Status DecryptSensitive(const ReqMeta& meta, Account& account) override;
  Status DeleteAccount(const ReqMeta& meta, const Account& account) override;
  Status DisableDiscount(const ReqMeta& meta, const Account& account, std::string_view id) override;
  Result<EditTagResourceStateList> EditResourceTag(const ReqMeta& meta, const Account& account, const EditTagReq& req) override;
  Status EnableDiscount(const ReqMeta& meta, const Account& account, std::string_view id) override;
  Status EncryptSensitive(const ReqMeta& meta, Account& account) override;
  Status ExportBills(const ReqMeta& meta, const Account& account, const ExportBillsReq& req) override;
  Result<ABill> GetAccountServerBill(const ReqMeta& meta, const Account& account) override;
  Result<ABalance> GetBalance(const ReqMeta& meta, const Account& account) override;
  Result<ABillStatus> GetBillStatus(const ReqMeta& meta, const Account& account, std::string_view month) override;
  Result<struct Discount> GetDiscount(const ReqMeta& meta, const Account& account, std::string_view id) override;
  Result<RBillList> GetRBillHistory(const ReqMeta& meta, const Account& account, const GetRBillHistoryReq& req) override;
  Result<std::vector<UsageUtil>> GetResourceMetricsLastV2(const ReqMeta& meta, const Account& account, const GetResourceMetricsLastReqV2& req) override;
  Result<MetricsSet> GetResourceMetricsV2(const ReqMeta& meta, const Account& account, const GetResourceMetricsReqV2& req) override;
  Result<SankeyChart> GetSankeyChart(const ReqMeta& meta, const Account& account, const GetABillSankeyReq& req) override;
  Result<VTagMappingAccountDetail> GetVTagMappingAccountDetail(const ReqMeta& meta, const Account& account, const GetVTagMappingAccountDetailReq& req) override;
  Result<VTagMappingGroupDetail> GetVTagMappingGroupDetail(const ReqMeta& meta, const Account& account, const GetVTagMappingGroupDetailReq& req) override;
  bool HasResourceBill(const Account& account) override;
  AccountServerSupport IsAccountServerSupported(const ReqMeta& meta) override;
  bool IsBillingSupported() override;
  bool IsDiscountSupported() override;
  Result<bool> IsFilterSupported(const ReqMeta& meta, const Account& account) override;
  bool IsResourceSupported() override;
  bool IsTagSupported() override;
  Result<AccountPermissionWrap> ListAccountPermissions(const ReqMeta& meta) override;
  Result<std::pair<AccountServerListV2, AccountServerListStatV2>> ListAccountServersV2(const ReqMeta& meta, const Account& account, std::string_view currency) override;
  Result<GroupDimList> ListBillGroupDims(const ReqMeta& meta, const Account& account, const GetABillGroupDimReq& req) override;
  Result<std::vector<GroupDimByMonth>> ListBillGroupDimsByMonth(const ReqMeta& meta, const Account& account, const GetABillGroupDimByMonthReq& req) override;
  Result<GroupKeyList> ListBillGroupKeys(const ReqMeta& meta, const Account& account, const ListBillGroupKeysReq& req) override;
  Result<std::vector<std::string>> ListBillGroups(const ReqMeta& meta) override;
  Result<std::vector<std::string>> ListBillTagKeys(const ReqMeta& meta, const Account& account, const ListBillTagKeysReq& req) override;
  Result<ABillList> ListBills(const ReqMeta& meta, const Account& account, const ListABillReq& req) override;
  Result<std::vector<DiscountType>> ListDiscountTypes(const ReqMeta& meta) override;
  Result<std::vector<struct Discount>> ListDiscounts(const ReqMeta& meta, const Account& account) override;
  Result<std::vector<std::string>> ListNrn(const ReqMeta& meta, const Account& account, std::string_view month, const std::vector<Dimension>& dims, const Tags* tags) override;
  Result<RBillSimpleList> ListRBillSimple(const ReqMeta& meta, const Account& account, const ListRBillSimpleReq& req) override;
  Result<RBillSummaryList> ListRBillSummary(const ReqMeta& meta, const Account& account, const ListRBillSummaryReq& req) override;
  Result<RBillList> ListRBills(const ReqMeta& meta, const Account& account, const ListRBillsReq& req) override;
  Result<ResourceDims> ListResourceDims(const ReqMeta& meta, const Account& account) override;
  Result<std::vector<MetricsMeta>> ListResourceMetricsMetaV2(const ReqMeta& meta, const Account& account, std::string_view service_code) override;
  Result<ResourcePage> ListResources(const ReqMeta& meta, const Account& account, const ListResourcesReq& req) override;
  Result<std::vector<ResourceWithoutTag>> ListUntaggedResource(const ReqMeta& meta, const Account& account, const ListUntaggedResourceAsCsvReq& req) override;
  Result<UsageList> ListUsage(const ReqMeta& meta, const Account& account, const ListUsageReq& req) override;
  Result<UsageV2List> ListUsageV2(const ReqMeta& meta, const Account& account, const ListUsageReqV2& req) override;
  Result<std::pair<VTagResourceList, int64_t>> ListVTagResourceRaw(const ReqMeta& meta, const Account& account, const ListVTagResourceRawReq& req) override;
  Result<std::pair<VTagResourceList, int64_t>> ListVTagResourceWithGroup(const ReqMeta& meta, const Account& account, const ListVTagResourceWithGroupReq& req) override;
  Status NurvAction(const ReqMeta& meta, const Account& account, const NurvActionReq& req, const NewRecorderF& new_recorder) override;
  Result<std::string> PeltaReportV1(const ReqMeta& meta, const Account& account, const PeltaReportReq& req) override;
  Status PurgeBills(const ReqMeta& meta, const Account& account, const PurgeABillReq& req) override;
  Status RemoveDiscount(const ReqMeta& meta, const Account& account, std::string_view id) override;
  void RemoveSensitive(Account& account) override;
  Status SyncBills(const ReqMeta& meta, const Account& account, const SyncBillsReq& req) override;
  Result<base::TagKeySummary> TagKeySummary(const ReqMeta& meta, const Account& account, std::string_view key) override;
  Result<base::TagSummary> TagSummary(const ReqMeta& meta, const Account& account) override;
  Status TagVTagResource(const ReqMeta& meta, const Account& account, const TagVTagResourceReq& req) override;
  Result<Account> UpdateAccount(const ReqMeta& meta, const Account& account, const UpdateAccountReq& req) override;
  Result<struct Discount> UpdateDiscount(const ReqMeta& meta, const Account& account, const UpdateDiscountReq& req) override;
  Status UpdateRawBill(const ReqMeta& meta, const Account& account, const UpdateRawBillReq& req) override;
  Status UpdateRawBillFile(const ReqMeta& meta, const Account& account, std::string_view content, std::string_view file_name) override;

 protected:
  void Record(std::string_view op, std::string account_id, std::string request, std::string user_id = {});
  std::optional<Error> FailureOf(std::string_view op) const;

 private:
  static std::string NrnRequestJson(std::string_view month, const std::vector<Dimension>& dims, const Tags* tags);

  Def def_;
  std::string section_;
  mutable std::mutex mu_;
  std::vector<Call> calls_;                                // guarded by mu_
  std::map<std::string, Error, std::less<>> failures_;     // guarded by mu_
};

// A FakeProvider that also keeps reseller entries (ResellerManager), in
// memory and per account, answering IsResellerSupported with `supported`.
// Adding names the entry "reseller-N" and fills the account's name and type;
// get and update of an id that is not the account's answer 1006 "reseller
// not found"; remove, enable and disable of such an id change nothing.
// Calls are recorded and FailWith applies as for the other operations.
class FakeResellerProvider : public FakeProvider, public ResellerManager {
 public:
  FakeResellerProvider(Def def, bool supported, std::string section = {});
  // A fake of a shipped definition (see FakeProvider::Of); null when none.
  static std::shared_ptr<FakeResellerProvider> Of(std::string_view name_or_dir, bool supported = true);

  Result<Reseller> AddReseller(const ReqMeta& meta, const Account& account, const AddResellerReq& req) override;
  Status DisableReseller(const ReqMeta& meta, const Account& account, std::string_view id) override;
  Status EnableReseller(const ReqMeta& meta, const Account& account, std::string_view id) override;
  Result<Reseller> GetReseller(const ReqMeta& meta, const Account& account, std::string_view id) override;
  bool IsResellerSupported() override;
  Result<std::vector<Reseller>> ListResellers(const ReqMeta& meta, const Account& account) override;
  Status RemoveReseller(const ReqMeta& meta, const Account& account, std::string_view id) override;
  Result<Reseller> UpdateReseller(const ReqMeta& meta, const Account& account, const UpdateResellerReq& req) override;

 private:
  Status SetEnabled(std::string_view op, const Account& account, std::string_view id, bool enabled);

  bool supported_;
  std::shared_ptr<FakeStore<Reseller>> store_;
};

// Registers an adapter for the life of the object, then restores the adapter
// registered under that name before (or none).
class ScopedProvider {
 public:
  explicit ScopedProvider(std::shared_ptr<Provider> provider);
  ~ScopedProvider();
  ScopedProvider(const ScopedProvider&) = delete;
  ScopedProvider& operator=(const ScopedProvider&) = delete;

 private:
  std::string name_;
  std::shared_ptr<Provider> previous_;
};

}  // namespace nurv::base
