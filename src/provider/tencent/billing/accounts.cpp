#include "provider/tencent/billing/accounts.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

#include "base/contract/account_api.h"
#include "base/model/account.h"
#include "error/nerr.h"
#include "provider/common/credentials.h"

namespace nurv::provider::tencent {

namespace {

using nlohmann::ordered_json;

// Written from the provider's identity answer only.
constexpr std::array<std::string_view, 4> kIdentityKeys = {"userId", "account", "type", "location"};

bool IsIdentityKey(std::string_view k) {
  return std::find(kIdentityKeys.begin(), kIdentityKeys.end(), k) != kIdentityKeys.end();
}

ordered_json ExtOf(const base::Account& a) {
  auto j = ordered_json::parse(a.Ext.text, nullptr, false);
  return j.is_object() ? j : ordered_json::object();
}

// Request entries into ext; identity keys are left to the provider's answer.
void MergeRequestExt(ordered_json& ext, const std::map<std::string, nurv::common::RawJson>& req) {
  for (const auto& [k, v] : req) {
    if (IsIdentityKey(k)) continue;
    auto value = ordered_json::parse(v.text, nullptr, false);
    ext[k] = value.is_discarded() ? ordered_json() : value;
  }
}

Status ProveIdentity(base::Account& a, ordered_json ext, const IdentityProbe& identity) {
  auto id = identity(a.Credentials["accessKey"], a.Credentials["secretKey"]);
  if (!id) return Fail(id.error());
  ext["userId"] = id->UserId;
  ext["account"] = id->UserId;
  ext["type"] = id->Type;
  ext["location"] = a.Location;
  a.Ext.text = ext.dump();
  return Ok();
}

std::string Trimmed(const std::map<std::string, std::string>& m, const char* key) {
  auto it = m.find(key);
  if (it == m.end()) return {};
  auto b = it->second.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  auto e = it->second.find_last_not_of(" \t\r\n");
  return it->second.substr(b, e - b + 1);
}

bool IsGroup(const AccountDefaults& def, std::string_view g) {
  return std::find(def.Groups.begin(), def.Groups.end(), g) != def.Groups.end();
}

}  // namespace

IdentityProbe StsIdentity() {
  return [](const std::string& ak, const std::string& sk) { return cloud::tencent::Client({ak, sk}).GetCallerIdentity(); };
}

Result<base::Account> CreateAccount(const common::CredentialCodec& codec, const AccountDefaults& def,
                                    std::string_view claim_user_id, const base::CreateAccountReq& req,
                                    const IdentityProbe& identity) {
  if (req.Location != "global" && req.Location != "china") {
    return Fail(Error::Plain("provider location is empty, must be one of global or china"));
  }
  auto ak = req.Credential.find("accessKey");
  auto sk = req.Credential.find("secretKey");
  if (ak == req.Credential.end() || ak->second.empty() || sk == req.Credential.end() || sk->second.empty()) {
    return Fail(nerr::BadAccessKey());
  }
  base::Account a;
  a.UserId = std::string(claim_user_id);
  a.Version = def.Version;
  a.Type = def.Name;
  a.Source = def.Source;
  a.Name = req.Name;
  a.Desc = req.Desc;
  a.Location = req.Location;
  a.Currency = req.Location == "global" ? "USD" : "CNY";
  a.DefaultGroupBy = IsGroup(def, req.DefaultGroupBy) || def.Groups.empty() ? req.DefaultGroupBy : def.Groups.front();
  a.Credentials = {{"accessKey", ak->second}, {"secretKey", sk->second}};
  a.CronSpec.Enabled = req.CronSpec.Enabled;
  a.CronSpec.Spec = req.CronSpec.Spec;
  a.Locked = false;
  a.BillOverrideV2.emplace();
  a.ConsoleLink = req.Location == "china" ? def.ConsoleChina : def.ConsoleGlobal;
  ordered_json ext = ordered_json::object();
  for (const auto& [k, v] : req.Ext) {
    auto value = ordered_json::parse(v.text, nullptr, false);
    ext[k] = value.is_discarded() ? ordered_json() : value;
  }
  if (auto st = ProveIdentity(a, std::move(ext), identity); !st) return Fail(st.error());
  if (auto st = codec.EncryptSensitive(a); !st) return Fail(st.error());
  return a;
}

Status UpdateAccount(const common::CredentialCodec& codec, const AccountDefaults& def, base::Account& account,
                     const base::UpdateAccountReq& req, const IdentityProbe& identity) {
  base::Account next = account;
  if (!req.Name.empty()) next.Name = req.Name;
  if (!req.Desc.empty()) next.Desc = req.Desc;
  if (IsGroup(def, req.DefaultGroupBy)) next.DefaultGroupBy = req.DefaultGroupBy;
  auto ext = ExtOf(next);
  MergeRequestExt(ext, req.Ext);
  next.Ext.text = ext.dump();
  if (req.CronSpec) {
    next.CronSpec.Enabled = req.CronSpec->Enabled;
    next.CronSpec.Spec = req.CronSpec->Spec;
  }
  std::string ak = Trimmed(req.Credential, "accessKey"), sk = Trimmed(req.Credential, "secretKey");
  if (ak.empty() != sk.empty()) {
    return Fail(Error::Plain("both accessKey and secretKey are required when updating credential"));
  }
  if (!ak.empty()) {
    next.Credentials["accessKey"] = ak;
    next.Credentials["secretKey"] = sk;
    if (auto st = ProveIdentity(next, ext, identity); !st) return st;
    if (auto st = codec.EncryptSensitive(next); !st) return st;
  }
  account = std::move(next);
  return Ok();
}

}  // namespace nurv::provider::tencent
