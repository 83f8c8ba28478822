#include "cloud/tencent/testing/fake_api.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <thread>

#include "cloud/tencent/tc3.h"
#include "cloud/objstore/test_peer.h"

namespace nurv::cloud::tencent::testing {

namespace {

using nlohmann::json;

int64_t IntOf(const json& j, const char* key, int64_t fallback) {
  auto it = j.find(key);
  return it != j.end() && it->is_number_integer() ? it->get<int64_t>() : fallback;
}

std::string StrOf(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

json Objects(const std::vector<std::string>& texts, size_t from, size_t count) {
  json out = json::array();
  for (size_t i = from; i < texts.size() && i < from + count; ++i) out.push_back(json::parse(texts[i]));
  return out;
}

// "TC3-HMAC-SHA256 Credential=id/day/service/tc3_request, SignedHeaders=..., Signature=hex"
struct AuthParts {
  std::string id, day, service, signature;
};
std::optional<AuthParts> ParseAuth(std::string_view a) {
  auto field = [&](std::string_view name) -> std::string {
    auto p = a.find(name);
    if (p == std::string_view::npos) return {};
    p += name.size();
    auto e = a.find(',', p);
    return std::string(a.substr(p, e == std::string_view::npos ? std::string_view::npos : e - p));
  };
  if (!a.starts_with(std::string(kTc3Algorithm) + " ")) return std::nullopt;
  std::string cred = field("Credential=");
  AuthParts out;
  out.signature = field("Signature=");
  auto s1 = cred.find('/');
  auto s2 = cred.find('/', s1 == std::string::npos ? s1 : s1 + 1);
  auto s3 = cred.find('/', s2 == std::string::npos ? s2 : s2 + 1);
  if (s3 == std::string::npos || field("SignedHeaders=") != "content-type;host") return std::nullopt;
  out.id = cred.substr(0, s1);
  out.day = cred.substr(s1 + 1, s2 - s1 - 1);
  out.service = cred.substr(s2 + 1, s3 - s2 - 1);
  return out;
}

}  // namespace

FakeApi::FakeApi() {
  auto router = std::make_shared<http::Router>();
  router->NoRoute([this](http::Context& ctx) { Serve(ctx); });
  peer_ = std::make_unique<cloud::testing::LoopbackPeer>(router);
}

FakeApi::~FakeApi() = default;

void FakeApi::SetResponse(std::string service, std::string action, std::string response_json) {
  std::lock_guard lock(mu_);
  responses_[{std::move(service), std::move(action)}] = std::move(response_json);
}
void FakeApi::SetCamList(std::string action, std::vector<std::string> entries) {
  std::lock_guard lock(mu_);
  cam_lists_[std::move(action)] = std::move(entries);
}
void FakeApi::SetPolicies(uint64_t uin, std::vector<std::pair<int64_t, std::string>> policies) {
  std::lock_guard lock(mu_);
  policies_[uin] = std::move(policies);
}
void FakeApi::SetPolicyDocument(int64_t id, std::string name, std::string document) {
  std::lock_guard lock(mu_);
  documents_[id] = {std::move(name), std::move(document)};
}
void FakeApi::SetMonth(std::string month, Month m) {
  std::lock_guard lock(mu_);
  months_[std::move(month)] = std::move(m);
}
void FakeApi::SetInstances(std::string region, std::vector<std::string> instances) {
  std::lock_guard lock(mu_);
  instances_[std::move(region)] = std::move(instances);
}
void FakeApi::SetRateLimit(int n) {
  std::lock_guard lock(mu_);
  rate_limit_ = n;
}
void FakeApi::Script(std::string action, Fault f) {
  std::lock_guard lock(mu_);
  scripts_[std::move(action)].push_back(std::move(f));
}
std::vector<FakeApi::Seen> FakeApi::seen() {
  std::lock_guard lock(mu_);
  return seen_;
}
std::vector<std::string> FakeApi::tag_edits() {
  std::lock_guard lock(mu_);
  return tag_edits_;
}

void FakeApi::Serve(http::Context& ctx) {
  Seen s;
  s.action = std::string(ctx.Header("X-TC-Action"));
  s.version = std::string(ctx.Header("X-TC-Version"));
  s.region = std::string(ctx.Header("X-TC-Region"));
  s.language = std::string(ctx.Header("X-TC-Language"));
  s.body = ctx.Body();
  Answer a;
  auto error = [&](std::string code, std::string message) {
    a.error_code = code;
    a.body = json({{"Response", {{"Error", {{"Code", code}, {"Message", message}}}, {"RequestId", "req-auth"}}}}).dump();
  };
  auto auth = ParseAuth(ctx.Header("Authorization"));
  int64_t ts = 0;
  auto ts_text = ctx.Header("X-TC-Timestamp");
  for (char c : ts_text) ts = (c >= '0' && c <= '9') ? ts * 10 + (c - '0') : -1;
  if (!auth) {
    error("AuthFailure.InvalidAuthorization", "the Authorization header does not parse");
  } else if (auth->id != kTestKeys.access_key) {
    error("AuthFailure.SecretIdNotFound", "the SecretId is not found");
  } else {
    s.service = auth->service;
    Tc3Input in{auth->service, std::string(ctx.Header("Host")), std::string(ctx.Header("Content-Type")), s.body, ts};
    auto want = SignTc3(in, kTestKeys);
    if (ts < 0 || want.signature != auth->signature || !want.scope.starts_with(auth->day + "/")) {
      error("AuthFailure.SignatureFailure", "the signature does not match");
    }
  }
  std::optional<Fault> fault;
  {
    std::lock_guard lock(mu_);
    if (a.error_code.empty() && rate_limit_ > 0) {
      auto now = std::chrono::steady_clock::now();
      auto& calls = calls_by_key_[auth->id];
      std::erase_if(calls, [&](auto t) { return now - t >= std::chrono::seconds(1); });
      if (static_cast<int>(calls.size()) >= rate_limit_) {
        error("RequestLimitExceeded", "too many requests");
      } else {
        calls.push_back(now);
      }
    }
    if (a.error_code.empty()) {
      auto it = scripts_.find(s.action);
      if (it != scripts_.end() && !it->second.empty()) {
        fault = it->second.front();
        it->second.erase(it->second.begin());
      }
    }
  }
  if (fault && fault->delay.count() > 0) std::this_thread::sleep_for(fault->delay);
  if (fault && fault->http_status != 0) {
    a.status = fault->http_status;
    a.error_code = std::to_string(fault->http_status);
  } else if (fault && !fault->code.empty()) {
    error(fault->code, fault->message);
  }
  if (a.error_code.empty()) {
    std::lock_guard lock(mu_);
    a = Dispatch(s);
  }
  s.error_code = a.error_code;
  {
    std::lock_guard lock(mu_);
    seen_.push_back(s);
  }
  if (a.status == 200) {
    ctx.WriteJson(200, a.body);
  } else {
    ctx.WriteString(a.status, a.body);
  }
}

FakeApi::Answer FakeApi::Dispatch(const Seen& s) {
  std::string rid = "req-" + std::to_string(++next_id_);
  Answer a;
  auto fail = [&](const std::string& code, const std::string& message) {
    a.error_code = code;
    a.body = json({{"Response", {{"Error", {{"Code", code}, {"Message", message}}}, {"RequestId", rid}}}}).dump();
    return a;
  };
  auto ok = [&](json r) {
    r["RequestId"] = rid;
    a.body = json({{"Response", r}}).dump();
    return a;
  };
  auto req = json::parse(s.body, nullptr, false);
  if (!req.is_object()) return fail("InvalidParameter", "the body is not a JSON object");

  if (s.action == "DescribeBillDetail") {
    std::string month = StrOf(req, "Month");
    if (month.empty()) month = StrOf(req, "BeginTime").substr(0, 7);
    int64_t offset = IntOf(req, "Offset", -1), limit = IntOf(req, "Limit", 0);
    if (limit < 1 || limit > 300 || offset < 0) return fail("InvalidParameterValue.Limit", "Limit is 1 to 300");
    auto it = months_.find(month);
    if (it == months_.end()) return ok({{"DetailSet", json::array()}, {"Total", 0}, {"Context", ""}});
    const Month& m = it->second;
    if (!m.error_code.empty()) return fail(m.error_code, "the month is not served");
    // Each page hands out a fresh cursor that the next request must carry.
    std::string& issued = contexts_[month];
    if (!(offset == 0 && StrOf(req, "Context").empty()) && StrOf(req, "Context") != issued) {
      return fail("InvalidParameterValue.Context", "Context does not match the previous page");
    }
    issued = "ctx-" + month + "-" + std::to_string(next_id_);
    json r = {{"DetailSet", (m.empty_page_early && offset > 0) ? json::array()
                                                               : Objects(m.lines, static_cast<size_t>(offset),
                                                                         static_cast<size_t>(limit))},
              {"Context", issued}};
    if (!m.omit_total) r["Total"] = m.lines.size();
    return ok(r);
  }
  if (s.action == "DescribeRoleList" || s.action == "ListCollaborators" || s.action == "ListUsers") {
    const auto& all = cam_lists_[s.action];
    int64_t from = 0, count = static_cast<int64_t>(all.size());
    if (s.action == "DescribeRoleList") {
      count = IntOf(req, "Rp", 20);
      from = (IntOf(req, "Page", 1) - 1) * count;
    } else if (s.action == "ListCollaborators") {
      from = IntOf(req, "Offset", 0);
      count = IntOf(req, "Limit", 20);
    }
    if (from < 0 || count < 1) return fail("InvalidParameterValue", "bad paging");
    json page = Objects(all, static_cast<size_t>(from), static_cast<size_t>(count));
    if (s.action == "ListUsers") return ok({{"Data", page}});
    return ok({{s.action == "DescribeRoleList" ? "List" : "Data", page}, {"TotalNum", all.size()}});
  }
  if (s.action == "ListAttachedUserAllPolicies") {
    auto uin = req.value("TargetUin", uint64_t{0});
    int64_t rp = IntOf(req, "Rp", 20), page = IntOf(req, "Page", 1);
    if (rp < 1 || page < 1) return fail("InvalidParameterValue", "bad paging");
    const auto& all = policies_[uin];
    json list = json::array();
    for (size_t i = static_cast<size_t>((page - 1) * rp); i < all.size() && i < static_cast<size_t>(page * rp); ++i) {
      list.push_back({{"PolicyId", std::to_string(all[i].first)}, {"PolicyName", all[i].second}});
    }
    return ok({{"PolicyList", list}, {"TotalNum", all.size()}});
  }
  if (s.action == "GetPolicy") {
    auto it = documents_.find(IntOf(req, "PolicyId", -1));
    if (it == documents_.end()) return fail("ResourceNotFound.PolicyIdNotExist", "no such policy");
    return ok({{"PolicyName", it->second.first}, {"PolicyDocument", it->second.second}});
  }
  if (s.action == "DescribeInstances") {
    const auto& all = instances_[s.region];
    int64_t offset = IntOf(req, "Offset", 0), limit = IntOf(req, "Limit", 20);
    if (offset < 0 || limit < 1 || limit > 100) return fail("InvalidParameterValue.Limit", "Limit is 1 to 100");
    return ok({{"InstanceSet", Objects(all, static_cast<size_t>(offset), static_cast<size_t>(limit))},
               {"TotalCount", all.size()}});
  }
  if (s.action == "ModifyResourceTags") tag_edits_.push_back(s.body);
  auto it = responses_.find({s.service, s.action});
  if (it != responses_.end()) return ok(json::parse(it->second));
  if (s.action == "ModifyResourceTags") return ok(json::object());
  return fail("InvalidAction", "the action " + s.action + " is not served");
}

}  // namespace nurv::cloud::tencent::testing
