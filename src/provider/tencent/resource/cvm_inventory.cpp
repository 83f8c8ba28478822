#include "provider/tencent/resource/cvm_inventory.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "base/alloc/nrn.h"
#include "base/contract/resource_api.h"
#include "base/contract/resource_dims.h"
#include "base/model/account.h"
#include "base/model/dimension.h"
#include "cloudretry/cloudretry.h"
#include "common/token_bucket.h"
#include "platform/ctx/ctx.h"
#include "provider/common/fan_out.h"
#include "provider/tencent/billing/billing_api.h"

namespace nurv::provider::tencent {

namespace {

using nlohmann::json;

std::string Str(const json& j, const char* k) {
  auto it = j.find(k);
  if (it == j.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

Result<base::AccountServerV2> ToServer(const base::Account& account, const CvmRegion& region,
                                       std::string_view instance) {
  auto j = json::parse(instance, nullptr, false);
  if (!j.is_object()) return Fail(Error::Plain("an instance is not a JSON object"));
  base::AccountServerV2 s;
  base::NRN nrn;
  nrn.UserId = account.UserId;
  nrn.AccountType = account.Type;
  nrn.AccountId = account.Id;
  nrn.ServiceCode = "cvm";
  nrn.RegionCode = region.Code;
  nrn.ResourceId = Str(j, "InstanceId");
  s.Nrn = nrn.String();
  s.ResourceId = nrn.ResourceId;
  s.Alias = Str(j, "InstanceName");
  s.ServiceCode = "cvm";
  s.ServiceName = "云服务器CVM";
  s.RegionCode = region.Code;
  s.RegionName = region.Name;
  s.ChargeType = Str(j, "InstanceChargeType");
  s.Location = account.Location;
  s.Status = Str(j, "InstanceState");
  std::string state = s.Status;
  std::transform(state.begin(), state.end(), state.begin(), [](unsigned char c) { return std::tolower(c); });
  s.Active = state == "running";
  s.InstanceTypeCode = s.InstanceTypeFamily = Str(j, "InstanceType");
  s.Os = Str(j, "OsName");
  s.StartTime = s.CreationTime = Str(j, "CreatedTime");
  s.ExpiredTime = Str(j, "ExpiredTime");
  if (auto t = j.find("Tags"); t != j.end() && t->is_array()) {
    for (const auto& tag : *t) s.Tags.push_back({Str(tag, "Key"), Str(tag, "Value"), ""});
  }
  if (auto m = j.find("Memory"); m != j.end() && m->is_number()) s.MemGB = m->get<double>();
  if (auto c = j.find("CPU"); c != j.end() && c->is_number_integer()) s.CpuCores = c->get<int64_t>();
  auto attr = base::flattenToAttributes(".").ToAttributesOfJson(instance);
  if (!attr) return Fail(attr.error());
  s.Attr = std::move(*attr);
  std::sort(s.Attr.begin(), s.Attr.end(), [](const auto& a, const auto& b) { return a.Key < b.Key; });
  return s;
}

std::vector<base::AccountServerV2> ListCvmRemote(const platform::Ctx& ctx, const base::Account& account,
                                                 const std::vector<CvmRegion>& regions,
                                                 const std::function<void(const std::string&)>& skip) {
  auto get = [&](const char* k) {
    auto it = account.Credentials.find(k);
    return it == account.Credentials.end() ? std::string() : it->second;
  };
  Client client({get("accessKey"), get("secretKey")});
  nurv::common::TokenBucket limiter(1, 40);
  std::mutex mu;
  std::vector<base::AccountServerV2> out;
  std::vector<std::string> codes;
  for (const auto& r : regions) codes.push_back(r.Code);
  (void)provider::common::FanOutRegions(codes, 4, [&](const std::string& code) -> Status {
    const CvmRegion& region = *std::find_if(regions.begin(), regions.end(), [&](const auto& r) { return r.Code == code; });
    DescribeInstancesPaginator pager(client, code);
    while (pager.HasMorePages()) {
      limiter.Wait();
      auto page = cloudretry::Page<std::string>(ctx, [&] { return pager.NextPage(); });
      if (!page) {
        if (skip) skip("CVM " + code + " " + page.error().Text());
        return Fail(page.error());
      }
      auto set = json::parse(*page, nullptr, false);
      for (const auto& inst : set.is_object() ? set.value("InstanceSet", json::array()) : json::array()) {
        auto server = ToServer(account, region, inst.dump());
        if (!server) return Fail(server.error());  // a record that cannot be flattened ends the region
        std::lock_guard lock(mu);
        out.push_back(std::move(*server));
      }
    }
    return Ok();
  });
  return out;
}

void EditResourcesTags(const base::Account& account, const base::EditTagReq& req,
                       base::EditTagResourceStateMap& states) {
  if (req.ResourceList.empty() || req.Tags.empty()) states.MarkTaggingSuccessAll();
  if (req.TagKeysToDelete.empty()) states.MarkUntaggingSuccessAll();
  if (req.ResourceList.empty() || (req.Tags.empty() && req.TagKeysToDelete.empty())) return;
  auto get = [&](const char* k) {
    auto it = account.Credentials.find(k);
    return it == account.Credentials.end() ? std::string() : it->second;
  };
  Client client({get("accessKey"), get("secretKey")});
  nurv::common::TokenBucket limiter(1, 3);
  std::vector<std::pair<std::string, std::string>> tags;
  for (const auto& t : req.Tags) tags.emplace_back(t.Key, t.Value);
  for (const auto& r : req.ResourceList) {
    limiter.Wait();
    auto st = client.ModifyResourceTags(r.XRN, tags, req.TagKeysToDelete);
    if (st) {
      states.MarkTaggingSuccess({r.XRN});
      states.MarkUntaggingSuccess({r.XRN});
    } else {
      states.MarkTaggingFailed({r.XRN});
      states.MarkUntaggingFailed({r.XRN});
      states.AddTaggingError(false, st.error(), {r.XRN});
    }
  }
}

}  // namespace nurv::provider::tencent
