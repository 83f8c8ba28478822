#include "base/model/account.h"

#include <fmt/format.h>

#include <algorithm>

#include "common/json_in.h"
#include "common/time_period.h"
#include "common/uid.h"
#include "error/nerr.h"

namespace nurv::base {

void AccountCronSpec::Describe(common::RecordBuilder<AccountCronSpec>& b) {
  NURV_FIELD(b, Enabled, "enabled");
  NURV_FIELD(b, Spec, "spec");
  NURV_FIELD(b, Scheduled, "scheduled");
}

void AccountBillOverrideV2::Describe(common::RecordBuilder<AccountBillOverrideV2>& b) {
  NURV_FIELD(b, GroupKey, "groupKey");
  NURV_FIELD(b, Payment, "payment");
  NURV_FIELD(b, Includes, "includes");
  NURV_FIELD(b, Disabled, "disabled");
}

void Account::Describe(common::RecordBuilder<Account>& b) {
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, UserId, "userId").Index("idx_accounts_user_id");
  NURV_FIELD(b, Version, "version").Index("idx_accounts_version");
  NURV_FIELD(b, Name, "name").Index("idx_accounts_name");
  NURV_FIELD(b, Desc, "desc").Type("text");
  NURV_FIELD(b, Type, "type").Index("idx_accounts_type");
  NURV_FIELD(b, Source, "source");
  NURV_FIELD(b, Location, "location");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, DefaultGroupBy, "defaultGroupBy");
  NURV_FIELD(b, ConsoleLink, "consoleLink");
  NURV_FIELD(b, CreatedAt, "createdAt").CreateTime();
  NURV_FIELD(b, UpdatedAt, "updatedAt").UpdateTime();
  NURV_FIELD(b, BillApi, "billApi");
  NURV_FIELD(b, Credentials, "credentials");
  NURV_FIELD(b, Ext, "ext");
  NURV_FIELD(b, Locked, "locked").Index("idx_accounts_locked");
  NURV_FIELD(b, BillLockMonthly, "billLockMonthly");
  NURV_FIELD(b, CronSpec, "cronSpec");
  NURV_FIELD(b, ResourceCronSpec, "resourceCronSpec");
  NURV_FIELD(b, BillOverrideV2, "billOverrideV2").NoJson();
  NURV_FIELD(b, Groups, "groups").NoColumn();
  NURV_FIELD(b, IsFilterSupported, "isFilterSupported").NoColumn();
  NURV_FIELD(b, HasResourceBill, "hasResourceBill").NoColumn();
  NURV_FIELD(b, SkipBillDims, "skipBillDims").NoJson();
  b.Table("accounts");
}

void Account::BeforeCreate() { Id = "account" + common::NewUid(); }

std::string Account::GetCurrency() const { return Location == "global" ? "USD" : "CNY"; }

std::optional<std::map<std::string, std::string>> Account::VtagKeyModeOverrides() const {
  if (Ext.text.empty()) return std::nullopt;
  auto doc = common::JsonDoc::Parse(Ext.text);
  if (!doc) return std::nullopt;
  common::JsonIn root = doc->root();
  if (!root.IsObject()) return std::nullopt;
  common::JsonIn modes = root.Find("vtagKeyMode");
  if (!modes.valid() || !modes.IsObject()) return std::nullopt;
  std::map<std::string, std::string> out;
  modes.ForEachMember([&](std::string_view key, common::JsonIn value) {
    if (value.IsString()) out.emplace(std::string(key), value.GetString());
    return true;
  });
  if (out.empty()) return std::nullopt;
  return out;
}

bool Account::IsBillLocked(std::string_view month) const {
  return std::any_of(BillLockMonthly.begin(), BillLockMonthly.end(),
                     [&](const std::string& m) { return month.starts_with(m); });
}

