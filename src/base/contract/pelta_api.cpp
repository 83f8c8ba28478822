#include "base/contract/pelta_api.h"

namespace nurv::base {

void ReportQuery::Describe(common::RecordBuilder<ReportQuery>& b) {
  NURV_FIELD(b, Topic, "topic");
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, GroupKey, "groupKey");
  NURV_FIELD(b, Nrn, "nrn");
  NURV_FIELD(b, ParseNRN, "parseNRN");
  NURV_FIELD(b, DomainId, "domainId");
  NURV_FIELD(b, RulesetId, "rulesetId");
  NURV_FIELD(b, UnitId, "unitId");
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, Dims, "dims");
  NURV_FIELD(b, Tag, "tag");
  NURV_FIELD(b, ToCurrency, "toCurrency");
}

void PeltaReportData::Describe(common::RecordBuilder<PeltaReportData>& b) {
  NURV_FIELD(b, Report, "report");
}

void PeltaReportReq::Describe(common::RecordBuilder<PeltaReportReq>& b) {
  NURV_EMBED(b, Query);
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
}

}  // namespace nurv::base
