#include "base/alloc/unit_tree.h"

#include "base/alloc/unit_path.h"

namespace nurv::base {

void Unit::Describe(common::RecordBuilder<Unit>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Desc, "desc");
}

void MountPoint::Describe(common::RecordBuilder<MountPoint>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, DomainIdRemote, "domainIdRemote");
  NURV_FIELD(b, DomainNameRemote, "domainNameRemote");
  NURV_FIELD(b, UnitIdRemote, "unitIdRemote");
  NURV_FIELD(b, UnitNameRemote, "unitNameRemote");
  NURV_FIELD(b, UserIdRemote, "userIdRemote");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, RulesetIdRemote, "rulesetIdRemote");
  NURV_FIELD(b, RulesetNameRemote, "rulesetNameRemote");
  NURV_FIELD(b, DomainId, "domainId");
  NURV_FIELD(b, DomainName, "domainName");
  NURV_FIELD(b, ParentId, "parentId");
  NURV_FIELD(b, ParentName, "parentName");
  NURV_FIELD(b, NameOverride, "nameOverride");
  NURV_FIELD(b, Broken, "broken");
}

std::string Unit::GetShortName() const {
  size_t slash = Name.rfind('/');
  return slash == std::string::npos ? Name : Name.substr(slash + 1);
}

std::string Unit::GetParentPath() const { return PathDir(Name); }

void MountPoint::GenId() { Id = "mount-" + DomainIdRemote + "-" + UnitIdRemote + "-" + RbacAccessId; }

UnitTree NewUnitTree(const Unit& unit) {
  UnitTree t;
  t.Id = unit.Id;
  t.ShortName = unit.GetShortName();
  t.FullName = unit.Name;
  t.Desc = unit.Desc;
  return t;
}

void UnitTreeMount::Describe(common::RecordBuilder<UnitTreeMount>& b) {
  NURV_FIELD(b, MountPoint, "mountPoint");
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, ShortName, "shortName");
  NURV_FIELD(b, FullName, "fullName");
  NURV_FIELD(b, Desc, "desc");
  NURV_FIELD(b, Children, "children");
}

void UnitTree::Describe(common::RecordBuilder<UnitTree>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, ShortName, "shortName");
  NURV_FIELD(b, FullName, "fullName");
  NURV_FIELD(b, Desc, "desc");
  NURV_FIELD(b, Children, "children");
  NURV_FIELD(b, Mounts, "mounts");
}

namespace {

// Depth-first walk of the descendants of a node of either tree kind.
template <class Node, class Fn>
void WalkChildren(Node& node, const Fn& fn) {
  for (auto& c : node.Children) {
    fn(c);
    WalkChildren(c, fn);
  }
}

template <class Node>
std::vector<const Node*> ChildrenOf(const Node& node) {
  std::vector<const Node*> out;
  WalkChildren(node, [&](const Node& c) { out.push_back(&c); });
  return out;
}

template <class Node>
std::vector<std::string> ChildIdsOf(const Node& node) {
  std::vector<std::string> out;
  WalkChildren(node, [&](const Node& c) { out.push_back(c.Id); });
  return out;
}

template <class Node>
std::unordered_map<std::string, const Node*> ChildrenMapOf(const Node& node) {
  std::unordered_map<std::string, const Node*> out;
  WalkChildren(node, [&](const Node& c) { out[c.Id] = &c; });
  return out;
}

void AddRemoteIds(const MountPoint& mp, std::unordered_set<std::string>& out) {
  out.insert(mp.DomainIdRemote);
  if (!mp.UnitIdRemote.empty()) out.insert(mp.UnitIdRemote);
}

// Places a mounted tree's node below `prefix` by path rules.
void Prefix(UnitTreeMount& node, std::string_view prefix) { node.FullName = PathJoin(prefix, node.FullName); }

}  // namespace

std::vector<std::string> UnitTreeMount::ListChildIds() const { return ChildIdsOf(*this); }

std::unordered_set<std::string> UnitTreeMount::ListChildIdsAsMap() const {
  auto ids = ListChildIds();
  return {ids.begin(), ids.end()};
}

std::vector<const UnitTreeMount*> UnitTreeMount::ListChildren() const { return ChildrenOf(*this); }

std::unordered_map<std::string, const UnitTreeMount*> UnitTreeMount::ListChildrenAsMap() const {
  return ChildrenMapOf(*this);
}

std::unordered_set<std::string> UnitTreeMount::ListChildIdsAsMapSkipPrefix() const {
  std::unordered_set<std::string> out;
  AddRemoteIds(MountPoint, out);
  WalkChildren(*this, [&](const UnitTreeMount& c) { AddRemoteIds(c.MountPoint, out); });
  return out;
}

const UnitTree* UnitTree::GetChild(std::string_view id) const {
  for (const auto& c : Children) {
    if (c.Id == id) return &c;
  }
  return nullptr;
}

