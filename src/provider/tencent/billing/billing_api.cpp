#include "provider/tencent/billing/billing_api.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>

#include "base/contract/provider_results.h"
#include "base/model/account.h"
#include "base/model/exchange.h"
#include "common/decimal.h"
#include "common/token_bucket.h"

namespace nurv::provider::tencent {

namespace {

constexpr std::array<std::string_view, 9> kPermanentCategories = {
    "AuthFailure",      "InvalidAction",        "OperationDenied",       "InvalidParameter",     "MissingParameter",
    "ResourceNotFound", "UnsupportedOperation", "InvalidParameterValue", "UnauthorizedOperation"};

// Months since year 0 of a strict "YYYY-MM".
std::optional<int64_t> MonthIndex(std::string_view m) {
  if (m.size() != 7 || m[4] != '-') return std::nullopt;
  int64_t y = 0, mo = 0;
  for (size_t i = 0; i < 7; ++i) {
    if (i == 4) continue;
    if (m[i] < '0' || m[i] > '9') return std::nullopt;
    (i < 4 ? y : mo) = (i < 4 ? y : mo) * 10 + (m[i] - '0');
  }
  if (mo < 1 || mo > 12) return std::nullopt;
  return y * 12 + mo - 1;
}

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::optional<ApiError> TencentBillSDKError(const std::optional<Error>& err) {
  if (!err) return std::nullopt;
  return cloud::tencent::FindApiError(*err);
}

bool PermanentTencentBillError(const Error& err) {
  auto e = cloud::tencent::FindApiError(err);
  if (!e) return false;
  std::string_view category = e->code;
  category = category.substr(0, category.find('.'));
  for (auto c : kPermanentCategories) {
    if (c == category) return true;
  }
  return false;
}

bool ExpiredTencentBillMonth(const std::optional<Error>& err, std::string_view month,
                             const nurv::common::ZonedTime& now) {
  auto m = MonthIndex(month);
  if (!m) return false;
  int64_t limit = now.Year() * 12 + now.Month() - 1 - 18;
  if (*m >= limit) return false;
  auto e = TencentBillSDKError(err);
  if (!e) return false;
  if (e->code == "InvalidParameterValue.Month") return true;
  return e->code == "InvalidParameterValue" && Lower(e->message).find("#month") != std::string::npos;
}

provider::common::PullFailures NewTencentBillFailures() {
  return provider::common::PullFailures(PermanentTencentBillError);
}

DescribeBillDetailPaginator::DescribeBillDetailPaginator(const Client& c, std::string month)
    : Pager(c, provider::common::Paginator::ByOffset(0)), month_(std::move(month)) {}

Result<cloud::tencent::BillDetailPage> DescribeBillDetailPaginator::Fetch(int64_t position,
                                                                         const std::string& cursor) {
  cloud::tencent::BillDetailQuery q;
  q.Month = month_;
  q.Limit = 300;
  q.NeedRecordNum = true;
  q.Offset = position;
  q.Context = cursor;
  return client_.DescribeBillDetail(q);
}

provider::common::PageInfo DescribeBillDetailPaginator::Info(const cloud::tencent::BillDetailPage& p) const {
  return {static_cast<int64_t>(p.Lines.size()), p.Total, p.Context};
}

DescribeRoleListPaginator::DescribeRoleListPaginator(const Client& c)
    : Pager(c, provider::common::Paginator::ByPage(1, 200)) {}

Result<cloud::tencent::CamPage> DescribeRoleListPaginator::Fetch(int64_t position, const std::string&) {
  return client_.DescribeRoleList(position, 200);
}

provider::common::PageInfo DescribeRoleListPaginator::Info(const cloud::tencent::CamPage& p) const {
  return {static_cast<int64_t>(p.List.size()), p.TotalNum, std::nullopt};
}

ListAttachedUserAllPoliciesPaginator::ListAttachedUserAllPoliciesPaginator(const Client& c, uint64_t target_uin)
    : Pager(c, provider::common::Paginator::ByPage(1, 200)), uin_(target_uin) {}

Result<cloud::tencent::AttachedPolicyPage> ListAttachedUserAllPoliciesPaginator::Fetch(int64_t position,
                                                                                       const std::string&) {
  return client_.ListAttachedUserAllPolicies(uin_, 200, position, 0);
}

provider::common::PageInfo ListAttachedUserAllPoliciesPaginator::Info(
    const cloud::tencent::AttachedPolicyPage& p) const {
  return {static_cast<int64_t>(p.List.size()), p.TotalNum, std::nullopt};
}

ListCollaboratorsPaginator::ListCollaboratorsPaginator(const Client& c)
    : Pager(c, provider::common::Paginator::ByOffset(0)) {}

Result<cloud::tencent::CamPage> ListCollaboratorsPaginator::Fetch(int64_t position, const std::string&) {
  return client_.ListCollaborators(position, 20);
}

provider::common::PageInfo ListCollaboratorsPaginator::Info(const cloud::tencent::CamPage& p) const {
  return {static_cast<int64_t>(p.List.size()), p.TotalNum, std::nullopt};
}

DescribeInstancesPaginator::DescribeInstancesPaginator(const Client& c, std::string region)
    : Pager(c, provider::common::Paginator::ByOffset(0)), region_(std::move(region)) {}

Result<std::string> DescribeInstancesPaginator::Fetch(int64_t position, const std::string&) {
  return client_.DescribeInstances(region_, position, 100);
}

provider::common::PageInfo DescribeInstancesPaginator::Info(const std::string& p) const {
  auto j = nlohmann::json::parse(p, nullptr, false);
  provider::common::PageInfo info;
  if (!j.is_object()) return info;
  if (auto it = j.find("InstanceSet"); it != j.end() && it->is_array()) info.count = static_cast<int64_t>(it->size());
  if (auto it = j.find("TotalCount"); it != j.end() && it->is_number_integer()) info.total = it->get<int64_t>();
  return info;
}

namespace {

// An unsigned decimal number; 0 for anything else.
uint64_t Decimal64(std::string_view s) {
  uint64_t v = 0;
  if (s.empty()) return 0;
  for (char c : s) {
    if (c < '0' || c > '9' || v > (UINT64_MAX - 9) / 10) return 0;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  return v;
}

constexpr std::chrono::seconds kCamCallLimit{5};

}  // namespace

Result<std::vector<std::string>> PullBillMonth(const platform::Ctx& ctx, const Client& client, std::string month,
                                               const std::function<void()>& take_token) {
  DescribeBillDetailPaginator pager(client, std::move(month));
  std::vector<std::string> lines;
  while (pager.HasMorePages()) {
    take_token();
    std::optional<cloud::tencent::BillDetailPage> page;
    auto st = provider::common::PageWithRetry(
        ctx, 4,
        [&]() -> Status {
          auto p = pager.NextPage();
          if (!p) return Fail(p.error());
          page = std::move(*p);
          return Ok();
        },
        PermanentTencentBillError, take_token);
    if (!st) return Fail(st.error());
    lines.insert(lines.end(), std::make_move_iterator(page->Lines.begin()), std::make_move_iterator(page->Lines.end()));
  }
  return lines;
}

Result<uint64_t> CallerUin(const Client& client) {
  auto id = client.WithTimeout(kCamCallLimit).GetCallerIdentity();
  if (!id) return Fail(id.error());
  return Decimal64(id->UserId);
}

Result<provider::common::AllowedMap> LoadAllowedMap(const Client& client, uint64_t uin,
                                                    const std::function<void()>& take_token) {
  std::vector<cloud::tencent::AttachedPolicy> attached;
  ListAttachedUserAllPoliciesPaginator pager(client, uin);
  while (pager.HasMorePages()) {
    take_token();
    auto page = pager.NextPage();
    if (!page) return Fail(page.error());
    attached.insert(attached.end(), page->List.begin(), page->List.end());
  }
  provider::common::AllowedMap allowed;
  auto limited = client.WithTimeout(kCamCallLimit);
  for (const auto& p : attached) {
    take_token();
    auto policy = limited.GetPolicy(static_cast<int64_t>(Decimal64(p.PolicyId)));
    if (!policy) continue;  // one unreadable policy leaves the others to decide
    (void)allowed.AddPolicyDocument(policy->PolicyDocument);  // a broken document grants nothing
  }
  return allowed;
}

Result<base::AccountPermissionWrap> CheckAccountPermissions(const Client& client,
                                                           const std::vector<base::AccountPermission>& required,
                                                           std::string_view language, nurv::common::Time now) {
  auto uin = CallerUin(client);
  if (!uin) return Fail(uin.error());
  nurv::common::TokenBucket limiter(1, 3);
  auto allowed = LoadAllowedMap(client, *uin, [&] { limiter.Wait(); });
  if (!allowed) return Fail(allowed.error());
  return provider::common::PermissionAnswer(required, *allowed, language, now, "nurv-api");
}

Result<cloud::tencent::Balance> GetBalanceAmount(const base::Account& account) {
  auto get = [&](const char* k) {
    auto it = account.Credentials.find(k);
    return it == account.Credentials.end() ? std::string() : it->second;
  };
  Client client({get("accessKey"), get("secretKey")});
  auto b = client.DescribeAccountBalance();
  if (!b) return Fail(nerr::SysError(b.error()));
  return b;
}

Result<base::ABalance> BalanceOf(const base::Account& account, const cloud::tencent::Balance& b) {
  base::ABalance out;
  out.Currency = account.Location == "global" ? "USD" : "CNY";
  if (b.RealBalance.empty()) return Fail(nerr::New("the balance answer holds no RealBalance"));
  auto d = nurv::common::Decimal::Parse(b.RealBalance);
  if (!d) return Fail(nerr::SysError(d.error()));
  auto q = d->Div(nurv::common::Decimal::FromInt(100), 8);
  if (!q) return Fail(nerr::SysError(q.error()));
  out.Amount = q->Round(2);
  return out;
}

}  // namespace nurv::provider::tencent
