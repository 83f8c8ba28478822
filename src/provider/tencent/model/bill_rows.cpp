#include "provider/tencent/model/bill_rows.h"

#include "base/alloc/nrn.h"
#include "provider/common/bill_list.h"
#include "provider/common/bill_row.h"
#include "provider/common/row_key.h"

namespace nurv::provider::tencent::model {

namespace pc = nurv::provider::common;

namespace {

pc::RowKey::Members DimMembers(const TencentDim& d) {
  return {{"ownerId", d.OwnerId},         {"ownerName", d.OwnerName},     {"operatorId", d.OperatorId},
          {"operatorName", d.OperatorName}, {"regionCode", d.RegionCode},   {"regionName", d.RegionName},
          {"serviceCode", d.ServiceCode},   {"serviceName", d.ServiceName}, {"projectName", d.ProjectName},
          {"chargeType", d.ChargeType}};
}

}  // namespace

void TencentTagBill::Describe(nurv::common::RecordBuilder<TencentTagBill>& b) {
  NURV_FIELD(b, TagKey, "tagKey");
  NURV_FIELD(b, TagVal, "tagVal");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, Currency, "currency");
  NURV_EMBED(b, Dim);
  NURV_FIELD(b, ChargeItems, "chargeItems");
  NURV_FIELD(b, ResourceCount, "resourceCount");
}

void TencentGroupBill::Describe(nurv::common::RecordBuilder<TencentGroupBill>& b) {
  pc::DeclareBillRow(b, TableName());
  NURV_FIELD(b, NGN, "ngn").Index();
  NURV_EMBED(b, Dim);
  NURV_EMBED(b, Bill);
  NURV_FIELD(b, ChargeItems, "chargeItems");
  NURV_FIELD(b, TagBills, "tagBills");
  NURV_FIELD(b, TagList, "tagList");
  NURV_FIELD(b, ResourceCountByRid, "ResourceCountByRid");
  NURV_FIELD(b, ResourceCountByTagAndRid, "ResourceCountByTagAndRid");
  NURV_FIELD(b, ResourceCount, "resourceCount");
}

void TencentGroupBill::BeforeCreate() {
  // The group key names its members after the fields: ownerId -> OwnerId.
  pc::RowKey k;
  k.AddBillBase(Base);
  for (const auto& [name, value] : DimMembers(Dim)) {
    std::string field(name);
    field[0] = static_cast<char>(field[0] - 'a' + 'A');
    k.Add(field, value);
  }
  Base.Id = k.Id("gbill-");
  pc::StampWrite(Model);
}

void TencentTagBillResource::Describe(nurv::common::RecordBuilder<TencentTagBillResource>& b) {
  NURV_FIELD(b, TagKey, "tagKey");
  NURV_FIELD(b, TagVal, "tagVal");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, ResourceTypeCode, "resourceTypeCode");
  NURV_FIELD(b, ResourceTypeName, "resourceTypeName");
  NURV_EMBED(b, Dim);
  NURV_FIELD(b, ChargeItems, "chargeItems");
  NURV_EMBED(b, Bill);
  NURV_FIELD(b, ResourceId, "resourceId");
  NURV_FIELD(b, NRN, "nrn");
  NURV_FIELD(b, Alias, "alias");
}

void TencentResourceBill::Describe(nurv::common::RecordBuilder<TencentResourceBill>& b) {
  pc::DeclareBillRow(b, TableName());
  NURV_FIELD(b, ResourceId, "resourceId").Index();
  NURV_FIELD(b, NRN, "nrn").Index();
  NURV_FIELD(b, Alias, "alias").Index();
  NURV_EMBED(b, Dim);
  NURV_FIELD(b, Location, "location").Index();
  NURV_FIELD(b, ZoneName, "zoneName").Index();
  NURV_FIELD(b, ResourceTypeCode, "resourceTypeCode").Index();
  NURV_FIELD(b, ResourceTypeName, "resourceTypeName").Index();
  NURV_FIELD(b, ChargeItems, "chargeItems");
  NURV_FIELD(b, TagBills, "tagBills");
  NURV_EMBED(b, Bill);
}

