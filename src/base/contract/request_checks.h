// API records that carry one small check or step each: the presence checks
// of the resource-mapping requests (routes answer 4006 "Bad domain id" when
// they fail), the name clean-up of a new unit, the exchange-rate history
// chart, the filter text of a webhook notification and the membership test
// of a virtual-tag list.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/contract/api_envelope.h"
#include "base/contract/pelta_api.h"
#include "base/model/abill.h"
#include "base/model/dimension.h"
#include "base/model/exchange.h"
#include "base/model/includes.h"
#include "base/resource/metrics.h"
#include "common/record.h"
#include "common/time_period.h"
#include "error/error.h"

namespace nurv::base {

// The filter of a resource-mapping request (the stored entry is
// ResourceMappingFilter of base/alloc; one name for both broke linking).
struct ResourceMappingReqFilter {
  std::vector<Dimension> Dims;
  std::optional<base::Tags> Tag;
  std::vector<std::string> NrnList;
  std::string Search;
  std::string Only;
  std::string UnitId;  // the unit that receives the selected resources
  double Coverage = 0;
  static void Describe(common::RecordBuilder<ResourceMappingReqFilter>& b);
};

struct SetResourceMappingReq {
  std::string DomainId;
  std::string RulesetId;
  std::string AccountId;
  std::string RbacAccessId;
  std::string Month;      // the month whose mapping is set
  std::string ListMonth;  // the month whose resources are listed, when it differs
  ResourceMappingReqFilter Filter;
  static void Describe(common::RecordBuilder<SetResourceMappingReq>& b);
  bool Valid() const;
};

struct TransferResourceMappingReq {
  std::string DomainId;
  std::string RulesetId;
  std::string RulesetNameOld;
  std::string RulesetNameNew;
  static void Describe(common::RecordBuilder<TransferResourceMappingReq>& b);
  bool Valid() const;
};

struct DeleteResourceMappingReq {
  std::string DomainId;
  std::string RulesetId;
  static void Describe(common::RecordBuilder<DeleteResourceMappingReq>& b);
  bool Valid() const;
};

// Ok when the request is valid, else code 4006 "Bad domain id".
template <class Req>
Status CheckValid(const Req& req);

struct CreateUnitReq {
  std::string ParentId;
  std::string Name;
  std::string Desc;
  static void Describe(common::RecordBuilder<CreateUnitReq>& b);
  // Trims white space, then one leading and one trailing "/".
  void TrimName();
};

struct ListExchangeChartPlane {
  std::vector<GroupMetrics> History;
  static void Describe(common::RecordBuilder<ListExchangeChartPlane>& b);
};

struct ListExchangeDataPlane {
  base::ExchangeSet ExchangeSet;
  static void Describe(common::RecordBuilder<ListExchangeDataPlane>& b);
};

struct ListExchangeData {
  ListExchangeChartPlane ChartPlane;
  ListExchangeDataPlane DataPlane;
  static void Describe(common::RecordBuilder<ListExchangeData>& b);
};

struct ListExchangeResp : Envelope<ListExchangeData> {
  static void Describe(common::RecordBuilder<ListExchangeResp>& b);
  // One series per currency other than the base (rates at 2 places), every
  // series on the same dates, 0 where a currency had no rate.
  void Finish();
};

struct NotifyViaWebhookReq {
  std::string Language;
  std::string WebhookId;
  std::string RbacAccessId;
  ReportQuery Payload;  // written "Payload"
  static void Describe(common::RecordBuilder<NotifyViaWebhookReq>& b);
  // "key=[v1 v2]" per dimension, then the tag, joined by ","; "-" when
  // empty; at most 256 bytes, cut after the last whole character.
  std::string FilterString() const;
};

using VTagList = std::vector<VTag>;
// Some element has exactly that key id and value id.
bool HasValue(const VTagList& list, std::string_view key_id, std::string_view value_id);

// The longest prefix of at most max_bytes bytes that ends on a whole UTF-8
// character.
std::string_view CutUtf8(std::string_view text, size_t max_bytes);

}  // namespace nurv::base
