#include "base/contract/fake/fake_provider.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include <fmt/format.h>

#include "base/contract/provider_registry.h"
#include "common/json_writer.h"
#include "error/nerr.h"

namespace nurv::base {

namespace {
std::string Lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
}  // namespace

FakeProvider::FakeProvider(Def def, std::string section) : def_(std::move(def)), section_(std::move(section)) {
  if (section_.empty()) section_ = Lower(def_.Name);
}

std::shared_ptr<FakeProvider> FakeProvider::Of(std::string_view name_or_dir) {
  for (const auto& f : DefDocuments()) {
    auto def = MarshalDef(f.content);
    if (!def) continue;
    if (def->Name == name_or_dir || f.path == "provider/" + std::string(name_or_dir) + "/def.yaml") {
      return std::make_shared<FakeProvider>(std::move(*def));
    }
  }
  return nullptr;
}

std::shared_ptr<FakeProvider> FakeProvider::FromYaml(std::string_view document, std::string section) {
  auto def = MarshalDef(document);
  if (!def) return nullptr;
  return std::make_shared<FakeProvider>(std::move(*def), std::move(section));
}

void FakeProvider::FailWith(std::string_view op, Error err) {
  std::lock_guard lock(mu_);
  failures_.insert_or_assign(std::string(op), std::move(err));
}

void FakeProvider::ClearFailure(std::string_view op) {
  std::lock_guard lock(mu_);
  if (auto it = failures_.find(op); it != failures_.end()) failures_.erase(it);
}

std::optional<Error> FakeProvider::FailureOf(std::string_view op) const {
  std::lock_guard lock(mu_);
  auto it = failures_.find(op);
  if (it == failures_.end()) return std::nullopt;
  return it->second;
}

void FakeProvider::Record(std::string_view op, std::string account_id, std::string request, std::string user_id) {
  std::lock_guard lock(mu_);
  calls_.push_back(Call{std::string(op), std::move(account_id), std::move(request), std::move(user_id)});
}

std::vector<FakeProvider::Call> FakeProvider::Calls() const {
  std::lock_guard lock(mu_);
  return calls_;
}

std::vector<FakeProvider::Call> FakeProvider::CallsOf(std::string_view op) const {
  std::lock_guard lock(mu_);
  std::vector<Call> out;
  for (const auto& c : calls_) {
    if (c.Op == op) out.push_back(c);
  }
  return out;
}

size_t FakeProvider::CountOf(std::string_view op) const { return CallsOf(op).size(); }

void FakeProvider::ClearCalls() {
  std::lock_guard lock(mu_);
  calls_.clear();
}

std::string FakeProvider::NrnRequestJson(std::string_view month, const std::vector<Dimension>& dims,
                                         const Tags* tags) {
  std::string out;
  common::JsonWriter w(out);
  w.BeginObject();
  w.Key("month");
  w.String(month);
  w.Key("dims");
  common::WriteJson(w, dims);
  w.Key("tags");
  if (tags != nullptr) {
    common::WriteJson(w, *tags);
  } else {
    w.Null();
  }
  w.EndObject();
  return out;
}

void FakeProvider::Init(const YAML::Node& boot, const std::shared_ptr<NurvDB>& db,
                        const std::shared_ptr<offer::OfferEntry>& offer, KeyRing* crypto) {
  Record("Init", "", "");
  if (boot.IsMap()) {
    YAML::Node section = boot[section_];
    if (section.IsMap() && section["enabled"].IsScalar() && !section["enabled"].as<bool>(true)) {
      UnRegister(def_.Name);
      return;
    }
  }
  if (OnInit) OnInit(boot, db, offer, crypto);
}

Result<common::RawJson> FakeProvider::Action(const ReqMeta& meta, const ActionReq& req, const Account* account) {
  Record("Action", (account ? account->Id : std::string()), common::ToJson(req), (account ? account->UserId : std::string()));
  if (auto err = FailureOf("Action")) return Fail(*err);
  if (OnAction) {
    return OnAction(meta, req, account);
  }
  return Provider::Action(meta, req, account);
}

Result<struct Discount> FakeProvider::AddDiscount(const ReqMeta& meta, const Account& account, const AddDiscountReq& req) {
  Record("AddDiscount", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("AddDiscount")) return Fail(*err);
  if (OnAddDiscount) {
    return OnAddDiscount(meta, account, req);
  }
  return Provider::AddDiscount(meta, account, req);
}

Result<AccountPermissionWrap> FakeProvider::CheckAccountPermissions(const ReqMeta& meta, const CheckAccountPermissionsReq& req, const Account* account) {
  Record("CheckAccountPermissions", (account ? account->Id : std::string()), common::ToJson(req), (account ? account->UserId : std::string()));
  if (auto err = FailureOf("CheckAccountPermissions")) return Fail(*err);
  if (OnCheckAccountPermissions) {
    return OnCheckAccountPermissions(meta, req, account);
  }
  return Provider::CheckAccountPermissions(meta, req, account);
}

CredHealth FakeProvider::CheckCred(const ReqMeta& meta, const Account& account) {
  Record("CheckCred", account.Id, std::string(), account.UserId);
  if (OnCheckCred) {
    return OnCheckCred(meta, account);
  }
  return Provider::CheckCred(meta, account);
}

Status FakeProvider::ClearBills(const ReqMeta& meta, const Account& account, const ClearABillReq& req) {
  Record("ClearBills", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("ClearBills")) return Fail(*err);
  if (OnClearBills) {
    return OnClearBills(meta, account, req);
  }
  return Provider::ClearBills(meta, account, req);
}

Result<Account> FakeProvider::CreateAccount(const ReqMeta& meta, const CreateAccountReq& req) {
  Record("CreateAccount", std::string(), common::ToJson(req));
  if (auto err = FailureOf("CreateAccount")) return Fail(*err);
  if (OnCreateAccount) {
    return OnCreateAccount(meta, req);
  }
  return Provider::CreateAccount(meta, req);
}

Status FakeProvider::DecryptSensitive(const ReqMeta& meta, Account& account) {
  Record("DecryptSensitive", account.Id, std::string(), account.UserId);
  if (auto err = FailureOf("DecryptSensitive")) return Fail(*err);
  if (OnDecryptSensitive) {
    return OnDecryptSensitive(meta, account);
  }
  return Provider::DecryptSensitive(meta, account);
}

Status FakeProvider::DeleteAccount(const ReqMeta& meta, const Account& account) {
  Record("DeleteAccount", account.Id, std::string(), account.UserId);
  if (auto err = FailureOf("DeleteAccount")) return Fail(*err);
  if (OnDeleteAccount) {
    return OnDeleteAccount(meta, account);
  }
  return Provider::DeleteAccount(meta, account);
}

Status FakeProvider::DisableDiscount(const ReqMeta& meta, const Account& account, std::string_view id) {
  Record("DisableDiscount", account.Id, common::ToJson(std::string(id)), account.UserId);
  if (auto err = FailureOf("DisableDiscount")) return Fail(*err);
  if (OnDisableDiscount) {
    return OnDisableDiscount(meta, account, id);
  }
  return Provider::DisableDiscount(meta, account, id);
}

Result<EditTagResourceStateList> FakeProvider::EditResourceTag(const ReqMeta& meta, const Account& account, const EditTagReq& req) {
  Record("EditResourceTag", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("EditResourceTag")) return Fail(*err);
  if (OnEditResourceTag) {
    return OnEditResourceTag(meta, account, req);
  }
  return Provider::EditResourceTag(meta, account, req);
}

Status FakeProvider::EnableDiscount(const ReqMeta& meta, const Account& account, std::string_view id) {
  Record("EnableDiscount", account.Id, common::ToJson(std::string(id)), account.UserId);
  if (auto err = FailureOf("EnableDiscount")) return Fail(*err);
  if (OnEnableDiscount) {
    return OnEnableDiscount(meta, account, id);
  }
  return Provider::EnableDiscount(meta, account, id);
}

Status FakeProvider::EncryptSensitive(const ReqMeta& meta, Account& account) {
  Record("EncryptSensitive", account.Id, std::string(), account.UserId);
  if (auto err = FailureOf("EncryptSensitive")) return Fail(*err);
  if (OnEncryptSensitive) {
    return OnEncryptSensitive(meta, account);
  }
  return Provider::EncryptSensitive(meta, account);
}

Status FakeProvider::ExportBills(const ReqMeta& meta, const Account& account, const ExportBillsReq& req) {
  Record("ExportBills", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("ExportBills")) return Fail(*err);
  if (OnExportBills) {
    return OnExportBills(meta, account, req);
  }
  return Provider::ExportBills(meta, account, req);
}

Result<ABill> FakeProvider::GetAccountServerBill(const ReqMeta& meta, const Account& account) {
  Record("GetAccountServerBill", account.Id, std::string(), account.UserId);
  if (auto err = FailureOf("GetAccountServerBill")) return Fail(*err);
  if (OnGetAccountServerBill) {
    return OnGetAccountServerBill(meta, account);
  }
  return Provider::GetAccountServerBill(meta, account);
}

Result<ABalance> FakeProvider::GetBalance(const ReqMeta& meta, const Account& account) {
  Record("GetBalance", account.Id, std::string(), account.UserId);
  if (auto err = FailureOf("GetBalance")) return Fail(*err);
  if (OnGetBalance) {
    return OnGetBalance(meta, account);
  }
  return Provider::GetBalance(meta, account);
}

Result<ABillStatus> FakeProvider::GetBillStatus(const ReqMeta& meta, const Account& account, std::string_view month) {
  Record("GetBillStatus", account.Id, common::ToJson(std::string(month)), account.UserId);
  if (auto err = FailureOf("GetBillStatus")) return Fail(*err);
  if (OnGetBillStatus) {
    return OnGetBillStatus(meta, account, month);
  }
  return Provider::GetBillStatus(meta, account, month);
}

Result<struct Discount> FakeProvider::GetDiscount(const ReqMeta& meta, const Account& account, std::string_view id) {
  Record("GetDiscount", account.Id, common::ToJson(std::string(id)), account.UserId);
  if (auto err = FailureOf("GetDiscount")) return Fail(*err);
  if (OnGetDiscount) {
    return OnGetDiscount(meta, account, id);
  }
  return Provider::GetDiscount(meta, account, id);
}

Result<RBillList> FakeProvider::GetRBillHistory(const ReqMeta& meta, const Account& account, const GetRBillHistoryReq& req) {
  Record("GetRBillHistory", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("GetRBillHistory")) return Fail(*err);
  if (OnGetRBillHistory) {
    return OnGetRBillHistory(meta, account, req);
  }
  return Provider::GetRBillHistory(meta, account, req);
}

Result<std::vector<UsageUtil>> FakeProvider::GetResourceMetricsLastV2(const ReqMeta& meta, const Account& account, const GetResourceMetricsLastReqV2& req) {
  Record("GetResourceMetricsLastV2", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("GetResourceMetricsLastV2")) return Fail(*err);
  if (OnGetResourceMetricsLastV2) {
    return OnGetResourceMetricsLastV2(meta, account, req);
  }
  return Provider::GetResourceMetricsLastV2(meta, account, req);
}

Result<MetricsSet> FakeProvider::GetResourceMetricsV2(const ReqMeta& meta, const Account& account, const GetResourceMetricsReqV2& req) {
  Record("GetResourceMetricsV2", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("GetResourceMetricsV2")) return Fail(*err);
  if (OnGetResourceMetricsV2) {
    return OnGetResourceMetricsV2(meta, account, req);
  }
  return Provider::GetResourceMetricsV2(meta, account, req);
}

Result<SankeyChart> FakeProvider::GetSankeyChart(const ReqMeta& meta, const Account& account, const GetABillSankeyReq& req) {
  Record("GetSankeyChart", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("GetSankeyChart")) return Fail(*err);
  if (OnGetSankeyChart) {
    return OnGetSankeyChart(meta, account, req);
  }
  return Provider::GetSankeyChart(meta, account, req);
}

Result<VTagMappingAccountDetail> FakeProvider::GetVTagMappingAccountDetail(const ReqMeta& meta, const Account& account, const GetVTagMappingAccountDetailReq& req) {
  Record("GetVTagMappingAccountDetail", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("GetVTagMappingAccountDetail")) return Fail(*err);
  if (OnGetVTagMappingAccountDetail) {
    return OnGetVTagMappingAccountDetail(meta, account, req);
  }
  return Provider::GetVTagMappingAccountDetail(meta, account, req);
}

Result<VTagMappingGroupDetail> FakeProvider::GetVTagMappingGroupDetail(const ReqMeta& meta, const Account& account, const GetVTagMappingGroupDetailReq& req) {
  Record("GetVTagMappingGroupDetail", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("GetVTagMappingGroupDetail")) return Fail(*err);
  if (OnGetVTagMappingGroupDetail) {
    return OnGetVTagMappingGroupDetail(meta, account, req);
  }
  return Provider::GetVTagMappingGroupDetail(meta, account, req);
}

bool FakeProvider::HasResourceBill(const Account& account) {
  Record("HasResourceBill", account.Id, std::string(), account.UserId);
  if (OnHasResourceBill) {
    return OnHasResourceBill(account);
  }
  return Provider::HasResourceBill(account);
}

AccountServerSupport FakeProvider::IsAccountServerSupported(const ReqMeta& meta) {
  Record("IsAccountServerSupported", std::string(), std::string());
  if (OnIsAccountServerSupported) {
    return OnIsAccountServerSupported(meta);
  }
  return Provider::IsAccountServerSupported(meta);
}

bool FakeProvider::IsBillingSupported() {
  Record("IsBillingSupported", std::string(), std::string());
  if (OnIsBillingSupported) {
    return OnIsBillingSupported();
  }
  return Provider::IsBillingSupported();
}

bool FakeProvider::IsDiscountSupported() {
  Record("IsDiscountSupported", std::string(), std::string());
  if (OnIsDiscountSupported) {
    return OnIsDiscountSupported();
  }
  return Provider::IsDiscountSupported();
}

Result<bool> FakeProvider::IsFilterSupported(const ReqMeta& meta, const Account& account) {
  Record("IsFilterSupported", account.Id, std::string(), account.UserId);
  if (auto err = FailureOf("IsFilterSupported")) return Fail(*err);
  if (OnIsFilterSupported) {
    return OnIsFilterSupported(meta, account);
  }
  return Provider::IsFilterSupported(meta, account);
}

bool FakeProvider::IsResourceSupported() {
  Record("IsResourceSupported", std::string(), std::string());
  if (OnIsResourceSupported) {
    return OnIsResourceSupported();
  }
  return Provider::IsResourceSupported();
}

bool FakeProvider::IsTagSupported() {
  Record("IsTagSupported", std::string(), std::string());
  if (OnIsTagSupported) {
    return OnIsTagSupported();
  }
  return Provider::IsTagSupported();
}

Result<AccountPermissionWrap> FakeProvider::ListAccountPermissions(const ReqMeta& meta) {
  Record("ListAccountPermissions", std::string(), std::string());
  if (auto err = FailureOf("ListAccountPermissions")) return Fail(*err);
  if (OnListAccountPermissions) {
    return OnListAccountPermissions(meta);
  }
  return Provider::ListAccountPermissions(meta);
}

Result<std::pair<AccountServerListV2, AccountServerListStatV2>> FakeProvider::ListAccountServersV2(const ReqMeta& meta, const Account& account, std::string_view currency) {
  Record("ListAccountServersV2", account.Id, common::ToJson(std::string(currency)), account.UserId);
  if (auto err = FailureOf("ListAccountServersV2")) return Fail(*err);
  if (OnListAccountServersV2) {
    return OnListAccountServersV2(meta, account, currency);
  }
  return Provider::ListAccountServersV2(meta, account, currency);
}

Result<GroupDimList> FakeProvider::ListBillGroupDims(const ReqMeta& meta, const Account& account, const GetABillGroupDimReq& req) {
  Record("ListBillGroupDims", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("ListBillGroupDims")) return Fail(*err);
  if (OnListBillGroupDims) {
    return OnListBillGroupDims(meta, account, req);
  }
  return Provider::ListBillGroupDims(meta, account, req);
}

Result<std::vector<GroupDimByMonth>> FakeProvider::ListBillGroupDimsByMonth(const ReqMeta& meta, const Account& account, const GetABillGroupDimByMonthReq& req) {
  Record("ListBillGroupDimsByMonth", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("ListBillGroupDimsByMonth")) return Fail(*err);
  if (OnListBillGroupDimsByMonth) {
    return OnListBillGroupDimsByMonth(meta, account, req);
  }
  return Provider::ListBillGroupDimsByMonth(meta, account, req);
}

Result<GroupKeyList> FakeProvider::ListBillGroupKeys(const ReqMeta& meta, const Account& account, const ListBillGroupKeysReq& req) {
  Record("ListBillGroupKeys", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("ListBillGroupKeys")) return Fail(*err);
  if (OnListBillGroupKeys) {
    return OnListBillGroupKeys(meta, account, req);
  }
  return Provider::ListBillGroupKeys(meta, account, req);
}

Result<std::vector<std::string>> FakeProvider::ListBillGroups(const ReqMeta& meta) {
  Record("ListBillGroups", std::string(), std::string());
  if (auto err = FailureOf("ListBillGroups")) return Fail(*err);
  if (OnListBillGroups) {
    return OnListBillGroups(meta);
  }
  return Provider::ListBillGroups(meta);
}

Result<std::vector<std::string>> FakeProvider::ListBillTagKeys(const ReqMeta& meta, const Account& account, const ListBillTagKeysReq& req) {
  Record("ListBillTagKeys", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("ListBillTagKeys")) return Fail(*err);
  if (OnListBillTagKeys) {
    return OnListBillTagKeys(meta, account, req);
  }
  return Provider::ListBillTagKeys(meta, account, req);
}

Result<ABillList> FakeProvider::ListBills(const ReqMeta& meta, const Account& account, const ListABillReq& req) {
  Record("ListBills", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("ListBills")) return Fail(*err);
  if (OnListBills) {
    return OnListBills(meta, account, req);
  }
  return Provider::ListBills(meta, account, req);
}

Result<std::vector<DiscountType>> FakeProvider::ListDiscountTypes(const ReqMeta& meta) {
  Record("ListDiscountTypes", std::string(), std::string());
  if (auto err = FailureOf("ListDiscountTypes")) return Fail(*err);
  if (OnListDiscountTypes) {
    return OnListDiscountTypes(meta);
  }
  return Provider::ListDiscountTypes(meta);
}

Result<std::vector<struct Discount>> FakeProvider::ListDiscounts(const ReqMeta& meta, const Account& account) {
  Record("ListDiscounts", account.Id, std::string(), account.UserId);
  if (auto err = FailureOf("ListDiscounts")) return Fail(*err);
  if (OnListDiscounts) {
    return OnListDiscounts(meta, account);
  }
  return Provider::ListDiscounts(meta, account);
}

Result<std::vector<std::string>> FakeProvider::ListNrn(const ReqMeta& meta, const Account& account, std::string_view month, const std::vector<Dimension>& dims, const Tags* tags) {
  Record("ListNrn", account.Id, NrnRequestJson(month, dims, tags), account.UserId);
  if (auto err = FailureOf("ListNrn")) return Fail(*err);
  if (OnListNrn) {
    return OnListNrn(meta, account, month, dims, tags);
  }
  return Provider::ListNrn(meta, account, month, dims, tags);
}

Result<RBillSimpleList> FakeProvider::ListRBillSimple(const ReqMeta& meta, const Account& account, const ListRBillSimpleReq& req) {
  Record("ListRBillSimple", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("ListRBillSimple")) return Fail(*err);
  if (OnListRBillSimple) {
    return OnListRBillSimple(meta, account, req);
  }
  return Provider::ListRBillSimple(meta, account, req);
}

Result<RBillSummaryList> FakeProvider::ListRBillSummary(const ReqMeta& meta, const Account& account, const ListRBillSummaryReq& req) {
  Record("ListRBillSummary", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("ListRBillSummary")) return Fail(*err);
  if (OnListRBillSummary) {
    return OnListRBillSummary(meta, account, req);
  }
  return Provider::ListRBillSummary(meta, account, req);
}

Result<RBillList> FakeProvider::ListRBills(const ReqMeta& meta, const Account& account, const ListRBillsReq& req) {
  Record("ListRBills", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("ListRBills")) return Fail(*err);
  if (OnListRBills) {
    return OnListRBills(meta, account, req);
  }
  return Provider::ListRBills(meta, account, req);
}

Result<ResourceDims> FakeProvider::ListResourceDims(const ReqMeta& meta, const Account& account) {
  Record("ListResourceDims", account.Id, std::string(), account.UserId);
  if (auto err = FailureOf("ListResourceDims")) return Fail(*err);
  if (OnListResourceDims) {
    return OnListResourceDims(meta, account);
  }
  return Provider::ListResourceDims(meta, account);
}

Result<std::vector<MetricsMeta>> FakeProvider::ListResourceMetricsMetaV2(const ReqMeta& meta, const Account& account, std::string_view service_code) {
  Record("ListResourceMetricsMetaV2", account.Id, common::ToJson(std::string(service_code)), account.UserId);
  if (auto err = FailureOf("ListResourceMetricsMetaV2")) return Fail(*err);
  if (OnListResourceMetricsMetaV2) {
    return OnListResourceMetricsMetaV2(meta, account, service_code);
  }
  return Provider::ListResourceMetricsMetaV2(meta, account, service_code);
}

Result<ResourcePage> FakeProvider::ListResources(const ReqMeta& meta, const Account& account, const ListResourcesReq& req) {
  Record("ListResources", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("ListResources")) return Fail(*err);
  if (OnListResources) {
    return OnListResources(meta, account, req);
  }
  return Provider::ListResources(meta, account, req);
}

Result<std::vector<ResourceWithoutTag>> FakeProvider::ListUntaggedResource(const ReqMeta& meta, const Account& account, const ListUntaggedResourceAsCsvReq& req) {
  Record("ListUntaggedResource", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("ListUntaggedResource")) return Fail(*err);
  if (OnListUntaggedResource) {
    return OnListUntaggedResource(meta, account, req);
  }
  return Provider::ListUntaggedResource(meta, account, req);
}

Result<UsageList> FakeProvider::ListUsage(const ReqMeta& meta, const Account& account, const ListUsageReq& req) {
  Record("ListUsage", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("ListUsage")) return Fail(*err);
  if (OnListUsage) {
    return OnListUsage(meta, account, req);
  }
  return Provider::ListUsage(meta, account, req);
}

Result<UsageV2List> FakeProvider::ListUsageV2(const ReqMeta& meta, const Account& account, const ListUsageReqV2& req) {
  Record("ListUsageV2", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("ListUsageV2")) return Fail(*err);
  if (OnListUsageV2) {
    return OnListUsageV2(meta, account, req);
  }
  return Provider::ListUsageV2(meta, account, req);
}

Result<std::pair<VTagResourceList, int64_t>> FakeProvider::ListVTagResourceRaw(const ReqMeta& meta, const Account& account, const ListVTagResourceRawReq& req) {
  Record("ListVTagResourceRaw", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("ListVTagResourceRaw")) return Fail(*err);
  if (OnListVTagResourceRaw) {
    return OnListVTagResourceRaw(meta, account, req);
  }
  return Provider::ListVTagResourceRaw(meta, account, req);
}

Result<std::pair<VTagResourceList, int64_t>> FakeProvider::ListVTagResourceWithGroup(const ReqMeta& meta, const Account& account, const ListVTagResourceWithGroupReq& req) {
  Record("ListVTagResourceWithGroup", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("ListVTagResourceWithGroup")) return Fail(*err);
  if (OnListVTagResourceWithGroup) {
    return OnListVTagResourceWithGroup(meta, account, req);
  }
  return Provider::ListVTagResourceWithGroup(meta, account, req);
}

Status FakeProvider::NurvAction(const ReqMeta& meta, const Account& account, const NurvActionReq& req, const NewRecorderF& new_recorder) {
  Record("NurvAction", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("NurvAction")) return Fail(*err);
  if (OnNurvAction) {
    return OnNurvAction(meta, account, req, new_recorder);
  }
  return Provider::NurvAction(meta, account, req, new_recorder);
}

Result<std::string> FakeProvider::PeltaReportV1(const ReqMeta& meta, const Account& account, const PeltaReportReq& req) {
  Record("PeltaReportV1", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("PeltaReportV1")) return Fail(*err);
  if (OnPeltaReportV1) {
    return OnPeltaReportV1(meta, account, req);
  }
  return Provider::PeltaReportV1(meta, account, req);
}

Status FakeProvider::PurgeBills(const ReqMeta& meta, const Account& account, const PurgeABillReq& req) {
  Record("PurgeBills", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("PurgeBills")) return Fail(*err);
  if (OnPurgeBills) {
    return OnPurgeBills(meta, account, req);
  }
  return Provider::PurgeBills(meta, account, req);
}

Status FakeProvider::RemoveDiscount(const ReqMeta& meta, const Account& account, std::string_view id) {
  Record("RemoveDiscount", account.Id, common::ToJson(std::string(id)), account.UserId);
  if (auto err = FailureOf("RemoveDiscount")) return Fail(*err);
  if (OnRemoveDiscount) {
    return OnRemoveDiscount(meta, account, id);
  }
  return Provider::RemoveDiscount(meta, account, id);
}

void FakeProvider::RemoveSensitive(Account& account) {
  Record("RemoveSensitive", account.Id, std::string(), account.UserId);
  if (OnRemoveSensitive) {
    OnRemoveSensitive(account);
    return;
  }
  Provider::RemoveSensitive(account);
}

Status FakeProvider::SyncBills(const ReqMeta& meta, const Account& account, const SyncBillsReq& req) {
  Record("SyncBills", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("SyncBills")) return Fail(*err);
  if (OnSyncBills) {
    return OnSyncBills(meta, account, req);
  }
  return Provider::SyncBills(meta, account, req);
}

Result<base::TagKeySummary> FakeProvider::TagKeySummary(const ReqMeta& meta, const Account& account, std::string_view key) {
  Record("TagKeySummary", account.Id, common::ToJson(std::string(key)), account.UserId);
  if (auto err = FailureOf("TagKeySummary")) return Fail(*err);
  if (OnTagKeySummary) {
    return OnTagKeySummary(meta, account, key);
  }
  return Provider::TagKeySummary(meta, account, key);
}

Result<base::TagSummary> FakeProvider::TagSummary(const ReqMeta& meta, const Account& account) {
  Record("TagSummary", account.Id, std::string(), account.UserId);
  if (auto err = FailureOf("TagSummary")) return Fail(*err);
  if (OnTagSummary) {
    return OnTagSummary(meta, account);
  }
  return Provider::TagSummary(meta, account);
}

Status FakeProvider::TagVTagResource(const ReqMeta& meta, const Account& account, const TagVTagResourceReq& req) {
  Record("TagVTagResource", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("TagVTagResource")) return Fail(*err);
  if (OnTagVTagResource) {
    return OnTagVTagResource(meta, account, req);
  }
  return Provider::TagVTagResource(meta, account, req);
}

Result<Account> FakeProvider::UpdateAccount(const ReqMeta& meta, const Account& account, const UpdateAccountReq& req) {
  Record("UpdateAccount", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("UpdateAccount")) return Fail(*err);
  if (OnUpdateAccount) {
    return OnUpdateAccount(meta, account, req);
  }
  return Provider::UpdateAccount(meta, account, req);
}

Result<struct Discount> FakeProvider::UpdateDiscount(const ReqMeta& meta, const Account& account, const UpdateDiscountReq& req) {
  Record("UpdateDiscount", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("UpdateDiscount")) return Fail(*err);
  if (OnUpdateDiscount) {
    return OnUpdateDiscount(meta, account, req);
  }
  return Provider::UpdateDiscount(meta, account, req);
}

Status FakeProvider::UpdateRawBill(const ReqMeta& meta, const Account& account, const UpdateRawBillReq& req) {
  Record("UpdateRawBill", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("UpdateRawBill")) return Fail(*err);
  if (OnUpdateRawBill) {
    return OnUpdateRawBill(meta, account, req);
  }
  return Provider::UpdateRawBill(meta, account, req);
}

Status FakeProvider::UpdateRawBillFile(const ReqMeta& meta, const Account& account, std::string_view content, std::string_view file_name) {
  Record("UpdateRawBillFile", account.Id, common::ToJson(std::string(file_name)), account.UserId);
  if (auto err = FailureOf("UpdateRawBillFile")) return Fail(*err);
  if (OnUpdateRawBillFile) {
    return OnUpdateRawBillFile(meta, account, content, file_name);
  }
  return Provider::UpdateRawBillFile(meta, account, content, file_name);
}

ScopedProvider::ScopedProvider(std::shared_ptr<Provider> provider) {
  if (!provider || provider->GetDef() == nullptr) return;
  name_ = provider->GetDef()->Name;
  previous_ = GetProvider(name_);
  Register(std::move(provider));
}

ScopedProvider::~ScopedProvider() {
  if (name_.empty()) return;
  if (previous_) {
    Register(previous_);
  } else {
    UnRegister(name_);
  }
}

}  // namespace nurv::base

