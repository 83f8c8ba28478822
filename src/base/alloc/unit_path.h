// Slash-separated unit paths: the one place that knows how unit full names
// are cleaned, joined and split ("/a//b/" is "/a/b", the root is "/").
//
// Pure functions over text, thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace nurv::base {

// The shortest equivalent path: repeated slashes collapsed, "." removed, ".."
// resolved against the previous element (never above a leading "/"), no
// trailing slash except for the root; an empty text gives ".".
std::string PathClean(std::string_view p);
// The non-empty elements joined with "/" and cleaned; "" when all are empty.
std::string PathJoin(std::string_view a, std::string_view b);
std::string PathJoin(std::string_view a, std::string_view b, std::string_view c);
// Everything before the last element, cleaned: "/a/b" gives "/a", "/a" gives "/".
std::string PathDir(std::string_view p);
// The last element, trailing slashes ignored: "/" for a text of slashes only,
// "." for an empty text.
std::string PathBase(std::string_view p);

}  // namespace nurv::base
