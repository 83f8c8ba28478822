// Units, mount points and the trees built from them.
//
// A domain's organisation tree lives only in the units' full names; trees
// are built per request (Domain::GetUnitTree and friends) and mounted trees
// of other users' domains are converted and attached to them here. All values
// belong to one request: nothing here locks, and a list of mounted trees is
// changed in place when it is merged, so it is merged into one tree only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/record.h"

namespace nurv::base {

// The node of an organisation tree: a unit, or the domain itself as the root
// (id = domain id, full name "/"). The tree lives only in the full names.
struct Unit {
  std::string Id;    // "unit" + unique id
  std::string Name;  // the full name: "/"-separated path beginning with "/"
  std::string Desc;
  static void Describe(common::RecordBuilder<Unit>& b);

  const std::string& GetFullName() const { return Name; }
  // The last piece of the full name; empty for "/" and a name ending in "/".
  std::string GetShortName() const;
  // The directory part: "/a/b" gives "/a", "/a" and "/" give "/".
  std::string GetParentPath() const;
};

// A unit (or whole domain) of another user's domain mounted into this one.
struct MountPoint {
  std::string Id;  // "mount-" remote domain id "-" remote unit id "-" grant id
  std::string DomainIdRemote;
  std::string DomainNameRemote;
  std::string UnitIdRemote;
  std::string UnitNameRemote;
  std::string UserIdRemote;
  std::string RbacAccessId;
  std::string RulesetIdRemote;
  std::string RulesetNameRemote;
  std::string DomainId;
  std::string DomainName;
  std::string ParentId;
  std::string ParentName;
  std::string NameOverride;
  bool Broken = false;
  static void Describe(common::RecordBuilder<MountPoint>& b);

  // "mount-" remote domain id "-" remote unit id "-" grant id.
  void GenId();
};

// A node of a mounted tree shown inside a local tree. Its id is the mount
// point's id, "-" and the remote node's id.
struct UnitTreeMount {
  base::MountPoint MountPoint;  // a copy of the mount point
  std::string Id;
  std::string ShortName;
  std::string FullName;
  std::string Desc;
  std::vector<UnitTreeMount> Children;
  static void Describe(common::RecordBuilder<UnitTreeMount>& b);

  // Descendants depth first (a child, the nodes below it, the next child).
  std::vector<std::string> ListChildIds() const;
  std::unordered_set<std::string> ListChildIdsAsMap() const;
  std::vector<const UnitTreeMount*> ListChildren() const;
  std::unordered_map<std::string, const UnitTreeMount*> ListChildrenAsMap() const;
  // Remote domain and unit ids of this node's and every descendant's mount.
  std::unordered_set<std::string> ListChildIdsAsMapSkipPrefix() const;
};

// A node of a domain's unit tree (the root is the domain itself). Children
// and Mounts are always lists, so their JSON form is never null.
struct UnitTree {
  std::string Id;
  std::string ShortName;
  std::string FullName;
  std::string Desc;
  std::vector<UnitTree> Children;
  std::vector<UnitTreeMount> Mounts;
  static void Describe(common::RecordBuilder<UnitTree>& b);

  const UnitTree* GetChild(std::string_view id) const;
  bool IsChildOf(std::string_view id) const { return GetChild(id) != nullptr; }
  // Ids of all descendants through Children, depth first; not the node's own.
  std::vector<std::string> ListChildIds() const;
  std::unordered_set<std::string> ListChildIdsAsMap() const;
  std::vector<const UnitTree*> ListChildren() const;
  std::unordered_map<std::string, const UnitTree*> ListChildrenAsMap() const;

  // This (remote) tree as a mounted tree under the mount point.
  UnitTreeMount ToUnitTreeMount(const base::MountPoint& mp) const;
  // Attaches each mounted tree whose parent is this node or a descendant,
  // prefixing its names with the parent's full name; mounts are not entered.
  void MergeUnitTreeMount(std::vector<UnitTreeMount>& mounts);
  // The descendants, the node, and the remote ids of the mounts attached here.
  std::unordered_set<std::string> ListAllIdsAsMap() const;
  // Real node ids at every depth and the remote ids of every mount.
  std::unordered_set<std::string> ListAllIdsAsMapSkipMountPrefix() const;
  bool HasCycle(const UnitTree& other) const;
  std::map<std::string, base::MountPoint> MountPointsAsMap() const;
  // The roots of every attached mounted tree, nested ones included: this
  // node's own mounts first, then its children's.
  std::vector<const UnitTreeMount*> UnitTreeMountPointsAttached() const;
  const UnitTreeMount* GetUnitTreeMount(std::string_view mount_point_id) const;
};

// A node for the unit with empty children and mounts.
UnitTree NewUnitTree(const Unit& unit);

}  // namespace nurv::base