// ---- Canned discount and reseller operations ----------------------------------

namespace nurv::base {

// Records of one kind by account; every look-up is by id and account, so a
// record of another account counts as absent. Thread-safe.
template <class T>
class FakeStore {
 public:
  T Add(std::string_view prefix, const Account& account, T item) {
    std::lock_guard lock(mu_);
    item.Id = fmt::format("{}-{}", prefix, ++next_);
    item.AccountId = account.Id;
    item.AccountName = account.Name;
    item.AccountType = account.Type;
    items_.push_back(item);
    return item;
  }
  // Runs `fn` on the account's record of that id; false when there is none.
  bool With(const Account& account, std::string_view id, const std::function<void(T&)>& fn) {
    std::lock_guard lock(mu_);
    for (auto& item : items_) {
      if (item.Id == id && item.AccountId == account.Id) {
        fn(item);
        return true;
      }
    }
    return false;
  }
  std::vector<T> Of(const Account& account) {
    std::lock_guard lock(mu_);
    std::vector<T> out;
    for (const auto& item : items_) {
      if (item.AccountId == account.Id) out.push_back(item);
    }
    return out;
  }
  void Remove(const Account& account, std::string_view id) {
    std::lock_guard lock(mu_);
    std::erase_if(items_, [&](const T& item) { return item.Id == id && item.AccountId == account.Id; });
  }

