// How the Tencent adapter reads the billing, CAM and CVM APIs: which of their
// failures are final, when a month lies outside the 18 months the billing
// API answers for, the collector of a pull's failed months, the five list
// paginators, and the account balance.
//
// Thread safety: the functions are pure; a pager belongs to one task.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/tencent/api.h"
#include "common/zoned_time.h"
#include "error/nerr.h"
#include "provider/common/paging.h"
#include "provider/common/permissions.h"

namespace nurv::base {
struct ABalance;
struct Account;
struct AccountPermission;
struct AccountPermissionWrap;
}  // namespace nurv::base

namespace nurv::platform {
class Ctx;
}  // namespace nurv::platform

namespace nurv::provider::tencent {

using cloud::tencent::ApiError;
using cloud::tencent::Client;

// The API's own error anywhere in the chain.
std::optional<ApiError> TencentBillSDKError(const std::optional<Error>& err);
// Wrong keys, missing rights, bad parameters: trying again will not help.
bool PermanentTencentBillError(const Error& err);
// The failure says the month (YYYY-MM) lies outside the billing API's
// 18-month window, counted back from now's month.
bool ExpiredTencentBillMonth(const std::optional<Error>& err, std::string_view month,
                             const nurv::common::ZonedTime& now);
// The failed months of one bill pull.
provider::common::PullFailures NewTencentBillFailures();

// One list of the API, a page per NextPage; a failure leaves the position
// where it was so that the next call asks for the same page, and comes back
// wrapped as the ordinary coded error with the API's error as its cause.
template <class Page>
class Pager {
 public:
  bool HasMorePages() const { return paginator_.HasMorePages(); }
  Result<Page> NextPage();
  int64_t Total() const { return paginator_.Total(); }

 protected:
  Pager(const Client& client, provider::common::Paginator p) : client_(client), paginator_(std::move(p)) {}
  virtual ~Pager() = default;
  virtual Result<Page> Fetch(int64_t position, const std::string& cursor) = 0;
  virtual provider::common::PageInfo Info(const Page& page) const = 0;
  const Client& client_;

 private:
  provider::common::Paginator paginator_;
};

// Bill-detail lines of one month: Limit 300, offset 0, the cursor echoed.
class DescribeBillDetailPaginator final : public Pager<cloud::tencent::BillDetailPage> {
 public:
  DescribeBillDetailPaginator(const Client& c, std::string month);

 private:
  Result<cloud::tencent::BillDetailPage> Fetch(int64_t position, const std::string& cursor) override;
  provider::common::PageInfo Info(const cloud::tencent::BillDetailPage& p) const override;
  std::string month_;
};

// CAM roles, Rp 200 from page 1.
class DescribeRoleListPaginator final : public Pager<cloud::tencent::CamPage> {
 public:
  explicit DescribeRoleListPaginator(const Client& c);

 private:
  Result<cloud::tencent::CamPage> Fetch(int64_t position, const std::string& cursor) override;
  provider::common::PageInfo Info(const cloud::tencent::CamPage& p) const override;
};

// Policies attached to a user (directly and through groups), Rp 200 from page 1.
class ListAttachedUserAllPoliciesPaginator final : public Pager<cloud::tencent::AttachedPolicyPage> {
 public:
  ListAttachedUserAllPoliciesPaginator(const Client& c, uint64_t target_uin);

 private:
  Result<cloud::tencent::AttachedPolicyPage> Fetch(int64_t position, const std::string& cursor) override;
  provider::common::PageInfo Info(const cloud::tencent::AttachedPolicyPage& p) const override;
  uint64_t uin_;
};

// CAM collaborators, Limit 20 from offset 0.
class ListCollaboratorsPaginator final : public Pager<cloud::tencent::CamPage> {
 public:
  explicit ListCollaboratorsPaginator(const Client& c);

 private:
  Result<cloud::tencent::CamPage> Fetch(int64_t position, const std::string& cursor) override;
  provider::common::PageInfo Info(const cloud::tencent::CamPage& p) const override;
};

// CVM instances of one region, Limit 100 from offset 0; a page is the
// "Response" JSON text with InstanceSet and TotalCount.
class DescribeInstancesPaginator final : public Pager<std::string> {
 public:
  DescribeInstancesPaginator(const Client& c, std::string region);

 private:
  Result<std::string> Fetch(int64_t position, const std::string& cursor) override;
  provider::common::PageInfo Info(const std::string& p) const override;
  std::string region_;
};

template <class Page>
Result<Page> Pager<Page>::NextPage() {
  if (auto st = paginator_.CheckMore(); !st) return Fail(st.error());
  auto page = Fetch(paginator_.Position(), paginator_.Cursor());
  if (!page) return Fail(nerr::Wrap(page.error()));
  if (auto st = paginator_.Advance(Info(*page)); !st) return Fail(st.error());
  return page;
}

// Every bill-detail line of one month (JSON object texts): each page after
// a token, with up to 4 tries (final failures marked permanent at once,
// transient ones tried again after 1, 2 and 3 s).
Result<std::vector<std::string>> PullBillMonth(const platform::Ctx& ctx, const Client& client, std::string month,
                                               const std::function<void()>& take_token);

// The key owner's account number (UserId; 0 when not decimal), asked
// within 5 s.
Result<uint64_t> CallerUin(const Client& client);
// What the policies attached to uin allow. take_token runs before every CAM
// call; a page of the list that fails is the answer, a policy that cannot be
// read or parsed adds nothing. Each policy is asked within 5 s.
Result<provider::common::AllowedMap> LoadAllowedMap(const Client& client, uint64_t uin,
                                                    const std::function<void()>& take_token);

// The check of a key against the required permissions: the caller's
// attached policies read at one CAM call per second after a burst of 3, the
// answer in the user's language with the combined document "nurv-api".
Result<base::AccountPermissionWrap> CheckAccountPermissions(const Client& client,
                                                           const std::vector<base::AccountPermission>& required,
                                                           std::string_view language, nurv::common::Time now);

// The account's balances, one call, no retry; any failure is code 1006.
Result<cloud::tencent::Balance> GetBalanceAmount(const base::Account& account);
// RealBalance (hundredths) as the account's balance: CNY, USD for "global".
Result<base::ABalance> BalanceOf(const base::Account& account, const cloud::tencent::Balance& b);

}  // namespace nurv::provider::tencent
