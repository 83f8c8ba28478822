#include "base/alloc/domain.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include "base/alloc/unit_path.h"
#include "common/uid.h"

namespace nurv::base {

void Domain::Describe(common::RecordBuilder<Domain>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, Name, "name").Index();
  NURV_FIELD(b, Desc, "desc");
  NURV_FIELD(b, UserId, "userId").NoJson().Index();
  NURV_FIELD(b, UnitsById, "unitsById").NoJson();
  NURV_FIELD(b, RulesetByName, "rulesetByName").NoJson();
  NURV_FIELD(b, RulesetById, "rulesetById").NoJson();
  NURV_FIELD(b, MountPointsById, "mountPointsById").NoJson();
  b.Table("domains");
}

std::string DefaultRulesetId(std::string_view user_id, std::string_view domain_id) {
  std::string id = "rs";
  id += user_id;
  id += domain_id;
  id += "default";
  return id;
}

void Domain::BeforeCreate() {
  if (Id.empty()) Id = "domain" + common::NewUid();
  if (RulesetById.empty()) {
    Ruleset rs;
    rs.Id = DefaultRulesetId(UserId, Id);
    rs.Name = "default";
    rs.UpdateTime = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    RulesetById.emplace(rs.Id, std::move(rs));
  }
}

void DomainUnits::Describe(common::RecordBuilder<DomainUnits>& b) {
  NURV_FIELD(b, List, "list");
  NURV_FIELD(b, Tree, "tree");
}

void DomainDetail::Describe(common::RecordBuilder<DomainDetail>& b) {
  NURV_FIELD(b, DomainId, "domainId");
  NURV_FIELD(b, DomainName, "domainName");
  NURV_FIELD(b, UserId, "userId");
  NURV_FIELD(b, Ruleset, "ruleset");
  NURV_FIELD(b, Unit, "unit");
}

namespace {

bool ByName(const Unit& a, const Unit& b) { return a.Name < b.Name; }

template <class Map>
auto LatestOf(Map& rulesets) -> decltype(&rulesets.begin()->second) {
  decltype(&rulesets.begin()->second) best = nullptr;
  for (auto& [id, rs] : rulesets) {
    if (!best || rs.UpdateTime > best->UpdateTime) best = &rs;
  }
  return best;
}

// Nodes for `units` hung below their parent paths, starting at `root`; a
// unit whose parent path names no node is left out.
UnitTree BuildTree(UnitTree root, std::vector<Unit> units) {
  std::sort(units.begin(), units.end(), ByName);
  // Children are appended in name order and a parent sorts before its
  // children, so each node is complete before it is moved into its parent:
  // build bottom-up from the index of parents.
  std::map<std::string, std::vector<size_t>> children;  // parent path -> unit indexes
  std::map<std::string, size_t> index;                  // full name -> unit index
  for (size_t i = 0; i < units.size(); ++i) index.emplace(units[i].Name, i);
  for (size_t i = 0; i < units.size(); ++i) children[units[i].GetParentPath()].push_back(i);
  std::function<void(UnitTree&)> fill = [&](UnitTree& node) {
    auto it = children.find(node.FullName);
    if (it == children.end()) return;
    for (size_t i : it->second) {
      if (units[i].Name == node.FullName) continue;
      UnitTree child = NewUnitTree(units[i]);
      fill(child);
      node.Children.push_back(std::move(child));
    }
  };
  fill(root);
  return root;
}

}  // namespace

Unit Domain::RootUnit() const { return Unit{Id, "/", Desc}; }

const Ruleset* Domain::GetRuleset(std::string_view id) const {
  return const_cast<Domain*>(this)->GetRuleset(id);
}

Ruleset* Domain::GetRuleset(std::string_view id) {
  if (!id.empty()) {
    auto it = RulesetById.find(std::string(id));
    return it == RulesetById.end() ? nullptr : &it->second;
  }
  return LatestOf(RulesetById);
}

const Ruleset* Domain::GetLatestRuleset() const { return LatestOf(RulesetByName); }

DomainDetail Domain::ToDetail() const {
  DomainDetail d;
  d.DomainId = Id;
  d.DomainName = Name;
  d.UserId = UserId;
  for (const auto& [id, rs] : RulesetById) d.Ruleset.push_back(RulesetExt{rs.Id, rs.Name, rs.UpdateTime});
  d.Unit.List = ListUnitFull();
  d.Unit.Tree = GetUnitTree();
  return d;
}