 private:
  std::mutex mu_;
  std::vector<T> items_;  // guarded by mu_
  int next_ = 0;          // guarded by mu_
};

void FakeProvider::UseDiscountStore(std::vector<DiscountType> types) {
  auto store = std::make_shared<FakeStore<struct Discount>>();
  OnIsDiscountSupported = [] { return true; };
  OnListDiscountTypes = [types = std::move(types)](const ReqMeta&) -> Result<std::vector<DiscountType>> {
    return types;
  };
  OnAddDiscount = [store](const ReqMeta&, const Account& a, const AddDiscountReq& req) -> Result<struct Discount> {
    struct Discount d;
    d.Enabled = req.Enabled;
    d.Type = req.Type;
    d.Version = "v1";
    d.Desc = req.Desc;
    d.Duration = req.Duration;
    d.Detail = req.Detail;
    return store->Add("discount", a, std::move(d));
  };
  OnUpdateDiscount = [store](const ReqMeta&, const Account& a, const UpdateDiscountReq& req) -> Result<struct Discount> {
    struct Discount out;
    bool found = store->With(a, req.Id, [&](struct Discount& d) {
      d.Desc = req.Desc;
      d.Duration = req.Duration;
      d.Detail = req.Detail;
      out = d;
    });
    if (!found) return Fail(nerr::BadDiscount());
    return out;
  };
  OnGetDiscount = [store](const ReqMeta&, const Account& a, std::string_view id) -> Result<struct Discount> {
    struct Discount out;
    if (!store->With(a, id, [&](struct Discount& d) { out = d; })) return Fail(nerr::BadDiscount());
    return out;
  };
  OnListDiscounts = [store](const ReqMeta&, const Account& a) -> Result<std::vector<struct Discount>> {
    return store->Of(a);
  };
  OnRemoveDiscount = [store](const ReqMeta&, const Account& a, std::string_view id) -> Status {
    store->Remove(a, id);
    return Ok();
  };
  auto set_enabled = [store](bool enabled) {
    return [store, enabled](const ReqMeta&, const Account& a, std::string_view id) -> Status {
      (void)store->With(a, id, [&](struct Discount& d) { d.Enabled = enabled; });
      return Ok();
    };
  };
  OnEnableDiscount = set_enabled(true);
  OnDisableDiscount = set_enabled(false);
}

FakeResellerProvider::FakeResellerProvider(Def def, bool supported, std::string section)
    : FakeProvider(std::move(def), std::move(section)),
      supported_(supported),
      store_(std::make_shared<FakeStore<Reseller>>()) {}

std::shared_ptr<FakeResellerProvider> FakeResellerProvider::Of(std::string_view name_or_dir, bool supported) {
  auto plain = FakeProvider::Of(name_or_dir);
  if (!plain) return nullptr;
  return std::make_shared<FakeResellerProvider>(*plain->GetDef(), supported);
}

namespace {
Error ResellerNotFound() { return nerr::New("reseller not found"); }
}  // namespace

Result<Reseller> FakeResellerProvider::AddReseller(const ReqMeta&, const Account& account, const AddResellerReq& req) {
  Record("AddReseller", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("AddReseller")) return Fail(*err);
  Reseller r;
  r.Enabled = req.Enabled;
  r.Desc = req.Desc;
  r.Duration = req.Duration;
  r.Factor = req.Factor;
  return store_->Add("reseller", account, std::move(r));
}

Status FakeResellerProvider::SetEnabled(std::string_view op, const Account& account, std::string_view id,
                                        bool enabled) {
  Record(op, account.Id, common::ToJson(std::string(id)), account.UserId);
  if (auto err = FailureOf(op)) return Fail(*err);
  (void)store_->With(account, id, [&](Reseller& r) { r.Enabled = enabled; });
  return Ok();
}

Status FakeResellerProvider::DisableReseller(const ReqMeta&, const Account& account, std::string_view id) {
  return SetEnabled("DisableReseller", account, id, false);
}

Status FakeResellerProvider::EnableReseller(const ReqMeta&, const Account& account, std::string_view id) {
  return SetEnabled("EnableReseller", account, id, true);
}

Result<Reseller> FakeResellerProvider::GetReseller(const ReqMeta&, const Account& account, std::string_view id) {
  Record("GetReseller", account.Id, common::ToJson(std::string(id)), account.UserId);
  if (auto err = FailureOf("GetReseller")) return Fail(*err);
  Reseller out;
  if (!store_->With(account, id, [&](Reseller& r) { out = r; })) return Fail(ResellerNotFound());
  return out;
}

bool FakeResellerProvider::IsResellerSupported() {
  Record("IsResellerSupported", std::string(), std::string());
  return supported_;
}

Result<std::vector<Reseller>> FakeResellerProvider::ListResellers(const ReqMeta&, const Account& account) {
  Record("ListResellers", account.Id, std::string(), account.UserId);
  if (auto err = FailureOf("ListResellers")) return Fail(*err);
  return store_->Of(account);
}

Status FakeResellerProvider::RemoveReseller(const ReqMeta&, const Account& account, std::string_view id) {
  Record("RemoveReseller", account.Id, common::ToJson(std::string(id)), account.UserId);
  if (auto err = FailureOf("RemoveReseller")) return Fail(*err);
  store_->Remove(account, id);
  return Ok();
}

Result<Reseller> FakeResellerProvider::UpdateReseller(const ReqMeta&, const Account& account,
                                                      const UpdateResellerReq& req) {
  Record("UpdateReseller", account.Id, common::ToJson(req), account.UserId);
  if (auto err = FailureOf("UpdateReseller")) return Fail(*err);
  Reseller out;
  bool found = store_->With(account, req.Id, [&](Reseller& r) {
    r.Desc = req.Desc;
    r.Duration = req.Duration;
    r.Factor = req.Factor;
    out = r;
  });
  if (!found) return Fail(ResellerNotFound());
  return out;
}

}  // namespace nurv::base