std::vector<std::string> UnitTree::ListChildIds() const { return ChildIdsOf(*this); }

std::unordered_set<std::string> UnitTree::ListChildIdsAsMap() const {
  auto ids = ListChildIds();
  return {ids.begin(), ids.end()};
}

std::vector<const UnitTree*> UnitTree::ListChildren() const { return ChildrenOf(*this); }

std::unordered_map<std::string, const UnitTree*> UnitTree::ListChildrenAsMap() const { return ChildrenMapOf(*this); }

UnitTreeMount UnitTree::ToUnitTreeMount(const base::MountPoint& mp) const {
  UnitTreeMount out;
  out.MountPoint = mp;
  out.Id = mp.Id + "-" + Id;
  const std::string& root_name = mp.NameOverride.empty() ? mp.DomainNameRemote : mp.NameOverride;
  bool remote_root = Id.starts_with("domain") && !Id.ends_with("@root");
  out.ShortName = remote_root ? root_name : ShortName;
  out.FullName = PathJoin("/", root_name, FullName);
  out.Desc = Desc;
  for (const auto& c : Children) out.Children.push_back(c.ToUnitTreeMount(mp));
  // Mounts the remote side attached keep their ids and mount points; only
  // their names move below the root name.
  for (const auto& m : Mounts) {
    UnitTreeMount moved = m;
    Prefix(moved, PathJoin("/", root_name));
    WalkChildren(moved, [&](UnitTreeMount& c) { Prefix(c, PathJoin("/", root_name)); });
    out.Children.push_back(std::move(moved));
  }
  return out;
}

void UnitTree::MergeUnitTreeMount(std::vector<UnitTreeMount>& mounts) {
  for (auto& m : mounts) {
    if (m.MountPoint.ParentId != Id) continue;
    if (!Id.starts_with("domain")) Prefix(m, FullName);
    WalkChildren(m, [&](UnitTreeMount& c) { Prefix(c, FullName); });
    Mounts.push_back(m);
  }
  for (auto& c : Children) c.MergeUnitTreeMount(mounts);
}

std::unordered_set<std::string> UnitTree::ListAllIdsAsMap() const {
  auto out = ListChildIdsAsMap();
  out.insert(Id);
  for (const auto& m : Mounts) AddRemoteIds(m.MountPoint, out);
  return out;
}

std::unordered_set<std::string> UnitTree::ListAllIdsAsMapSkipMountPrefix() const {
  std::unordered_set<std::string> out{Id};
  for (const auto& c : Children) {
    auto sub = c.ListAllIdsAsMapSkipMountPrefix();
    out.insert(sub.begin(), sub.end());
  }
  for (const auto& m : Mounts) {
    auto sub = m.ListChildIdsAsMapSkipPrefix();
    out.insert(sub.begin(), sub.end());
  }
  return out;
}

bool UnitTree::HasCycle(const UnitTree& other) const {
  auto mine = ListAllIdsAsMapSkipMountPrefix();
  for (const auto& id : other.ListAllIdsAsMapSkipMountPrefix()) {
    if (mine.contains(id)) return true;
  }
  return false;
}

std::map<std::string, base::MountPoint> UnitTree::MountPointsAsMap() const {
  std::map<std::string, base::MountPoint> out;
  for (const auto& m : Mounts) {
    out[m.MountPoint.Id] = m.MountPoint;
    WalkChildren(m, [&](const UnitTreeMount& c) { out[c.MountPoint.Id] = c.MountPoint; });
  }
  for (const auto& c : Children) {
    for (auto& [id, mp] : c.MountPointsAsMap()) out[id] = mp;
  }
  return out;
}

std::vector<const UnitTreeMount*> UnitTree::UnitTreeMountPointsAttached() const {
  std::vector<const UnitTreeMount*> out;
  auto keep = [&](const UnitTreeMount& n) {
    std::string_view id = n.Id;
    std::string prefix = n.MountPoint.Id + "-";
    if (id.starts_with(prefix)) id.remove_prefix(prefix.size());
    const std::string& remote = n.MountPoint.UnitIdRemote.empty() ? n.MountPoint.DomainIdRemote
                                                                  : n.MountPoint.UnitIdRemote;
    if (id == remote) out.push_back(&n);
  };
  for (const auto& m : Mounts) {
    keep(m);
    WalkChildren(m, keep);
  }
  for (const auto& c : Children) {
    auto sub = c.UnitTreeMountPointsAttached();
    out.insert(out.end(), sub.begin(), sub.end());
  }
  return out;
}

const UnitTreeMount* UnitTree::GetUnitTreeMount(std::string_view mount_point_id) const {
  for (const auto* m : UnitTreeMountPointsAttached()) {
    if (m->MountPoint.Id == mount_point_id) return m;
  }
  return nullptr;
}

}  // namespace nurv::base