void TencentResourceBill::BeforeCreate() {
  pc::RowKey k;
  k.AddBillBase(Base)
      .Add("NRN", NRN)
      .Add("ResourceTypeCode", ResourceTypeCode)
      .Add("ResourceTypeName", ResourceTypeName)
      .AddObject("Dim", DimMembers(Dim));
  Base.Id = k.Id("rbill-");
  pc::StampWrite(Model);
}

void TencentResourceBill::AfterFind() {
  for (auto& t : TagBills) {
    t.Granularity = Base.Granularity;
    t.Timestamp = Base.Timestamp;
    t.Currency = Base.Currency;
    t.ResourceTypeCode = ResourceTypeCode;
    t.ResourceTypeName = ResourceTypeName;
    const std::string charge_type = t.Dim.ChargeType;
    t.Dim = Dim;
    t.Dim.ChargeType = charge_type;
  }
}

}  // namespace nurv::provider::tencent::model

namespace nurv::provider::tencent::model {

TencentTagBillResource& TencentResourceBill::GetTagBill(std::string_view key, std::string_view value) {
  for (auto& t : TagBills) {
    if (t.TagKey == key && t.TagVal == value) return t;
  }
  TencentTagBillResource t;
  t.TagKey = key;
  t.TagVal = value;
  t.Granularity = Base.Granularity;
  t.Timestamp = Base.Timestamp;
  t.Currency = Base.Currency;
  t.ResourceTypeCode = ResourceTypeCode;
  t.ResourceTypeName = ResourceTypeName;
  t.Dim = Dim;
  t.ResourceId = ResourceId;
  t.NRN = NRN;
  t.Alias = Alias;
  return TagBills.emplace_back(std::move(t));
}

void TencentResourceBill::Merge(const std::vector<const TencentResourceBill*>& others) {
  for (const auto* o : others) {
    Bill.Merge(o->Bill);
    MergeChargeItems(ChargeItems, o->ChargeItems);
    for (const auto& t : o->TagBills) GetTagBill(t.TagKey, t.TagVal).Merge({&t});
  }
}

void TencentTagBillResource::AddChargeItem(const std::vector<BillDetail>& lines) {
  AddChargeItems(ChargeItems, lines);
}

TencentBillChargeItem& TencentTagBillResource::GetChargeItem(std::string_view code, std::string_view name) {
  return model::GetChargeItem(ChargeItems, code, name);
}

void TencentTagBillResource::Merge(const std::vector<const TencentTagBillResource*>& in) {
  for (const auto* t : in) {
    Bill.Merge(t->Bill);
    MergeChargeItems(ChargeItems, t->ChargeItems);
  }
}

bool TencentResourceBill::HasTag(const std::optional<base::Tags>& filter) const {
  if (!filter || filter->Key.empty() || !filter->Values || filter->Values->empty()) return true;
  for (const auto& t : TagBills) {
    if (t.TagKey == filter->Key) return filter->ContainsValue(t.TagVal);
  }
  return filter->ContainsValue("unassigned");
}

TencentBillChargeItem& TencentResourceBill::GetChargeItem(std::string_view code, std::string_view name) {
  return model::GetChargeItem(ChargeItems, code, name);
}

const TencentBillChargeItem* TencentResourceBill::HasChargeItem(std::string_view name) const {
  for (const auto& c : ChargeItems) {
    if (c.Name == name) return &c;
  }
  return nullptr;
}

std::string TencentResourceBill::GetTagValue(std::string_view key) const {
  for (const auto& t : TagBills) {
    if (t.TagKey == key) return t.TagVal;
  }
  return {};
}

std::string TencentResourceBill::GenNRN() const {
  base::NRN n;
  n.UserId = Base.UserId;
  n.AccountType = Base.AccountType;
  n.AccountId = Base.AccountId;
  n.OwnerId = Dim.OwnerId;
  n.ServiceCode = Dim.ServiceCode;
  n.RegionCode = Dim.RegionCode;
  n.ResourceTypeCode = ResourceTypeCode;
  n.ResourceId = ResourceId;
  n.ChargeType = Dim.ChargeType;
  n.Extra = Dim.ProjectName;
  return n.String();
}

TencentResourceBill TencentResourceBill::CopyBase() const {
  TencentResourceBill r = pc::CopyBillBase(*this);
  r.ResourceId = ResourceId;
  r.NRN = NRN;
  r.Alias = Alias;
  r.Dim = Dim;
  r.Dim.ChargeType.clear();
  r.Location = Location;
  r.ZoneName = ZoneName;
  r.ResourceTypeCode = ResourceTypeCode;
  r.ResourceTypeName = ResourceTypeName;
  return r;
}

}  // namespace nurv::provider::tencent::model

