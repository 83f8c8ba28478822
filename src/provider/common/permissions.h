// Checking a cloud key's rights against the permissions a provider needs:
// shell-style patterns, the map of what a key's policies allow, and the
// policy documents offered to grant what is missing.
//
// Pure values; an AllowedMap belongs to one check.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/error.h"

#include "common/record.h"

namespace nurv::base {
struct AccountPolicy;
struct AccountPermission;
struct AccountPermissionWrap;
}  // namespace nurv::base

namespace nurv::provider::common {

// Whole-text wildcard match: '*' any run of characters but '/', '?' one such
// character, "[...]" one of a set or range ("[^...]" or "[!...]" negated),
// '\' makes the next character literal. A malformed pattern matches nothing.
bool GlobMatch(std::string_view pattern, std::string_view text);

// A policy's "action" or "resource": a list gives its texts, a text itself;
// anything else (and non-text list elements) nothing.
std::vector<std::string> PolicyStringAsStringSlice(std::string_view json_value);

// Action pattern -> resource patterns that the key's policies allow, in the
// order they were read (duplicates kept).
class AllowedMap {
 public:
  // Every statement whose "effect" is exactly the text "allow" adds its
  // resources under each of its actions. A document that is not a policy
  // object is an error and adds nothing.
  Status AddPolicyDocument(std::string_view document);
  void Allow(std::string action, std::vector<std::string> resources);
  // Whether any action pattern matching code has a resource pattern that
  // matches resource (every matching pattern is tried, not only the first).
  bool Enabled(std::string_view code, std::string_view resource) const;

 private:
  std::vector<std::pair<std::string, std::vector<std::string>>> entries_;
};

// The policy that grants (code, resource) pairs: {"version": "2.0",
// "statement": [{"effect": "allow", "action": [code], "resource": resource}]}
// indented by four spaces, non-ASCII escaped, no final line break.
base::AccountPolicy PolicyFor(std::string name, const std::vector<std::pair<std::string, std::string>>& grants);

// The answer of a permission check: one copy of each required permission,
// in order, enabled as allowed says, in the user's language ("zh" Chinese,
// else English), each with its own grant document, and the combined
// document named combined_name.
base::AccountPermissionWrap PermissionAnswer(const std::vector<base::AccountPermission>& required,
                                             const AllowedMap& allowed, std::string_view language,
                                             nurv::common::Time now, std::string combined_name);
// What a key allowed everything would answer: for a user without keys yet.
AllowedMap AllowEverything();

}  // namespace nurv::provider::common
