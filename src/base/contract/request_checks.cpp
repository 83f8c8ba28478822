#include "base/contract/request_checks.h"

#include <map>
#include <set>

#include "error/nerr.h"

namespace nurv::base {

void ResourceMappingReqFilter::Describe(common::RecordBuilder<ResourceMappingReqFilter>& b) {
  NURV_FIELD(b, Dims, "dims");
  NURV_FIELD(b, Tag, "tag");
  NURV_FIELD(b, NrnList, "nrnList");
  NURV_FIELD(b, Search, "search");
  NURV_FIELD(b, Only, "only");
  NURV_FIELD(b, UnitId, "unitId");
  NURV_FIELD(b, Coverage, "coverage");
}

void SetResourceMappingReq::Describe(common::RecordBuilder<SetResourceMappingReq>& b) {
  NURV_FIELD(b, DomainId, "domainId");
  NURV_FIELD(b, RulesetId, "rulesetId");
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, ListMonth, "listMonth");
  NURV_FIELD(b, Filter, "filter");
}

bool SetResourceMappingReq::Valid() const {
  return !DomainId.empty() && !RulesetId.empty() && !AccountId.empty() && !Month.empty();
}

void TransferResourceMappingReq::Describe(common::RecordBuilder<TransferResourceMappingReq>& b) {
  NURV_FIELD(b, DomainId, "domainId");
  NURV_FIELD(b, RulesetId, "rulesetId");
  NURV_FIELD(b, RulesetNameOld, "rulesetNameOld");
  NURV_FIELD(b, RulesetNameNew, "rulesetNameNew");
}

bool TransferResourceMappingReq::Valid() const {
  return !DomainId.empty() && !RulesetId.empty() && !RulesetNameOld.empty() && !RulesetNameNew.empty();
}

void DeleteResourceMappingReq::Describe(common::RecordBuilder<DeleteResourceMappingReq>& b) {
  NURV_FIELD(b, DomainId, "domainId");
  NURV_FIELD(b, RulesetId, "rulesetId");
}

bool DeleteResourceMappingReq::Valid() const { return !DomainId.empty() && !RulesetId.empty(); }

template <class Req>
Status CheckValid(const Req& req) {
  if (!req.Valid()) return Fail(nerr::BadDomainId());
  return Ok();
}
template Status CheckValid(const SetResourceMappingReq&);
template Status CheckValid(const TransferResourceMappingReq&);
template Status CheckValid(const DeleteResourceMappingReq&);

void CreateUnitReq::Describe(common::RecordBuilder<CreateUnitReq>& b) {
  NURV_FIELD(b, ParentId, "parentId");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Desc, "desc");
}

void CreateUnitReq::TrimName() {
  std::string_view n = Name;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!n.empty() && space(n.front())) n.remove_prefix(1);
  while (!n.empty() && space(n.back())) n.remove_suffix(1);
  if (!n.empty() && n.front() == '/') n.remove_prefix(1);
  if (!n.empty() && n.back() == '/') n.remove_suffix(1);
  Name = std::string(n);
}

void ListExchangeChartPlane::Describe(common::RecordBuilder<ListExchangeChartPlane>& b) {
  NURV_FIELD(b, History, "history");
}

void ListExchangeDataPlane::Describe(common::RecordBuilder<ListExchangeDataPlane>& b) {
  NURV_FIELD(b, ExchangeSet, "exchangeSet");
}

void ListExchangeData::Describe(common::RecordBuilder<ListExchangeData>& b) {
  NURV_FIELD(b, ChartPlane, "chartPlane");
  NURV_FIELD(b, DataPlane, "dataPlane");
}

void ListExchangeResp::Describe(common::RecordBuilder<ListExchangeResp>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Data, "data");
  NURV_FIELD(b, Error, "error");
}

void ListExchangeResp::Finish() {
  auto& history = Data.ChartPlane.History;
  history.clear();
  const auto& set = Data.DataPlane.ExchangeSet;
  // currency -> date -> rate; a later entry replaces an earlier one.
  std::map<std::string, std::map<std::string, double>> rates;
  for (const auto& by_date : set.ByDate) {
    for (const auto& r : by_date.RateList) {
      if (r.CurrencyCode != set.BaseCode) rates[r.CurrencyCode][by_date.Date] = r.Rate;
    }
  }
  std::set<std::string> dates;
  for (const auto& [currency, points] : rates) {
    GroupMetrics g = NewGroupMetrics(currency);
    for (const auto& [date, rate] : points) {
      // A date that is no timestamp is left out of the chart.
      if (auto st = g.Metrics.AddData(date, rate, 2); !st) continue;
    }
    dates.insert(g.Metrics.Timestamps.begin(), g.Metrics.Timestamps.end());
    g.SortASC();
    history.push_back(std::move(g));
  }
  for (auto& g : history) {
    g.Metrics.ConsistValues(dates);
    g.SortASC();
  }
}

void NotifyViaWebhookReq::Describe(common::RecordBuilder<NotifyViaWebhookReq>& b) {
  NURV_FIELD(b, Language, "language");
  NURV_FIELD(b, WebhookId, "webhookId");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, Payload, "Payload");
}

namespace {
std::string Token(std::string_view key, const std::vector<std::string>& values) {
  std::string t(key);
  t += "=[";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) t += ' ';
    t += values[i];
  }
  t += ']';
  return t;
}
}  // namespace

std::string_view CutUtf8(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  size_t end = max_bytes;
  // Step back over continuation bytes to the lead byte of the character
  // that straddles the cut, and leave that character out.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string NotifyViaWebhookReq::FilterString() const {
  std::string out;
  for (const auto& d : Payload.Dims) {
    if (!out.empty()) out += ',';
    out += Token(d.Key, d.Values);
  }
  if (Payload.Tag) {
    if (!out.empty()) out += ',';
    out += Token(Payload.Tag->Key, Payload.Tag->Values.value_or(std::vector<std::string>{}));
  }
  if (out.empty()) return "-";
  return std::string(CutUtf8(out, 256));
}

bool HasValue(const VTagList& list, std::string_view key_id, std::string_view value_id) {
  for (const auto& v : list) {
    if (v.KeyId == key_id && v.ValueId == value_id) return true;
  }
  return false;
}

}  // namespace nurv::base