namespace nurv::provider::tencent::model {

namespace {

std::pair<std::string, std::string> TagOf(const BillTagInfo& t) {
  return {t.TagKey.value_or(""), t.TagValue.value_or("")};
}

}  // namespace

TencentTagBill& TencentGroupBill::GetTagBill(std::string_view key, std::string_view value) {
  for (auto& t : TagBills) {
    if (t.TagKey == key && t.TagVal == value) return t;
  }
  TencentTagBill t;
  t.TagKey = key;
  t.TagVal = value;
  t.Granularity = Base.Granularity;
  t.Timestamp = Base.Timestamp;
  t.Currency = Base.Currency;
  t.Dim = Dim;
  return TagBills.emplace_back(std::move(t));
}

void TencentGroupBill::AddChargeItem(const std::vector<BillDetail>& lines) { AddChargeItems(ChargeItems, lines); }

void TencentGroupBill::AddTagBill(const std::vector<BillDetail>& lines) {
  for (const auto& line : lines) {
    for (const auto& tag : line.Tags) {
      const auto [k, v] = TagOf(tag);
      GetTagBill(k, v).AddChargeItem({line});
    }
  }
}

void TencentGroupBill::Add(const std::vector<BillDetail>& lines) {
  AddChargeItem(lines);
  AddTagBill(lines);
  ByTag_ByRid by_tag;
  for (const auto& line : lines) {
    for (const auto& tag : line.Tags) {
      const auto [k, v] = TagOf(tag);
      by_tag[k][v][getResourceId(line)] = 0;
    }
  }
  std::vector<base::Tags> list;
  for (const auto& [k, values] : by_tag) {
    std::vector<std::string> vs;
    for (const auto& [v, rids] : values) vs.push_back(v);
    list.push_back(base::Tags{k, std::move(vs)});
  }
  TagList = std::move(list);
  ResourceCountByTagAndRid = std::move(by_tag);
  Bill.AddAmountItem(lines);
  ByRid by_rid;
  for (const auto& line : lines) ++by_rid[getResourceId(line)];
  ResourceCount = static_cast<int64_t>(by_rid.size());
  ResourceCountByRid = std::move(by_rid);
}

void TencentResourceBill::AddChargeItem(const std::vector<BillDetail>& lines) {
  AddChargeItems(ChargeItems, lines, true);
}

void TencentResourceBill::AddTagBill(const std::vector<BillDetail>& lines) {
  for (const auto& line : lines) {
    for (const auto& tag : line.Tags) {
      const auto [k, v] = TagOf(tag);
      auto& entry = GetTagBill(k, v);
      entry.AddChargeItem({line});
      entry.Bill.AddAmountItem({line});
    }
  }
}

void TencentResourceBill::Add(const std::vector<BillDetail>& lines) {
  AddChargeItem(lines);
  AddTagBill(lines);
  Bill.AddAmountItem(lines);
}

}  // namespace nurv::provider::tencent::model

