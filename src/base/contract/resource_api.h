// The bodies of the per-account resource routes (live servers, metric
// names, series and last figures) and the arguments of the provider
// operations behind them, the answer of the bill tag-key route, and the
// resource-bill query requests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/contract/api_envelope.h"
#include "base/contract/provider_results.h"
#include "base/contract/rbill.h"
#include "base/contract/usage_util.h"
#include "base/model/dimension.h"
#include "base/model/includes.h"
#include "base/resource/metrics.h"
#include "common/record.h"
#include "common/time_period.h"

namespace nurv::base {

struct GetResourceMetricsReqV2 {
  std::string Nrn;
  std::string Id;
  common::TimePeriod TimePeriod;
  static void Describe(common::RecordBuilder<GetResourceMetricsReqV2>& b);
};

struct GetResourceMetricsLastReqV2 {
  std::string Nrn;
  std::string MetricsId;
  static void Describe(common::RecordBuilder<GetResourceMetricsLastReqV2>& b);
};

struct ListResourcesReq {
  std::vector<base::Dimension> Filters;
  int64_t PageCount = 0;
  std::string NextToken;
  static void Describe(common::RecordBuilder<ListResourcesReq>& b);
};

struct GetResourceConfigReq {
  std::string Nrn;
  static void Describe(common::RecordBuilder<GetResourceConfigReq>& b);
};

struct ListResourceMetricsReq {
  std::string Nrn;
  static void Describe(common::RecordBuilder<ListResourceMetricsReq>& b);
};

struct AccountServerV2 {
  std::string Nrn;
  std::string ResourceId;
  std::string Alias;
  std::string ResourceTypeCode;
  std::string ResourceTypeName;
  std::string ServiceCode;
  std::string ServiceName;
  std::string RegionCode;
  std::string RegionName;
  std::string ChargeType;
  std::string Location;
  std::string Status;
  bool Active = false;
  std::string InstanceTypeCode;
  std::string InstanceTypeFamily;
  std::string Os;
  std::string StartTime;
  std::string ExpiredTime;
  std::string CreationTime;
  std::vector<base::Tag> Tags;
  double MemGB = 0;
  int64_t CpuCores = 0;
  std::vector<base::Attribute> Attr;
  static void Describe(common::RecordBuilder<AccountServerV2>& b);
};

struct GetRBillHistoryReq {
  std::string Nrn;
  std::string Granularity;
  bool ParseNRN = false;
  std::string ToCurrency;
  static void Describe(common::RecordBuilder<GetRBillHistoryReq>& b);
};

struct ListRBillsReq {
  std::string Nrn;
  std::string Granularity;
  bool ParseNRN = false;
  std::string ToCurrency;
  common::TimePeriod TimePeriod;
  static void Describe(common::RecordBuilder<ListRBillsReq>& b);
};

struct ListUBillRBillRangeSummaryReq {
  std::string RulesetId;
  std::string AccountId;
  std::string GroupKey;
  common::TimePeriod TimePeriod;
  std::string ToCurrency;
  bool IterateAll = false;
  int64_t Limit = 0;
  std::string DomainId;  // internal
  std::string UnitId;  // internal
  static void Describe(common::RecordBuilder<ListUBillRBillRangeSummaryReq>& b);
};

struct ListRBillsSimpleCondsReq {
  std::string ToCurrency;
  std::string Month;
  std::string ServiceCode;
  std::vector<std::string> ResourceIds;
  static void Describe(common::RecordBuilder<ListRBillsSimpleCondsReq>& b);
};


using AccountServerListV2 = std::vector<AccountServerV2>;

// Argument of GetResourceMetricsLastBatchV2: built by the inventory sync,
// never on the wire.
struct GetResourceMetricsLastBatchReqV2 {
  std::string ServiceCode;
  std::string MetricsId;
  std::vector<std::string> ResourceIds;
};

struct ListAccountServersRespV2Data {
  base::AccountServerListV2 Servers;
  base::AccountServerListStatV2 Stat;
  static void Describe(common::RecordBuilder<ListAccountServersRespV2Data>& b);
};

struct ListResourceMetricsMetaData {
  std::vector<base::MetricsMeta> List;
  static void Describe(common::RecordBuilder<ListResourceMetricsMetaData>& b);
};

struct GetResourceMetricsRespV2Data {
  base::MetricsSet Set;
  static void Describe(common::RecordBuilder<GetResourceMetricsRespV2Data>& b);
};

struct GetResourceMetricsLastRespV2Data {
  std::vector<base::UsageUtil> Metrics;
  static void Describe(common::RecordBuilder<GetResourceMetricsLastRespV2Data>& b);
};

struct ListABillTagKeysData {
  std::vector<std::string> Keys;
  static void Describe(common::RecordBuilder<ListABillTagKeysData>& b);
};

struct ListRBillSimpleData {
  std::vector<base::RBillSimple> List;
  int64_t Total = 0;
  int64_t Assigned = 0;
  std::map<std::string, int64_t> UnitCounts;
  static void Describe(common::RecordBuilder<ListRBillSimpleData>& b);
};

struct ListRBillRangeSummaryData {
  std::vector<base::RBillSummary> Summaries;
  int64_t Total = 0;
  bool SummaryOnly = false;
  bool TotalOmitted = false;
  static void Describe(common::RecordBuilder<ListRBillRangeSummaryData>& b);
};

struct ListUBillRBillRangeSummaryData {
  std::vector<base::RBillSummary> Summaries;
  int64_t Total = 0;
  static void Describe(common::RecordBuilder<ListUBillRBillRangeSummaryData>& b);
};

struct ListUBillRBillSummaryData {
  std::vector<base::RBillSummary> Summaries;
  int64_t Total = 0;
  base::GroupDimList DimList;
  static void Describe(common::RecordBuilder<ListUBillRBillSummaryData>& b);
};


using ListAccountServersRespV2 = Envelope<ListAccountServersRespV2Data>;
using ListResourceMetricsMetaResp = Envelope<ListResourceMetricsMetaData>;
using GetResourceMetricsRespV2 = Envelope<GetResourceMetricsRespV2Data>;
using GetResourceMetricsLastRespV2 = Envelope<GetResourceMetricsLastRespV2Data>;
using ListABillTagKeysResp = Envelope<ListABillTagKeysData>;
using ListRBillSimpleResp = Envelope<ListRBillSimpleData>;
using ListRBillRangeSummaryResp = Envelope<ListRBillRangeSummaryData>;
using ListUBillRBillRangeSummaryResp = Envelope<ListUBillRBillRangeSummaryData>;
using ListUBillRBillSummaryResp = Envelope<ListUBillRBillSummaryData>;

}  // namespace nurv::base