namespace {

Result<std::string> LockMonth(std::string_view month) {
  auto m = common::StringToLayoutMonth(month);
  // An empty entry is a prefix of every timestamp and would lock them all.
  if (!m || m->empty()) return Fail(nerr::BadTime());
  return *m;
}

void SortDesc(std::vector<std::string>& v) { std::sort(v.begin(), v.end(), std::greater<>()); }

}  // namespace

Status Account::LockBill(std::string_view month) {
  auto m = LockMonth(month);
  if (!m) return Fail(m.error());
  if (!IsBillLocked(*m)) BillLockMonthly.push_back(*m);
  SortDesc(BillLockMonthly);
  return Ok();
}

Status Account::UnlockBill(std::string_view month) {
  auto m = LockMonth(month);
  if (!m) return Fail(m.error());
  std::erase(BillLockMonthly, *m);
  SortDesc(BillLockMonthly);
  BillLockMonthly.erase(std::unique(BillLockMonthly.begin(), BillLockMonthly.end()), BillLockMonthly.end());
  return Ok();
}

namespace {

std::string OverrideKey(std::string_view ts, std::string_view group_by) { return fmt::format("{}::{}", ts, group_by); }

// The filter extended by the group, as the canonical text overrides match on.
std::string FilterText(const Includes& includes, std::string_view group_by, std::string_view group_key) {
  Includes c = includes.Copy();
  c.AddGroup(group_by, group_key);
  return c.String();
}

template <class Map, class Entry>
Entry* FindOverride(Map& map, std::string_view ts, std::string_view group_by, std::string_view group_key,
                    const Includes& includes) {
  auto it = map.find(OverrideKey(ts, group_by));
  if (it == map.end()) return nullptr;
  std::optional<std::string> want;  // built only once an entry of the group is seen
  for (auto& e : it->second) {
    if (e.GroupKey != group_key || e.Disabled) continue;
    if (!want) want = FilterText(includes, group_by, group_key);
    if (FilterText(e.Includes, group_by, group_key) == *want) return &e;
  }
  return nullptr;
}

}  // namespace

AccountBillOverrideV2* Account::GetBillOverride(std::string_view ts, std::string_view group_by,
                                                std::string_view group_key, const Includes& includes) {
  if (!BillOverrideV2) BillOverrideV2.emplace();
  return FindOverride<BillOverrideMap, AccountBillOverrideV2>(*BillOverrideV2, ts, group_by, group_key, includes);
}

const AccountBillOverrideV2* Account::GetBillOverride(std::string_view ts, std::string_view group_by,
                                                      std::string_view group_key, const Includes& includes) const {
  if (!BillOverrideV2) return nullptr;
  return FindOverride<const BillOverrideMap, const AccountBillOverrideV2>(*BillOverrideV2, ts, group_by, group_key,
                                                                         includes);
}

void Account::SetBillOverride(std::string_view ts, std::string_view group_by,
                              const std::vector<AccountBillOverrideV2>& list) {
  if (ts.empty() || group_by.empty()) return;
  if (!BillOverrideV2) BillOverrideV2.emplace();
  const std::string key = OverrideKey(ts, group_by);
  auto it = BillOverrideV2->find(key);
  if (it == BillOverrideV2->end()) {
    it = BillOverrideV2->emplace(key, list).first;
  } else {
    for (const auto& e : list) {
      if (AccountBillOverrideV2* found = GetBillOverride(ts, group_by, e.GroupKey, e.Includes)) {
        found->Payment = e.Payment;
        found->Disabled = e.Disabled;
      } else {
        it->second.push_back(e);
      }
    }
  }
  std::erase_if(it->second, [](const AccountBillOverrideV2& e) { return e.Disabled; });
}

