#include <algorithm>

#include "base/contract/domain_api.h"
#include "base/core/req_meta.h"
#include "base/db/nurv_db.h"
#include "base/db/nurvdb_accounts.h"
#include "base/db/nurvdb_alloc.h"
#include "error/nerr.h"
#include "rbac/grant_util.h"
#include "rbac/manager.h"

namespace nurv::rbac {

using namespace base;
using detail::Caller;

// The (domain, unit) pairs whose trees are being built, outermost first. A
// mount that would repeat one, or nest deeper than kMaxMountDepth, is shown
// broken: two domains mounting each other must not recurse without end.
struct Manager::Resolving {
  std::vector<std::pair<std::string, std::string>> path;
  bool Holds(std::string_view d, std::string_view u) const {
    return std::any_of(path.begin(), path.end(), [&](const auto& p) { return p.first == d && p.second == u; });
  }
};

namespace {
constexpr std::string_view kRootSuffix = "@root";
const Error kSharedUnitFailed = Error::Plain("failed to get shared unit");
}  // namespace

Result<std::pair<UnitTree, std::vector<Unit>>> Manager::GetUnitTree(const ReqMeta& meta, std::string_view user_id,
                                                                    std::string_view domain_id,
                                                                    std::string_view unit_id) {
  Resolving r;
  return unitTree(meta, user_id, domain_id, unit_id, r);
}

Result<std::pair<UnitTree, std::vector<Unit>>> Manager::unitTree(const ReqMeta& meta, std::string_view user_id,
                                                                 std::string_view domain_id, std::string_view unit_id,
                                                                 Resolving& r) {
  auto d = GetDomainById(*db_, user_id, domain_id);
  if (!d) return Fail(d.error());
  if (!*d) return Fail(nerr::BadDomain());
  return treeOf(meta, **d, unit_id, r);
}

namespace {
// The domain's tree for a unit id, without mounts.
Result<std::pair<UnitTree, std::vector<Unit>>> BaseTree(const Domain& domain, std::string_view unit_id) {
  std::pair<UnitTree, std::vector<Unit>> out;
  if (unit_id.size() >= 5 && unit_id.ends_with(kRootSuffix)) {
    std::string id(unit_id.substr(0, unit_id.size() - kRootSuffix.size()));
    out.first = domain.GetUnitTreeRootOnly(id);
    Unit u{id, "/", ""};
    if (auto it = domain.UnitsById.find(id); it != domain.UnitsById.end()) {
      u.Name = it->second.Name;
      u.Desc = it->second.Desc;
    }
    out.second.push_back(std::move(u));
  } else if (unit_id.empty() || (unit_id.size() >= 6 && (unit_id.starts_with("domain") || unit_id.starts_with("mount-")))) {
    out.first = domain.GetUnitTree();
    out.second = domain.ListUnitFull();
  } else {
    auto it = domain.UnitsById.find(std::string(unit_id));
    if (it == domain.UnitsById.end()) return Fail(nerr::BadUnit());
    out.first = domain.GetUnitSubtree(it->second);
    out.second = domain.ListUnitById(unit_id);
    out.second.insert(out.second.begin(), it->second);
  }
  return out;
}

// The mounts of a domain as they are stored, without their remote trees:
// enough for the cycle test to see every remote id mounted here.
std::vector<UnitTreeMount> ShallowMounts(const Domain& domain) {
  std::vector<UnitTreeMount> out;
  for (auto& [id, mp] : domain.MountPointsById) {
    UnitTreeMount m;
    m.MountPoint = mp;
    m.Id = mp.Id;
    out.push_back(std::move(m));
  }
  return out;
}
}  // namespace

Result<std::pair<UnitTree, std::vector<Unit>>> Manager::treeOf(const ReqMeta& meta, Domain& domain,
                                                               std::string_view unit_id, Resolving& r) {
  auto base = BaseTree(domain, unit_id);
  if (!base) return base;
  auto out = std::move(*base);
  const bool outermost = r.path.empty();
  if (outermost) r.path.emplace_back(domain.Id, UnitIdStd(unit_id));
  auto mounts = listMounts(meta, domain, r);
  if (outermost) r.path.clear();
  out.first.MergeUnitTreeMount(mounts);
  return out;
}

std::vector<UnitTreeMount> Manager::ListUnitTreeMount(const ReqMeta& meta, Domain& domain) {
  Resolving r;
  r.path.emplace_back(domain.Id, "");
  return listMounts(meta, domain, r);
}

std::vector<UnitTreeMount> Manager::listMounts(const ReqMeta& meta, Domain& domain, Resolving& r) {
  std::vector<UnitTreeMount> out;
  for (auto& [id, mp] : domain.MountPointsById) out.push_back(resolveMount(meta, mp, r));
  return out;
}

UnitTreeMount Manager::GetUnitTreeMount(const ReqMeta& meta, MountPoint& mp) {
  Resolving r;
  return resolveMount(meta, mp, r);
}

UnitTreeMount Manager::resolveMount(const ReqMeta& meta, MountPoint& mp, Resolving& r) {
  UnitTreeMount broken;
  broken.MountPoint = mp;
  broken.MountPoint.Broken = true;
  // Named as the root of its converted tree would be, so that it is found
  // among the attached mounts.
  broken.Id = mp.Id + "-" + (mp.UnitIdRemote.empty() ? mp.DomainIdRemote : mp.UnitIdRemote);

  const std::string remote_unit = UnitIdStd(mp.UnitIdRemote);
  if (r.path.size() > kMaxMountDepth || r.Holds(mp.DomainIdRemote, remote_unit)) return broken;

  ReqMeta copy = meta.Copy();
  if (!updateMetaForSharedUnit(copy, mp.RbacAccessId, mp.DomainIdRemote, mp.UnitIdRemote, false)) return broken;
  const std::string owner = Caller(copy);

  r.path.emplace_back(mp.DomainIdRemote, remote_unit);
  auto remote_tree = unitTree(meta, owner, mp.DomainIdRemote, mp.UnitIdRemote, r);
  r.path.pop_back();
  if (!remote_tree) return broken;

  auto local = GetDomainById(*db_, Caller(meta), mp.DomainId);
  if (!local || !*local) return broken;
  mp.DomainName = (*local)->Name;
  if (mp.ParentId == (*local)->Id) {
    mp.ParentName = (*local)->Name;
  } else if (auto it = (*local)->UnitsById.find(mp.ParentId); it != (*local)->UnitsById.end()) {
    mp.ParentName = it->second.Name;
  }

  auto remote = GetDomainById(*db_, owner, mp.DomainIdRemote);
  if (!remote || !*remote) return broken;
  mp.DomainNameRemote = (*remote)->Name;
  if (!mp.UnitIdRemote.empty()) {
    if (auto it = (*remote)->UnitsById.find(mp.UnitIdRemote); it != (*remote)->UnitsById.end()) {
      mp.UnitNameRemote = it->second.Name;
    } else {
      mp.Broken = true;
    }
  }
  if (const Ruleset* rs = (*remote)->GetRuleset(mp.RulesetIdRemote); rs && !mp.RulesetIdRemote.empty()) {
    mp.RulesetNameRemote = rs->Name;
  }
  return remote_tree->first.ToUnitTreeMount(mp);
}

Result<MountPoint> Manager::MountUnit(const ReqMeta& meta, const MountUnitReq& req) {
  const std::string caller = Caller(meta);
  auto local = GetDomainById(*db_, caller, req.DomainId);
  if (!local || !*local) return Fail(nerr::BadDomainId());
  auto local_tree = GetUnitTree(meta, caller, req.DomainId, req.ParentId);
  if (!local_tree) return Fail(nerr::BadDomainId());

  ReqMeta copy = meta.Copy();
  if (!updateMetaForSharedUnit(copy, req.RbacAccessId, req.DomainIdRemote, req.UnitIdRemote, false)) {
    return Fail(kSharedUnitFailed);
  }
  const std::string owner = Caller(copy);
  auto remote = GetUnitTree(copy, owner, req.DomainIdRemote, req.UnitIdRemote);
  if (!remote) return Fail(kSharedUnitFailed);

  MountPoint mp;
  mp.DomainIdRemote = req.DomainIdRemote;
  mp.UnitIdRemote = req.UnitIdRemote == req.DomainIdRemote ? std::string() : req.UnitIdRemote;
  mp.UserIdRemote = owner;
  mp.RbacAccessId = req.RbacAccessId;
  mp.RulesetIdRemote = req.RulesetIdRemote;
  mp.DomainId = req.DomainId;
  mp.ParentId = req.ParentId;
  mp.NameOverride = req.NameOverride;
  mp.GenId();

  auto cycle = [&](const UnitTree& local) { return local.HasCycle(remote->first) || remote->first.HasCycle(local); };
  // The local tree is built again from the locked row, so that mounts written
  // meanwhile take part in the cycle and duplicate tests and are all kept.
  // Inside the lock the stored mounts stand for their trees: resolving them
  // would read other rows while this one is held.
  bool bad_parent = false;
  auto st = EditDomain(*db_, caller, req.DomainId, [&](Domain& d) -> Status {
    auto tree = BaseTree(d, req.ParentId);
    if (!tree) {
      bad_parent = true;
      return Fail(nerr::BadDomainId());
    }
    auto mounts = ShallowMounts(d);
    tree->first.MergeUnitTreeMount(mounts);
    if (cycle(local_tree->first) || cycle(tree->first)) return Fail(Error::Plain("cycle detected, abort"));
    if (d.MountPointsById.contains(mp.Id)) return Fail(Error::Plain("duplicate mount point detected"));
    d.MountPointsById[mp.Id] = mp;
    return Ok();
  });
  if (!st) {
    if (bad_parent || st.error().Code() == nerr::BadDomain().Code()) return Fail(nerr::BadDomainId());
    return Fail(st.error());
  }
  return mp;
}

Status Manager::UnmountUnit(const ReqMeta& meta, std::string_view domain_id, std::string_view mount_point_id) {
  auto st = EditDomain(*db_, Caller(meta), domain_id, [&](Domain& d) -> Status {
    d.MountPointsById.erase(std::string(mount_point_id));
    return Ok();
  });
  if (!st && st.error().Code() == nerr::BadDomain().Code()) return Fail(nerr::BadDomainId());
  return st;
}

}  // namespace nurv::rbac
