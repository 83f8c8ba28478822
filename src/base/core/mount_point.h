// Ids of units seen through mount points (units shared from another domain).
// A mount-point id is "mount-%s-%s-%s"; a unit seen through it is the
// mount-point id, "-" and the unit's own id.
//
// Pure functions, thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace nurv::base {

// "mount-" and the second to fourth dash-separated parts of id; "" for fewer
// than four parts.
std::string ExtractMountPointId(std::string_view id);
// The unit's own id inside an id seen through the mount point mpId: the
// prefix mpId + "-" removed; an id ending in "@root" is kept; one that names a
// domain ("domain…") gives "".
std::string ExtractUnitId(std::string_view mpId, std::string_view in);

}  // namespace nurv::base