std::optional<Unit> Domain::GetUnitByName(const ReqMeta&, std::string_view name) const {
  std::string full = PathJoin("/", name);
  for (const auto& [id, u] : UnitsById) {
    if (u.Name == full) return u;
  }
  return std::nullopt;
}

void Domain::UpdateUnitNameForChildren(std::string_view old_name, std::string_view new_name) {
  std::string prefix = std::string(old_name) + "/";
  for (auto& [id, u] : UnitsById) {
    if (u.Name.starts_with(prefix)) u.Name = PathJoin(new_name, std::string_view(u.Name).substr(prefix.size()));
  }
}

std::optional<MountPoint> Domain::GetMountPoint(std::string_view mounted_id) const {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    size_t dash = mounted_id.find('-', start);
    pieces.push_back(mounted_id.substr(start, dash == std::string_view::npos ? dash : dash - start));
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  if (pieces.size() < 4) return std::nullopt;
  std::string key = "mount-" + std::string(pieces[1]) + "-" + std::string(pieces[2]) + "-" + std::string(pieces[3]);
  auto it = MountPointsById.find(key);
  if (it == MountPointsById.end()) return std::nullopt;
  return it->second;
}

std::vector<Unit> Domain::ListUnitChild() const {
  std::vector<Unit> out;
  for (const auto& [id, u] : UnitsById) out.push_back(u);
  std::sort(out.begin(), out.end(), ByName);
  return out;
}

std::vector<Unit> Domain::ListUnitFull() const {
  std::vector<Unit> out = ListUnitChild();
  out.push_back(RootUnit());
  std::sort(out.begin(), out.end(), ByName);
  return out;
}

std::vector<Unit> Domain::ListUnitById(std::string_view unit_id) const {
  auto it = UnitsById.find(std::string(unit_id));
  if (it == UnitsById.end()) return {};
  std::string prefix = it->second.Name;
  if (prefix.ends_with('/')) prefix.pop_back();
  prefix += '/';
  std::vector<Unit> out;
  for (const auto& [id, u] : UnitsById) {
    if (u.Name.starts_with(prefix) && u.Name != it->second.Name) out.push_back(u);
  }
  std::sort(out.begin(), out.end(), ByName);
  return out;
}

std::map<std::string, Unit> Domain::ListUnitAsMap() const {
  std::map<std::string, Unit> out(UnitsById.begin(), UnitsById.end());
  out[Id] = RootUnit();
  return out;
}

std::map<std::string, Unit> Domain::ListUnitAsMapById(std::string_view unit_id) const {
  auto it = UnitsById.find(std::string(unit_id));
  if (it == UnitsById.end()) return {};
  std::map<std::string, Unit> out;
  for (const auto& [id, u] : UnitsById) {
    if (u.Name.starts_with(it->second.Name) && id != it->first) out[u.Name] = u;
  }
  return out;
}

UnitTree Domain::GetUnitTree() const {
  UnitTree root = NewUnitTree(RootUnit());
  root.ShortName = "/";
  return BuildTree(std::move(root), ListUnitChild());
}

std::optional<UnitTree> Domain::GetUnitTreeById(std::string_view unit_id) const {
  auto it = UnitsById.find(std::string(unit_id));
  if (it == UnitsById.end()) return std::nullopt;
  std::string prefix = it->second.Name + "/";
  std::vector<Unit> below;
  for (const auto& [id, u] : UnitsById) {
    if (u.Name.starts_with(prefix)) below.push_back(u);
  }
  return BuildTree(NewUnitTree(it->second), std::move(below));
}

UnitTree Domain::GetUnitTreeRootOnly(std::string_view id) const {
  if (id == Id) {
    UnitTree root = NewUnitTree(RootUnit());
    root.ShortName = "/";
    return root;
  }
  if (auto it = UnitsById.find(std::string(id)); it != UnitsById.end()) return NewUnitTree(it->second);
  UnitTree bare;
  bare.Id = id;
  return bare;
}

UnitTree Domain::GetUnitSubtree(const Unit& unit) const {
  UnitTree node;
  node.Id = unit.Id;
  node.ShortName = PathBase(unit.Name);
  node.FullName = unit.Name;
  node.Desc = unit.Desc;
  std::string prefix = unit.Name + "/";
  for (const auto& [id, u] : UnitsById) {
    if (!u.Name.starts_with(prefix)) continue;
    if (std::string_view(u.Name).substr(prefix.size()).find('/') != std::string_view::npos) continue;
    node.Children.push_back(GetUnitSubtree(u));
  }
  return node;
}

}  // namespace nurv::base
