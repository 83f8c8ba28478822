// The account routes that reach the provider adapters: the live server
// list, the metric catalogue, metric series and latest summaries (with
// synthetic values for demonstration accounts), and the accounts whose
// provider lists servers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/contract/api_envelope.h"
#include "base/contract/resource_api.h"
#include "common/zoned_time.h"
#include "error/error.h"

namespace nurv::api::util {
class Call;
}

namespace nurv::api::resource {

struct Handler;

struct ProvServerAccount {
  std::string AccountId, AccountName, AccountType, ServiceCode, ServiceName;
  static void Describe(common::RecordBuilder<ProvServerAccount>& b);
};
struct ProvServerAccountData {
  std::vector<ProvServerAccount> List;
  static void Describe(common::RecordBuilder<ProvServerAccountData>& b);
};
using ListProvServerAccountResp = base::Envelope<ProvServerAccountData>;

struct MockMetricName {
  std::string key, name, unit;
};
// By the lower-cased id: "mem", "disk", "iops", "networkout"/"netout", else CPU.
MockMetricName mockMetricName(std::string_view id);
Result<base::MetricsSet> mockMetricSeries(const base::GetResourceMetricsReqV2& req);
std::vector<base::UsageUtil> mockMetricLast(const base::GetResourceMetricsLastReqV2& req, const common::ZonedTime& at);

Status listAccountServersV2(const Handler& h, util::Call& c, base::ListAccountServersRespV2& resp);
Status listResourceMetricsMetaV2(const Handler& h, util::Call& c, base::ListResourceMetricsMetaResp& resp);
Status getResourceMetricsV2(const Handler& h, util::Call& c, const base::GetResourceMetricsReqV2& req,
                            base::GetResourceMetricsRespV2& resp);
Status getResourceMetricsLastV2(const Handler& h, util::Call& c, const base::GetResourceMetricsLastReqV2& req,
                                base::GetResourceMetricsLastRespV2& resp);
Status listProvServerAccounts(const Handler& h, util::Call& c, ListProvServerAccountResp& resp);

}  // namespace nurv::api::resource