void AccountPub::Describe(common::RecordBuilder<AccountPub>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, UserId, "userId");
  NURV_FIELD(b, Version, "version");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Desc, "desc");
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, Source, "source");
  NURV_FIELD(b, Location, "location");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, DefaultGroupBy, "defaultGroupBy");
  NURV_FIELD(b, ConsoleLink, "consoleLink");
  NURV_FIELD(b, Credentials, "credentials");
  NURV_FIELD(b, Ext, "ext");
  NURV_FIELD(b, Locked, "locked");
  NURV_FIELD(b, BillLockMonthly, "billLockMonthly");
  NURV_FIELD(b, CronSpec, "cronSpec");
  NURV_FIELD(b, ResourceCronSpec, "resourceCronSpec");
  NURV_FIELD(b, BillOverrideV2, "billOverrideV2");
  NURV_FIELD(b, Groups, "groups");
  NURV_FIELD(b, IsFilterSupported, "isFilterSupported");
}

AccountPub Account::ToPub() const {
  AccountPub p;
  p.Id = Id;
  p.UserId = UserId;
  p.Version = Version;
  p.Name = Name;
  p.Desc = Desc;
  p.Type = Type;
  p.Source = Source;
  p.Location = Location;
  p.Currency = Currency;
  p.DefaultGroupBy = DefaultGroupBy;
  p.ConsoleLink = ConsoleLink;
  p.Credentials = Credentials;
  p.Ext = Ext;
  p.Locked = Locked.value_or(false);
  p.BillLockMonthly = BillLockMonthly;
  p.CronSpec = CronSpec;
  p.ResourceCronSpec = ResourceCronSpec;
  p.BillOverrideV2 = BillOverrideV2;
  p.Groups = Groups;
  p.IsFilterSupported = IsFilterSupported;
  return p;
}

void AccountSlim::Describe(common::RecordBuilder<AccountSlim>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, UserId, "userId");
  NURV_FIELD(b, Type, "type");
}

AccountSlim Account::ToSlim() const { return AccountSlim{Id, Name, UserId, Type}; }

void AccountWithRbacAccess::Describe(common::RecordBuilder<AccountWithRbacAccess>& b) {
  NURV_EMBED(b, Account);
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, OwnerId, "ownerId");
  NURV_FIELD(b, OwnerEmail, "ownerEmail");
  NURV_FIELD(b, OwnerName, "ownerName");
}

void AccountPolicy::Describe(common::RecordBuilder<AccountPolicy>& b) {
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Content, "content");
  NURV_FIELD(b, Exist, "exist");
}

void AccountPermissionApi::Describe(common::RecordBuilder<AccountPermissionApi>& b) {
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Docs, "docs");
  NURV_FIELD(b, DocsEN, "docsEN");
  NURV_FIELD(b, DocsCN, "docsCN");
}

void AccountPermission::Describe(common::RecordBuilder<AccountPermission>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Resource, "resource");
  NURV_FIELD(b, DescEN, "descEN");
  NURV_FIELD(b, DescCN, "descCN");
  NURV_FIELD(b, Desc, "desc");
  NURV_FIELD(b, Enabled, "enabled");
  NURV_FIELD(b, IfMissing, "ifMissing");
  NURV_FIELD(b, IfMissingEN, "ifMissingEN");
  NURV_FIELD(b, IfMissingCN, "ifMissingCN");
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, API, "api");
  NURV_FIELD(b, UpdatedAt, "updatedAt");
  NURV_FIELD(b, Policy, "policy").OmitEmpty();
  NURV_FIELD(b, Extra, "extra").OmitEmpty();
}

AccountPermission AccountPermission::Copy(bool enabled, common::Time now) const {
  AccountPermission c;
  c.Code = Code;
  c.Resource = Resource;
  c.DescEN = DescEN;
  c.DescCN = DescCN;
  c.IfMissingEN = IfMissingEN;
  c.IfMissingCN = IfMissingCN;
  c.Type = Type;
  c.API.Name = API.Name;
  c.API.DocsEN = API.DocsEN;
  c.API.DocsCN = API.DocsCN;
  c.Policy = Policy;
  c.Extra = Extra;
  c.Enabled = enabled;
  c.UpdatedAt = now;
  return c;
}

}  // namespace nurv::base
