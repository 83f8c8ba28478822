#include "cloud/tencent/api.h"

#include <nlohmann/json.hpp>

#include <chrono>

#include "cloud/tencent/tc3.h"
#include "http/client.h"

namespace nurv::cloud::tencent {

namespace {

using nlohmann::json;

// Marks of the error's three parts; outside the error table's codes.
constexpr int64_t kCodeMark = -3401;
constexpr int64_t kMessageMark = -3402;
constexpr int64_t kRequestIdMark = -3403;

// A member as text: strings as they are, numbers in JSON form; absent or
// null gives "".
std::string Text(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return {};
  if (it->is_string()) return it->get<std::string>();
  return it->dump();
}

std::optional<int64_t> Int(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<int64_t>();
}

const json& Array(const json& j, const char* key) {
  static const json empty = json::array();
  auto it = j.find(key);
  return it != j.end() && it->is_array() ? *it : empty;
}

// One call, its "Response" object parsed.
Result<json> CallJson(const Client& c, std::string_view service, std::string_view version, std::string_view action,
                      std::string_view region, std::string body) {
  auto r = c.Call(service, version, action, region, std::move(body));
  if (!r) return Fail(r.error());
  return json::parse(*r);
}

CamEntry Entry(const json& e, const char* id_key) { return {Text(e, "Uin"), Text(e, "Name"), Text(e, id_key)}; }

}  // namespace

Error MakeApiError(ApiError e) {
  std::string text = "tencentcloud: [" + e.code + "] " + e.message + " (RequestId " + e.request_id + ")";
  // A plain error outside, so that wrapping it gives the ordinary coded
  // error with this as its cause; the parts ride below it as marks.
  auto rid = std::make_shared<Error>(Error::Coded(kRequestIdMark, e.request_id, false, nullptr));
  auto msg = std::make_shared<Error>(Error::Coded(kMessageMark, e.message, false, rid));
  auto code = std::make_shared<Error>(Error::Coded(kCodeMark, e.code, false, msg));
  return Error::Plain(std::move(text), code);
}

std::optional<ApiError> FindApiError(const Error& err) {
  for (const Error* e = &err; e != nullptr; e = e->Cause().get()) {
    if (!e->IsCoded() || e->Code() != kCodeMark) continue;
    ApiError out{e->PublicMsg(), {}, {}};
    const Error* m = e->Cause().get();
    if (m != nullptr && m->IsCoded() && m->Code() == kMessageMark) {
      out.message = m->PublicMsg();
      const Error* r = m->Cause().get();
      if (r != nullptr && r->IsCoded() && r->Code() == kRequestIdMark) out.request_id = r->PublicMsg();
    }
    return out;
  }
  return std::nullopt;
}

bool IsApiError(const Error& err, std::string_view code) {
  auto e = FindApiError(err);
  if (!e) return false;
  return e->code == code || (e->code.size() > code.size() && e->code.starts_with(code) && e->code[code.size()] == '.');
}

Client::Client(objstore::Credentials creds, std::function<objstore::SysTime()> now)
    : creds_(std::move(creds)), now_(std::move(now)) {}

Client Client::WithTimeout(std::chrono::milliseconds limit) const {
  Client c = *this;
  c.timeout_ = limit;
  return c;
}

Result<std::string> Client::Call(std::string_view service, std::string_view version, std::string_view action,
                                 std::string_view region, std::string body) const {
  auto endpoint = objstore::MakeEndpoint(std::string(service) + ".tencentcloudapi.com");
  auto now = now_ ? now_() : std::chrono::system_clock::now();
  int64_t ts = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  Tc3Input in{std::string(service), endpoint.host, kJsonContentType, body, ts};
  auto sig = SignTc3(in, creds_);

  http::ClientRequest req;
  req.method = "POST";
  req.url = endpoint.Url("/");
  req.headers = {{"Content-Type", kJsonContentType},
                 {"Host", endpoint.host},
                 {"X-TC-Action", std::string(action)},
                 {"X-TC-Version", std::string(version)},
                 {"X-TC-Timestamp", std::to_string(ts)},
                 {"X-TC-Language", "zh-CN"},
                 {"Authorization", sig.authorization}};
  if (!region.empty()) req.headers.emplace_back("X-TC-Region", std::string(region));
  req.body = std::move(body);
  req.timeout = timeout_;
  req.connect_timeout = std::chrono::seconds(10);
  req.max_response_bytes = 64 * 1024 * 1024;
  auto resp = objstore::StoreHttp().Do(req);
  if (!resp) return Fail(resp.error());
  std::string where = "tencentcloud " + std::string(service) + " " + std::string(action);
  auto j = json::parse(resp->body, nullptr, false);
  const json* r = nullptr;
  if (j.is_object() && j.contains("Response") && j["Response"].is_object()) r = &j["Response"];
  if (r != nullptr && r->contains("Error") && (*r)["Error"].is_object()) {
    const auto& e = (*r)["Error"];
    return Fail(MakeApiError({Text(e, "Code"), Text(e, "Message"), Text(*r, "RequestId")}));
  }
  if (resp->status < 200 || resp->status > 299) {
    return Fail(Error::Plain(where + ": status " + std::to_string(resp->status)));
  }
  if (r == nullptr) return Fail(Error::Plain(where + ": the answer holds no Response"));
  return r->dump();
}

Result<CallerIdentity> Client::GetCallerIdentity() const {
  auto j = CallJson(*this, "sts", "2018-08-13", "GetCallerIdentity", "", "{}");
  if (!j) return Fail(j.error());
  return CallerIdentity{Text(*j, "Arn"), Text(*j, "AccountId"), Text(*j, "UserId"), Text(*j, "PrincipalId"),
                        Text(*j, "Type")};
}

Result<AttachedPolicyPage> Client::ListAttachedUserAllPolicies(uint64_t target_uin, int64_t rp, int64_t page,
                                                               int64_t attach_type) const {
  json body = {{"TargetUin", target_uin},
               {"Rp", rp},
               {"Page", page},
               {"AttachType", attach_type}};
  auto j = CallJson(*this, "cam", "2019-01-16", "ListAttachedUserAllPolicies", "", body.dump());
  if (!j) return Fail(j.error());
  AttachedPolicyPage out;
  out.TotalNum = Int(*j, "TotalNum").value_or(0);
  for (const auto& p : Array(*j, "PolicyList")) out.List.push_back({Text(p, "PolicyId"), Text(p, "PolicyName")});
  return out;
}

Result<Policy> Client::GetPolicy(int64_t policy_id) const {
  auto j = CallJson(*this, "cam", "2019-01-16", "GetPolicy", "", json({{"PolicyId", policy_id}}).dump());
  if (!j) return Fail(j.error());
  return Policy{Text(*j, "PolicyName"), Text(*j, "PolicyDocument")};
}

Result<CamPage> Client::ListUsers() const {
  auto j = CallJson(*this, "cam", "2019-01-16", "ListUsers", "", "{}");
  if (!j) return Fail(j.error());
  CamPage out;
  for (const auto& e : Array(*j, "Data")) out.List.push_back(Entry(e, "Uid"));
  return out;
}

Result<CamPage> Client::DescribeRoleList(int64_t page, int64_t rp) const {
  auto j = CallJson(*this, "cam", "2019-01-16", "DescribeRoleList", "", json({{"Page", page}, {"Rp", rp}}).dump());
  if (!j) return Fail(j.error());
  CamPage out;
  out.TotalNum = Int(*j, "TotalNum");
  for (const auto& e : Array(*j, "List")) {
    CamEntry c = Entry(e, "RoleId");
    c.Name = Text(e, "RoleName");
    out.List.push_back(std::move(c));
  }
  return out;
}

Result<CamPage> Client::ListCollaborators(int64_t offset, int64_t limit) const {
  auto j = CallJson(*this, "cam", "2019-01-16", "ListCollaborators", "", json({{"Offset", offset}, {"Limit", limit}}).dump());
  if (!j) return Fail(j.error());
  CamPage out;
  out.TotalNum = Int(*j, "TotalNum");
  for (const auto& e : Array(*j, "Data")) out.List.push_back(Entry(e, "Uid"));
  return out;
}

Result<BillDetailPage> Client::DescribeBillDetail(const BillDetailQuery& q) const {
  json body = {{"Offset", q.Offset}, {"Limit", q.Limit}, {"NeedRecordNum", q.NeedRecordNum ? 1 : 0}};
  if (!q.Month.empty()) body["Month"] = q.Month;
  if (!q.BeginTime.empty()) body["BeginTime"] = q.BeginTime;
  if (!q.EndTime.empty()) body["EndTime"] = q.EndTime;
  if (!q.Context.empty()) body["Context"] = q.Context;
  auto j = CallJson(*this, "billing", "2018-07-09", "DescribeBillDetail", "", body.dump());
  if (!j) return Fail(j.error());
  BillDetailPage out;
  for (const auto& line : Array(*j, "DetailSet")) out.Lines.push_back(line.dump());
  out.Total = Int(*j, "Total");
  out.Context = Text(*j, "Context");
  return out;
}

Result<Balance> Client::DescribeAccountBalance() const {
  auto j = CallJson(*this, "billing", "2018-07-09", "DescribeAccountBalance", "", "{}");
  if (!j) return Fail(j.error());
  return Balance{Text(*j, "Balance"),
                 Text(*j, "RealBalance"),
                 Text(*j, "CashAccountBalance"),
                 Text(*j, "IncomeIntoAccountBalance"),
                 Text(*j, "PresentAccountBalance"),
                 Text(*j, "FreezeAmount"),
                 Text(*j, "OweAmount"),
                 Text(*j, "CreditAmount"),
                 Text(*j, "CreditBalance"),
                 Text(*j, "RealCreditBalance")};
}

Result<std::string> Client::DescribeInstances(std::string_view region, int64_t offset, int64_t limit) const {
  if (auto st = objstore::CheckRegion(region); !st) return Fail(st.error());
  return Call("cvm", "2017-03-12", "DescribeInstances", region, json({{"Offset", offset}, {"Limit", limit}}).dump());
}

Result<MonitorData> Client::GetMonitorData(std::string_view region, std::string body) const {
  if (auto st = objstore::CheckRegion(region); !st) return Fail(st.error());
  auto j = CallJson(*this, "monitor", "2018-07-24", "GetMonitorData", region, std::move(body));
  if (!j) return Fail(j.error());
  MonitorData out;
  out.Period = Int(*j, "Period").value_or(0);
  for (const auto& p : Array(*j, "DataPoints")) {
    MonitorPoint m;
    for (const auto& t : Array(p, "Timestamps")) {
      if (t.is_number()) m.Timestamps.push_back(t.get<int64_t>());
    }
    for (const auto& v : Array(p, "Values")) {
      if (v.is_number()) m.Values.push_back(v.get<double>());
    }
    m.Dimensions = Array(p, "Dimensions").dump();
    out.Points.push_back(std::move(m));
  }
  return out;
}

Status Client::ModifyResourceTags(std::string_view resource,
                                  const std::vector<std::pair<std::string, std::string>>& replace,
                                  const std::vector<std::string>& remove) const {
  json body = {{"Resource", resource}};
  if (!replace.empty()) {
    json tags = json::array();
    for (const auto& [k, v] : replace) tags.push_back({{"TagKey", k}, {"TagValue", v}});
    body["ReplaceTags"] = tags;
  }
  if (!remove.empty()) {
    json keys = json::array();
    for (const auto& k : remove) keys.push_back({{"TagKey", k}});
    body["DeleteTags"] = keys;
  }
  auto r = Call("tag", "2018-08-13", "ModifyResourceTags", "", body.dump());
  if (!r) return Fail(r.error());
  return Ok();
}

}  // namespace nurv::cloud::tencent
