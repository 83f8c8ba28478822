#include "base/model/includes.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "base/core/req_meta.h"
#include "error/nerr.h"

namespace nurv::base {

void Tag::Describe(common::RecordBuilder<Tag>& b) {
  NURV_FIELD(b, Key, "key");
  NURV_FIELD(b, Value, "value");
  NURV_FIELD(b, Category, "category");
}

void Tags::Describe(common::RecordBuilder<Tags>& b) {
  NURV_FIELD(b, Key, "key");
  NURV_FIELD(b, Values, "values");
}

bool Tags::ContainsValue(std::string_view value) const {
  return Values && std::find(Values->begin(), Values->end(), value) != Values->end();
}

bool Tags::HasUnassigned() const { return ContainsValue("unassigned"); }

std::vector<Tag> Tags::ToTagList() const {
  std::vector<Tag> out;
  if (!Values) return out;
  out.reserve(Values->size());
  for (const auto& v : *Values) out.push_back(base::Tag{Key, v, ""});
  return out;
}

std::string AllGroupsLabel(std::string_view group_by) { return fmt::format("All Groups({})", group_by); }

void Includes::Describe(common::RecordBuilder<Includes>& b) {
  NURV_FIELD(b, Dimensions, "dimensions");
  NURV_FIELD(b, Tag, "tag");
}

namespace {

void SortUnique(std::vector<std::string>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

void AddValue(std::vector<std::string>& v, std::string_view value) {
  v.emplace_back(value);
  SortUnique(v);
}

}  // namespace

std::string Includes::String() const {
  std::string out;
  for (const auto& d : Dimensions) {
    if (d.Values.empty()) continue;
    if (!out.empty()) out += ',';
    out += d.Key;
    out += ':';
    out += common::ToJson(d.Values);
  }
  if (Tag && !Tag->Key.empty()) {
    if (!out.empty()) out += ',';
    out += kTagGroupByPrefix;
    out += Tag->Key;
    out += ':';
    if (Tag->Values) out += common::ToJson(*Tag->Values);
  }
  return out;
}

void Includes::Normalise() {
  std::vector<Dimension> merged;
  merged.reserve(Dimensions.size());
  for (auto& d : Dimensions) {
    auto it = std::find_if(merged.begin(), merged.end(), [&](const Dimension& m) { return m.Key == d.Key; });
    if (it == merged.end()) {
      merged.push_back(std::move(d));
    } else {
      it->Values.insert(it->Values.end(), d.Values.begin(), d.Values.end());
    }
  }
  std::sort(merged.begin(), merged.end(), [](const Dimension& a, const Dimension& b) { return a.Key < b.Key; });
  for (auto& d : merged) SortUnique(d.Values);
  Dimensions = std::move(merged);
  if (Tag && Tag->Values) SortUnique(*Tag->Values);
}

void Includes::AddGroup(std::string_view group_by, std::string_view group_key) {
  if (group_key.empty() || group_key == AllGroupsLabel(group_by)) return;
  bool found = false;
  for (auto& d : Dimensions) {
    if (d.Key == group_by) {
      AddValue(d.Values, group_key);
      found = true;
    }
  }
  if (!found && group_by != kGroupByTotal) {
    Dimension d;
    d.Key = group_by;
    d.Values = {std::string(group_key)};
    Dimensions.push_back(std::move(d));
  }
  if (group_by.starts_with(kTagGroupByPrefix) && Tag &&
      Tag->Key == group_by.substr(kTagGroupByPrefix.size())) {
    if (!Tag->Values) Tag->Values.emplace();
    AddValue(*Tag->Values, group_key);
  }
}

bool Includes::IsEmpty() const {
  Includes c = Copy();
  c.Normalise();
  for (const auto& d : c.Dimensions) {
    if (!d.Values.empty()) return false;
  }
  return !(c.Tag && !c.Tag->Key.empty());
}

bool Includes::GroupByInDim(std::string_view group_by) const {
  if (group_by.starts_with(kTagGroupByPrefix)) return false;
  return std::any_of(Dimensions.begin(), Dimensions.end(), [&](const Dimension& d) { return d.Key == group_by; });
}

bool Includes::GroupByInTag(std::string_view group_by) const {
  return group_by.starts_with(kTagGroupByPrefix) && Tag && Tag->Key == group_by.substr(kTagGroupByPrefix.size());
}

void Includes::RemoveTag(std::string_view group_by, std::string_view group_key) {
  if (!GroupByInTag(group_by) || !Tag->Values) return;
  auto& v = *Tag->Values;
  v.erase(std::remove(v.begin(), v.end(), group_key), v.end());
}

Status Includes::MergeGrant(const Includes& grant_in) {
  Includes grant = grant_in.Copy();
  grant.Normalise();
  // Work on a copy so a refused merge leaves the filter as it was.
  std::vector<Dimension> dims = Dimensions;
  for (const auto& g : grant.Dimensions) {
    // A grant dimension without values restricts nothing.
    if (g.Values.empty()) continue;
    std::set<std::string> requested;
    bool filtered = false;
    for (const auto& d : dims) {
      if (d.Key != g.Key) continue;
      requested.insert(d.Values.begin(), d.Values.end());
      filtered = filtered || !d.Values.empty();
    }
    std::erase_if(dims, [&](const Dimension& d) { return d.Key == g.Key; });
    Dimension narrowed;
    narrowed.Key = g.Key;
    if (!filtered) {
      narrowed.Values = g.Values;
    } else {
      for (const auto& v : g.Values) {
        if (requested.contains(v)) narrowed.Values.push_back(v);
      }
      if (narrowed.Values.empty()) {
        return Fail(nerr::BadRequest(
            Error::Plain(fmt::format("the filter on {:?} lies outside the access grant", g.Key))));
      }
    }
    dims.push_back(std::move(narrowed));
  }
  Dimensions = std::move(dims);
  Tag = grant.Tag;
  return Ok();
}

Status Includes::WithRbacMeta(const ReqMeta& meta) {
  if (auto it = meta.Payload.find(std::string(kRbacIncludesKey)); it != meta.Payload.end()) {
    auto grant = common::FromJson<Includes>(it->second);
    // A grant whose filter cannot be read must not pass as no restriction.
    if (!grant) {
      return Fail(nerr::SysError(Error::Plain("the access grant's filter does not read: " + grant.error().Text())));
    }
    if (auto st = MergeGrant(*grant); !st) return st;
  }
  Normalise();
  return Ok();
}

}  // namespace nurv::base
