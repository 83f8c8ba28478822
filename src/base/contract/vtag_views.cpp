#include "base/contract/vtag_views.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/core/req_meta.h"
#include "common/round.h"

namespace nurv::base {

namespace {

template <class T, class Key>
std::map<std::string, T> ByKey(const std::vector<T>& list, Key key) {
  std::map<std::string, T> out;
  for (const auto& x : list) out[key(x)] = x;
  return out;
}

bool Matches(const VTagResource& r, const std::string& text) {
  if (common::AsciiLower(r.ResourceId).find(text) != std::string::npos) return true;
  if (common::AsciiLower(r.Alias).find(text) != std::string::npos) return true;
  return std::any_of(r.DimList.begin(), r.DimList.end(), [&](const ABillGroupRowDim& d) {
    return common::AsciiLower(d.GroupKey.Key).find(text) != std::string::npos ||
           common::AsciiLower(d.GroupKey.Desc).find(text) != std::string::npos;
  });
}

std::string SortKey(const VTagResource& r, const ListVTagResourceRawReq& req) {
  if (req.SortBy.empty() || req.SortBy == "lastMonth") return r.LastMonth;
  if (req.SortBy == "value") {
    for (const auto& t : r.VTagList) {
      if (t.KeyId == req.KeyId) return t.Value;
    }
    return "";
  }
  const auto* d = GetDim(r.DimList, req.SortBy);
  return d ? d->GroupKey.Key : "";
}

std::string FirstKeyOf(const VTagResource& r, std::string_view group_by) {
  const auto* d = GetDim(r.DimList, group_by);
  return d ? d->GroupKey.Key : "";
}

}  // namespace

bool HasValue(const VTags& tags, std::string_view value_id) {
  return std::any_of(tags.Values.begin(), tags.Values.end(), [&](const VTagValue& v) { return v.Id == value_id; });
}

std::map<std::string, VTagValue> ValueAsMap(const VTags& tags) {
  return ByKey(tags.Values, [](const VTagValue& v) { return v.Id; });
}

std::map<std::string, std::map<std::string, VTag>> AsMap(const VTagsList& list) {
  std::map<std::string, std::map<std::string, VTag>> out;
  for (const auto& k : list) {
    std::map<std::string, VTag> values;
    for (const auto& v : k.Values) values[v.Id] = VTag{k.Key, k.KeyId, v.Value, v.Id};
    out[k.KeyId] = std::move(values);
  }
  return out;
}

const VTag* GetVTag(const std::vector<VTag>& list, std::string_view key_id, std::string_view value_id) {
  for (const auto& t : list) {
    if (t.KeyId == key_id && t.ValueId == value_id) return &t;
  }
  return nullptr;
}

std::map<std::string, VTagMappingGroup> AsMap(const std::vector<VTagMappingGroup>& list) {
  return ByKey(list, [](const VTagMappingGroup& g) { return g.Id; });
}

std::map<std::string, VTagResourceMark> AsMap(const std::vector<VTagResourceMark>& list) {
  return ByKey(list, [](const VTagResourceMark& m) { return m.NRN; });
}

std::map<std::string, VTagDimMark> AsMap(const std::vector<VTagDimMark>& list) {
  return ByKey(list, [](const VTagDimMark& m) { return m.DimListId; });
}

namespace {
std::optional<VTagMappingGroupExt> GroupView(const VTagMappingGroup& g, const Account& account,
                                             const std::map<std::string, std::map<std::string, VTag>>& keys) {
  auto key = keys.find(g.KeyId);
  if (key == keys.end()) return std::nullopt;
  auto tag = key->second.find(g.ValId);
  if (tag == key->second.end()) return std::nullopt;
  VTagMappingGroupExt out;
  out.UpdatedAt = std::chrono::floor<std::chrono::seconds>(g.Base.UpdatedAt);  // shown to the second
  out.UserId = g.UserId;
  out.AccountId = g.AccountId;
  out.AccountName = account.Name;
  out.AccountType = g.AccountType;
  out.Key = tag->second.Key;
  out.Value = tag->second.Value;
  out.KeyId = g.KeyId;
  out.ValId = g.ValId;
  out.GroupId = g.Id;
  out.GroupName = g.Name;
  out.Includes = g.Includes;
  out.Nrns = g.Nrns;
  out.OverrideExisting = g.OverrideExisting;
  out.Status = g.Status;
  out.Error = g.Error;
  out.Processed = g.Processed;
  out.TotalCount = g.TotalCount;
  return out;
}
}  // namespace

std::optional<VTagMappingGroupExt> ToExt(const VTagMappingGroup& group, const Account& account,
                                         const VTagsList& keys) {
  return GroupView(group, account, AsMap(keys));
}

std::vector<VTagMappingGroupExt> ToExt(const std::vector<VTagMappingGroup>& groups, const Account& account,
                                       const VTagsList& keys) {
  auto map = AsMap(keys);
  std::vector<VTagMappingGroupExt> out;
  for (const auto& g : groups) {
    if (auto v = GroupView(g, account, map)) out.push_back(std::move(*v));
  }
  return out;
}

void VTagCoverageRow::Describe(common::RecordBuilder<VTagCoverageRow>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, Amount, "amount");
}

