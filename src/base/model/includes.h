// Includes: the bill filter of every bill query, a list of dimension filters
// and at most one tag filter, with its canonical text (a stored key of
// payment overrides and anomaly parameters), its normal form and the
// narrowing by an access grant.
//
// An empty filter selects everything; a dimension without values filters
// nothing. Filters belong to one request or job and are edited in place; Copy
// exists so a filter held by a shared record can be edited per request.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/model/dimension.h"
#include "common/record.h"
#include "error/error.h"

namespace nurv::base {
struct ReqMeta;
}

namespace nurv::base {

// One tag of a resource.
struct Tag {
  std::string Key;
  std::string Value;
  std::string Category;
  static void Describe(common::RecordBuilder<Tag>& b);
};

// A tag filter. The value "unassigned" stands for resources without the tag.
// An absent value list (null) and an empty one are kept apart: they give
// different canonical texts.
struct Tags {
  std::string Key;
  std::optional<std::vector<std::string>> Values;
  static void Describe(common::RecordBuilder<Tags>& b);

  bool ContainsValue(std::string_view value) const;
  // One of the values is exactly "unassigned" (case matters).
  bool HasUnassigned() const;
  // One tag {key, value} per value.
  std::vector<Tag> ToTagList() const;
  Tags Copy() const { return *this; }
};

// Several tag filters. Held by value, so a copy owns its filters and their
// value lists (an absent list stays absent).
using TagsList = std::vector<Tags>;

inline constexpr std::string_view kTagGroupByPrefix = "tag::";
inline constexpr std::string_view kVTagGroupByPrefix = "vtag::";
inline constexpr std::string_view kGroupByTotal = "total";

// The label of the row that stands for every group of a group-by.
std::string AllGroupsLabel(std::string_view group_by);

// The key of the request context's payload under which the access checks
// leave the JSON text of an access grant's filter.
inline constexpr std::string_view kRbacIncludesKey = "includes";

struct Includes {
  std::vector<Dimension> Dimensions;
  std::optional<Tags> Tag;
  static void Describe(common::RecordBuilder<Includes>& b);

  // A deep copy.
  Includes Copy() const { return *this; }
  // The canonical text: "key:[values]" per dimension with values, then
  // "tag::key:[values]", joined by ","; not normalised first.
  std::string String() const;
  // Same-key dimensions merged (values of later ones appended to the first),
  // dimensions sorted by key, every value list and the tag values deduplicated
  // and sorted.
  void Normalise();
  // Narrows the filter to one more group of `group_by`.
  void AddGroup(std::string_view group_by, std::string_view group_key);
  // After normalising a copy: no dimension has a value and there is no tag
  // filter with a key.
  bool IsEmpty() const;
  bool GroupByInDim(std::string_view group_by) const;
  bool GroupByInTag(std::string_view group_by) const;
  // For a "tag::k" group-by on a tag filter of key k: removes the group key
  // from the tag values.
  void RemoveTag(std::string_view group_by, std::string_view group_key);
  // Narrows the filter by the access grant whose filter the payload carries
  // under "includes" (see MergeGrant), then normalises it; without such an
  // entry it only normalises. A grant filter that does not read is refused
  // (code 1006): it must not pass as no restriction.
  Status WithRbacMeta(const ReqMeta& meta);
  // Narrows the filter by a grant's filter: a grant dimension whose key the
  // request also filters keeps only the values both allow; one the request
  // does not filter is added; the grant's tag filter replaces the request's
  // (none when the grant has none). A grant never widens the request: when
  // the request's values and the grant's have nothing in common the result
  // would match nothing, which is refused (code 1000) rather than turned into
  // a dimension without values, which would match everything.
  Status MergeGrant(const Includes& grant);
};

}  // namespace nurv::base
