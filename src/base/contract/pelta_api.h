// The bodies of the assistant's report route: a Markdown cost report on
// one topic.
#pragma once

#include <string>
#include <vector>

#include "base/contract/api_envelope.h"
#include "base/model/dimension.h"
#include "base/model/includes.h"
#include "common/record.h"
#include "common/time_period.h"

namespace nurv::base {

// What a report is about: the query of the assistant report and of a webhook notification.
struct ReportQuery {
  std::string Topic;
  std::string AccountId;
  std::string GroupBy;
  std::string GroupKey;
  std::string Nrn;
  bool ParseNRN = false;
  std::string DomainId;
  std::string RulesetId;
  std::string UnitId;
  common::TimePeriod TimePeriod;
  std::string Granularity;
  std::vector<base::Dimension> Dims;
  std::optional<base::Tags> Tag;
  std::string ToCurrency;
  static void Describe(common::RecordBuilder<ReportQuery>& b);
};


// The report request: the query, then the access grant it is asked under.
struct PeltaReportReq {
  ReportQuery Query;
  std::string RbacAccessId;
  static void Describe(common::RecordBuilder<PeltaReportReq>& b);
};

struct PeltaReportData {
  std::string Report;
  static void Describe(common::RecordBuilder<PeltaReportData>& b);
};


using PeltaReportResp = Envelope<PeltaReportData>;

}  // namespace nurv::base