namespace nurv::provider::tencent::model {

void TencentTagBill::AddChargeItem(const std::vector<BillDetail>& lines) { AddChargeItems(ChargeItems, lines); }

TencentBillChargeItem& TencentTagBill::GetChargeItem(std::string_view code, std::string_view name) {
  return model::GetChargeItem(ChargeItems, code, name);
}

void TencentTagBill::Merge(const std::vector<const TencentTagBill*>& in) {
  for (const auto* t : in) MergeChargeItems(ChargeItems, t->ChargeItems);
}

TencentGroupBill TencentGroupBill::CopyBase() const {
  TencentGroupBill g = pc::CopyBillBase(*this);
  g.NGN = NGN;
  g.Dim = Dim;
  g.ResourceCountByRid.emplace();
  g.ResourceCountByTagAndRid.emplace();
  return g;
}

TencentBillChargeItem& TencentGroupBill::GetChargeItem(std::string_view code, std::string_view name) {
  return model::GetChargeItem(ChargeItems, code, name);
}

std::vector<std::string> TencentGroupBill::TagKeys() const {
  std::vector<std::string> out;
  if (TagList) {
    for (const auto& t : *TagList) out.push_back(t.Key);
  }
  return out;
}

std::vector<std::string> TencentGroupBill::TagValues(std::string_view key) const {
  if (TagList) {
    for (const auto& t : *TagList) {
      if (t.Key == key) return t.Values.value_or(std::vector<std::string>{});
    }
  }
  return {};
}

std::vector<const TencentTagBill*> TencentGroupBill::ListTagBills(std::string_view key,
                                                                  std::optional<std::string_view> value) const {
  std::vector<const TencentTagBill*> out;
  for (const auto& t : TagBills) {
    if (t.TagKey == key && (!value || t.TagVal == *value)) out.push_back(&t);
  }
  return out;
}

void TencentGroupBill::MergeTags(const std::vector<base::Tags>& tags) {
  TagList = pc::MergeTagLists({TagList.value_or(std::vector<base::Tags>{}), tags});
}

void TencentGroupBill::MergeResourceCount(const TencentGroupBill& other) {
  auto& by_rid = ResourceCountByRid ? *ResourceCountByRid : ResourceCountByRid.emplace();
  auto& by_tag = ResourceCountByTagAndRid ? *ResourceCountByTagAndRid : ResourceCountByTagAndRid.emplace();
  if (other.ResourceCountByRid) {
    for (const auto& [rid, n] : *other.ResourceCountByRid) by_rid.try_emplace(rid, 0);
  }
  if (other.ResourceCountByTagAndRid) {
    for (const auto& [k, values] : *other.ResourceCountByTagAndRid) {
      for (const auto& [v, rids] : values) {
        for (const auto& [rid, n] : rids) by_tag[k][v].try_emplace(rid, 0);
      }
    }
  }
}

void TencentGroupBill::Merge(const std::vector<const TencentGroupBill*>& others) {
  for (const auto* o : others) {
    Bill.Merge(o->Bill);
    MergeChargeItems(ChargeItems, o->ChargeItems);
    for (const auto& t : o->TagBills) GetTagBill(t.TagKey, t.TagVal).Merge({&t});
    MergeTags(o->TagList.value_or(std::vector<base::Tags>{}));
    MergeResourceCount(*o);
  }
  ResourceCount = ResourceCountByRid ? static_cast<int64_t>(ResourceCountByRid->size()) : 0;
  if (!ResourceCountByTagAndRid) return;
  for (auto& t : TagBills) {
    const auto k = ResourceCountByTagAndRid->find(t.TagKey);
    if (k == ResourceCountByTagAndRid->end()) continue;
    const auto v = k->second.find(t.TagVal);
    if (v != k->second.end()) t.ResourceCount = static_cast<int64_t>(v->second.size());
  }
}

}  // namespace nurv::provider::tencent::model