VTagCoverage SumVTagCoverage(const std::vector<VTagCoverageRow>& rows, const std::unordered_set<std::string>& assigned,
                             bool by_month) {
  VTagCoverage out;
  std::map<std::string, VTagCoverageMonth> months;
  for (const auto& r : rows) {
    bool tagged = assigned.contains(r.Id);
    out.Total += r.Amount;
    if (tagged) out.Assigned += r.Amount;
    if (!by_month) continue;
    auto& m = months[r.Month];
    m.Month = r.Month;
    m.Total += r.Amount;
    if (tagged) m.Assigned += r.Amount;
  }
  for (auto& [month, m] : months) out.Months.push_back(std::move(m));
  return out;
}

Result<VTagCoverage> GetVTagCoverageResource(const ReqMeta& meta, const Account& account,
                                             const GetVTagCoverageReq& req, Session& main, Session& bills,
                                             const common::RecordDesc& bill_table, SqlLiteral payment) {
  std::string user_id = meta.Claim ? meta.Claim->UserId : std::string();
  auto marks = main.Find<VTagResourceMark>(
      Query().Select({"nrn"}).Where("user_id = ? AND account_id = ? AND jsonb_exists(tags, ?)", user_id,
                                    account.Id, req.KeyId));
  if (!marks) return Fail(marks.error());
  std::unordered_set<std::string> assigned;
  for (const auto& m : *marks) assigned.insert(m.NRN);

  Sql q(req.ByMonth ? SqlLiteral("SELECT nrn AS id, timestamp AS month") : SqlLiteral("SELECT nrn AS id"));
  q.Add(", sum(").Add(payment).Add(")::double precision AS amount FROM ").Ident(Column::TableOf(bill_table));
  q.Add(Sql(" WHERE user_id = ? AND account_id = ? AND granularity = ?", user_id, account.Id,
            std::string("monthly")));
  if (!req.Start.empty()) q.Add(Sql(" AND timestamp >= ?", req.Start));
  if (!req.End.empty()) q.Add(Sql(" AND timestamp <= ?", req.End));
  q.Add(req.ByMonth ? SqlLiteral(" GROUP BY nrn, timestamp") : SqlLiteral(" GROUP BY nrn"));
  auto rows = bills.Exec(q);
  if (!rows) return Fail(rows.error());
  auto decoded = Session::Decode<VTagCoverageRow>(*rows);
  if (!decoded) return Fail(decoded.error());
  return SumVTagCoverage(*decoded, assigned, req.ByMonth);
}

std::pair<VTagResourceList, int64_t> SearchSortPage(const VTagResourceList& list, const ListVTagResourceRawReq& req) {
  std::string text = common::AsciiLower(common::TrimSpace(req.Search));
  VTagResourceList found;
  for (const auto& r : list) {
    if (text.empty() || Matches(r, text)) found.push_back(r);
  }
  bool desc = req.SortDesc || req.SortBy.empty();
  bool by_amount = req.SortBy == "amount";
  std::vector<std::pair<std::string, size_t>> keys;
  for (size_t i = 0; i < found.size(); ++i) keys.emplace_back(SortKey(found[i], req), i);
  auto small = [](double v) { return std::fabs(v) < 0.005; };
  std::stable_sort(keys.begin(), keys.end(), [&](const auto& ka, const auto& kb) {
    const auto& a = found[ka.second];
    const auto& b = found[kb.second];
    if (by_amount && a.Amount != b.Amount) {
      // Amounts that round to nothing go last in both directions.
      if (small(a.Amount) != small(b.Amount)) return !small(a.Amount);
      return desc ? a.Amount > b.Amount : a.Amount < b.Amount;
    }
    if (ka.first != kb.first) return desc ? ka.first > kb.first : ka.first < kb.first;
    if (a.LastMonth != b.LastMonth) return a.LastMonth > b.LastMonth;
    return a.Nrn < b.Nrn;
  });
  VTagResourceList sorted;
  for (const auto& k : keys) sorted.push_back(std::move(found[k.second]));
  auto total = static_cast<int64_t>(sorted.size());
  if (!req.Scope.Paginator || req.Scope.Paginator->PageSize <= 0) return {std::move(sorted), total};
  int64_t size = req.Scope.Paginator->PageSize;
  int64_t start = std::max<int64_t>(0, size * (req.Scope.Paginator->Page - 1));
  if (start >= total) return {{}, total};
  int64_t end = std::min(total, start + size);
  return {VTagResourceList(sorted.begin() + start, sorted.begin() + end), total};
}

std::vector<std::string> SameDims(const VTagResourceList& list) {
  std::vector<std::string> out;
  if (list.size() < 2) return out;
  for (const auto& d : list.front().DimList) {
    bool same = std::all_of(list.begin() + 1, list.end(),
                            [&](const VTagResource& r) { return FirstKeyOf(r, d.GroupBy) == d.GroupKey.Key; });
    if (same) out.push_back(d.GroupBy);
  }
  return out;
}

}  // namespace nurv::base
