#include "base/db/nurvdb_cascade.h"

#include <nlohmann/json.hpp>

#include "base/alloc/domain.h"
#include "base/alloc/rbac.h"
#include "base/alloc/stored_mappings.h"
#include "base/alloc/vtag.h"
#include "base/db/delivery_records.h"
#include "base/db/inventory_record.h"
#include "base/db/nurvdb_budget.h"
#include "base/db/nurvdb_vtag.h"
#include "base/model/account.h"
#include "base/model/anomaly_records.h"
#include "base/model/budget.h"
#include "error/nerr.h"

namespace nurv::base {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// The target of a unit budget, read from its attributes.
struct UnitTargetAttrs {
  std::string DomainId;
  static void Describe(common::RecordBuilder<UnitTargetAttrs>& b) { NURV_FIELD(b, DomainId, "domainId"); }
};

Status Done(const Result<int64_t>& r) {
  if (!r) return Fail(r.error());
  return Ok();
}

template <class T>
Status DeleteRow(Session& tx, const Query& q) {
  return Done(tx.Delete<T>(q));
}

template <class T>
Status SetColumns(Session& tx, const Query& q, const std::vector<std::pair<std::string, SqlValue>>& cols) {
  return Done(tx.UpdateColumns<T>(q, cols));
}

// ---- step 1: access grants ----
template <class G>
Status PruneGrants(Session& tx, deletedReference& ref) {
  auto rows = tx.Find<G>(Query().Eq("admin_id", ref.owner).Lock());
  if (!rows) return Fail(rows.error());
  for (auto& g : *rows) {
    bool goes = (!ref.account.empty() && g.TargetType == "account" && g.TargetId == ref.account) ||
                ((!ref.domain.empty() || !ref.units.empty()) && g.TargetType == "unit" &&
                 ((!ref.domain.empty() && g.TargetId == ref.domain) || ref.units.contains(NormaliseUnitId(g.TargetId))));
    auto pr = ref.pruneJSON(ref.owner, g.Attributes.text);
    if (!pr) return Fail(pr.error());
    Query self;
    self.Eq("id", g.Id).Eq("admin_id", ref.owner);
    if (goes || pr->Drop) {
      ref.grants.insert(g.Id);
      if (auto st = DeleteRow<G>(tx, self); !st) return st;
    } else if (pr->Changed) {
      if (auto st = SetColumns<G>(tx, self, {{"attributes", Arg(pr->Raw)}}); !st) return st;
    }
  }
  return Ok();
}

Status deleteReferenceGrants(Session& tx, deletedReference& ref) {
  ref.grants.clear();
  if (auto st = PruneGrants<RbacUserAccess>(tx, ref); !st) return st;
  return PruneGrants<RbacTeamAccess>(tx, ref);
}

// ---- step 2: virtual-tag rules ----
Status deleteVTagRuleReferences(Session& tx, deletedReference& ref) {
  if (ref.tagID.empty()) return Ok();
  auto rows = tx.Find<VTagMappingGroup>(Query().Eq("user_id", ref.owner).Lock());
  if (!rows) return Fail(rows.error());
  for (auto& g : *rows) {
    // The deleted key's (or value's) own rules go at the end of the cascade.
    if (g.KeyId == ref.tagID && (ref.valueID.empty() || g.ValId == ref.valueID)) continue;
    auto pr = ref.pruneJSON(ref.owner, common::ToJson(g.Includes));
    if (!pr) return Fail(pr.error());
    if (!pr->Changed && !pr->Drop) continue;
    // A rule is never narrowed: what it tagged would no longer match it.
    if (auto st = UntagVTagMappingGroup(tx, ref.owner, g); !st) return st;
    if (auto st = DeleteRow<VTagMappingGroup>(tx, Query().Eq("id", g.Id).Eq("user_id", ref.owner)); !st) return st;
  }
  return Ok();
}

// ---- step 3: mappings, resource mappings, domains ----
Status PruneMonthlyMappings(Session& tx, deletedReference& ref) {
  Query q;
  ref.jsonScoped(q, {Column("monthly_mapping")});
  auto rows = tx.Find<MonthlyMappingV2>(q.Lock());
  if (!rows) return Fail(rows.error());
  for (auto& m : *rows) {
    if (m.Locked || (m.Kind && *m.Kind == "locked") || m.Month == "locked" || !m.MonthlyMapping) continue;
    auto changed = ref.editMapping(m.UserId, *m.MonthlyMapping);
    if (!changed) return Fail(changed.error());
    if (!*changed) continue;
    auto st = SetColumns<MonthlyMappingV2>(tx, Query().Eq("id", m.Id),
                                           {{"monthly_mapping", Arg(common::ToJson(*m.MonthlyMapping))}});
    if (!st) return st;
  }
  return Ok();
}

Status PruneResourceMappings(Session& tx, deletedReference& ref) {
  if (ref.account.empty() && ref.grants.empty() && ref.units.empty()) return Ok();
  Query q;
  ref.scoped(q, Column("rbac_access_id"));
  q.Where("(\"month\" = 'default' OR \"month\" = '' OR \"month\" IS NULL)");
  auto rows = tx.Find<ResourceMapping>(q.Lock());
  if (!rows) return Fail(rows.error());
  for (auto& r : *rows) {
    Query self;
    self.Eq("id", r.Id);
    if (ref.grant(r.RbacAccessId) || (!ref.account.empty() && r.AccountId == ref.account && r.UserId == ref.owner)) {
      if (auto st = DeleteRow<ResourceMapping>(tx, self); !st) return st;
      continue;
    }
    if (r.UserId != ref.owner || ref.units.empty()) continue;
    auto before = r.Filters.size();
    std::erase_if(r.Filters, [&](const auto& kv) { return ref.units.contains(NormaliseUnitId(kv.second.UnitId)); });
    if (r.Filters.size() == before) continue;
    auto st = r.Filters.empty() ? DeleteRow<ResourceMapping>(tx, self)
                                : SetColumns<ResourceMapping>(tx, self, {{"filters", Arg(common::ToJson(r.Filters))}});
    if (!st) return st;
  }
  return Ok();
}

Result<bool> EditRulesets(const deletedReference& ref, const std::string& user, std::map<std::string, Ruleset>& sets) {
  bool changed = false;
  for (auto& [id, rs] : sets) {
    for (auto& mm : rs.MonthlyMappingList) {
      if (mm.Month == "locked") continue;
      auto c = ref.editMapping(user, mm);
      if (!c) return Fail(c.error());
      changed = *c || changed;
    }
  }
  return changed;
}

Status PruneDomains(Session& tx, deletedReference& ref) {
  Query q;
  ref.jsonScoped(q, {Column("ruleset_by_id"), Column("ruleset_by_name"), Column("mount_points_by_id")});
  auto rows = tx.Find<Domain>(q.Lock());
  if (!rows) return Fail(rows.error());
  for (auto& d : *rows) {
    auto by_id = EditRulesets(ref, d.UserId, d.RulesetById);
    if (!by_id) return Fail(by_id.error());
    auto by_name = EditRulesets(ref, d.UserId, d.RulesetByName);
    if (!by_name) return Fail(by_name.error());
    bool changed = *by_id || *by_name;
    for (auto it = d.MountPointsById.begin(); it != d.MountPointsById.end();) {
      const MountPoint& mp = it->second;
      bool remote_gone = (mp.UserIdRemote == ref.owner || mp.UserIdRemote.empty()) &&
                         ((!ref.domain.empty() && mp.DomainIdRemote == ref.domain) ||
                          ref.units.contains(NormaliseUnitId(mp.UnitIdRemote)));
      bool parent_gone = d.UserId == ref.owner && ref.units.contains(mp.ParentId);
      if (ref.grant(mp.RbacAccessId) || remote_gone || parent_gone) {
        ref.removedMounts[d.UserId].push_back(it->first);
        it = d.MountPointsById.erase(it);
        changed = true;
      } else {
        ++it;
      }
    }
    if (!changed) continue;
    auto st = SetColumns<Domain>(tx, Query().Eq("id", d.Id).Eq("user_id", d.UserId),
                                 {{"ruleset_by_id", Arg(common::ToJson(d.RulesetById))},
                                  {"ruleset_by_name", Arg(common::ToJson(d.RulesetByName))},
                                  {"mount_points_by_id", Arg(common::ToJson(d.MountPointsById))}});
    if (!st) return st;
  }
  return Ok();
}

Status deleteMappingReferences(Session& tx, deletedReference& ref) {
  if (auto st = PruneMonthlyMappings(tx, ref); !st) return st;
  if (auto st = PruneResourceMappings(tx, ref); !st) return st;
  return PruneDomains(tx, ref);
}

// ---- step 4: budgets ----
Status deleteBudgetReferences(Session& tx, deletedReference& ref) {
  Query q;
  ref.scoped(q, Column("rbac_access_id"));
  auto rows = tx.Find<Budget>(q.Lock());
  if (!rows) return Fail(rows.error());
  for (auto& b : *rows) {
    UnitTargetAttrs attrs;
    if (auto a = common::FromJson<UnitTargetAttrs>(b.Attributes.text.empty() ? "{}" : b.Attributes.text)) attrs = *a;
    bool goes = ref.grant(b.RbacAccessId) || (b.TargetType == "account" && ref.accountRef(b.TargetId, b.UserId)) ||
                (b.TargetType == "unit" && ref.unitRef(b.UserId, attrs.DomainId, b.TargetId, b.RbacAccessId));
    auto pr = ref.pruneJSON(b.UserId, b.Attributes.text);
    if (!pr) return Fail(pr.error());
    if (goes || pr->Drop) {
      if (auto st = DeleteBudgetById(tx, b.ID, b.UserId); !st) return st;
    } else if (pr->Changed) {
      if (auto st = SetColumns<Budget>(tx, Query().Eq("id", b.ID), {{"attributes", Arg(pr->Raw)}}); !st) return st;
    }
  }
  return Ok();
}

// ---- step 5: notifications ----
Status deleteNotificationReferences(Session& tx, deletedReference& ref) {
  Query q;
  ref.jsonScoped(q, {Column("payload")});
  auto rows = tx.Find<Notification>(q.Lock());
  if (!rows) return Fail(rows.error());
  for (auto& n : *rows) {
    NFPayload& p = n.Payload;
    const std::string& u = n.UserId;
    bool goes = ref.grant(p.RbacAccessId) || ref.accountRef(p.Account.AccountId, u) ||
                ref.unitRef(u, p.Domain.DomainId, p.Domain.UnitId, p.RbacAccessId);
    bool changed = false;
    auto drop_entries = [&](const std::function<bool(const NFPayloadAccountItem&)>& gone) {
      auto before = p.Accounts.size();
      std::erase_if(p.Accounts, gone);
      if (p.Accounts.size() == before) return;
      changed = true;
      if (std::none_of(p.Accounts.begin(), p.Accounts.end(), [](const auto& a) { return a.Enabled; })) goes = true;
    };
    if (!ref.account.empty() && u == ref.owner && !p.Accounts.empty()) {
      drop_entries([&](const NFPayloadAccountItem& a) { return a.AccountId == ref.account; });
    }
    if (u == ref.owner && ref.valueID.empty() && !ref.tagID.empty()) {
      if (ref.tagKey(p.Account.GroupBy)) goes = true;
      drop_entries([&](const NFPayloadAccountItem& a) { return ref.tagKey(a.GroupBy); });
    }
    Query self;
    self.Eq("id", n.Id);
    if (goes) {
      if (auto st = DeleteRow<Notification>(tx, self); !st) return st;
    } else if (changed) {
      if (auto st = SetColumns<Notification>(tx, self, {{"payload", Arg(common::ToJson(p))}}); !st) return st;
    }
  }
  return Ok();
}

// ---- step 6: dashboards ----
template <class J>
std::string StringOr(const J& obj, const char* name) {
  auto it = obj.find(name);
  return it != obj.end() && it->is_string() ? it->template get<std::string>() : std::string();
}

Status deleteDashboardReferences(Session& tx, deletedReference& ref) {
  Query q;
  ref.jsonScoped(q, {Column("panels")});
  auto rows = tx.Find<Dashboard>(q.Lock());
  if (!rows) return Fail(rows.error());
  for (auto& d : *rows) {
    if (d.Panels.find_first_not_of(" \t\r\n") == std::string::npos) continue;
    const std::string& u = d.UserId;
    OrderedJson panels = OrderedJson::parse(d.Panels, nullptr, false);
    if (!panels.is_array()) {
      bool relevant = false;
      if (u == ref.owner) {
        for (const auto* s : {&ref.account, &ref.domain, &ref.tagID, &ref.tagName}) {
          if (!s->empty() && d.Panels.find(*s) != std::string::npos) relevant = true;
        }
      }
      for (const auto& g : ref.grants) {
        if (d.Panels.find(g) != std::string::npos) relevant = true;
      }
      if (!relevant) continue;
      return Fail(Error::Plain("dashboard " + d.ID + " has invalid panels: not a JSON array"));
    }
    bool changed = false;
    std::string kept = "[";
    auto keep = [&](const std::string& text) {
      if (kept.size() > 1) kept += ",";
      kept += text;
    };
    for (auto& panel : panels) {
      if (!panel.is_object()) return Fail(Error::Plain("dashboard " + d.ID + " has a panel that is not an object"));
      auto ds_it = panel.find("dataSource");
      OrderedJson ds = OrderedJson::object();
      if (ds_it != panel.end() && !ds_it->is_null()) {
        if (!ds_it->is_object()) return Fail(Error::Plain("dashboard " + d.ID + " has a dataSource that is not an object"));
        ds = *ds_it;
      }
      std::string g = StringOr(ds, "rbacAccessId");
      std::string acc = StringOr(ds, "accountId");
      if (acc.empty()) acc = StringOr(ds, "uniqId");
      bool goes = ref.grant(g) || ref.accountRef(acc, u) ||
                  ref.unitRef(u, StringOr(ds, "domainId"), StringOr(ds, "unitId"), g);
      const std::string text = panel.dump();
      auto pr = ref.pruneJSON(u, text);
      if (!pr) return Fail(pr.error());
      if (goes || pr->Drop) {
        changed = true;
        continue;
      }
      if (pr->Changed) {
        keep(pr->Raw);
        changed = true;
        continue;
      }
      // A panel that stays is written back as it was, members in their order.
      auto same = ReencodeJson(text);
      if (!same) return Fail(same.error());
      keep(*same);
    }
    if (!changed) continue;
    kept += "]";
    auto st = SetColumns<Dashboard>(tx, Query().Eq("id", d.ID), {{"panels", Arg(kept)}});
    if (!st) return st;
  }
  return Ok();
}

// ---- step 7: anomaly settings ----
Status PruneSubscriptions(Session& tx, deletedReference& ref) {
  Query q;
  ref.scoped(q, Column("target_rbac_access_id"));
  auto rows = tx.Find<AnomalySubscription>(q.Lock());
  if (!rows) return Fail(rows.error());
  for (auto& s : *rows) {
    const std::string& u = s.UserId;
    const std::string& i = s.TargetId;
    const std::string& g = s.TargetRbacAccessId;
    bool goes = ref.grant(g) || (s.TargetType != "unit" && ref.accountRef(i, u)) ||
                (s.TargetType == "unit" && ref.unitRef(u, i, i, g));
    const std::string payload = s.Payloads.text.empty() ? "{}" : s.Payloads.text;
    Json obj = Json::parse(payload, nullptr, false);
    if (!obj.is_object()) obj = Json::object();
    if (!goes) goes = ref.unitRef(u, StringOr(obj, "domainId"), i, g);
    auto pr = ref.pruneJSON(u, payload);
    if (!pr) return Fail(pr.error());
    Query self;
    self.Eq("id", s.Id);
    if (goes || pr->Drop) {
      if (auto st = DeleteRow<AnomalySubscription>(tx, self); !st) return st;
    } else if (pr->Changed) {
      if (auto st = SetColumns<AnomalySubscription>(tx, self, {{"payloads", Arg(pr->Raw)}}); !st) return st;
    }
  }
  return Ok();
}

Status PruneAccountParams(Session& tx, deletedReference& ref) {
  Query q;
  ref.scoped(q, Column("rbac_access_id"));
  auto rows = tx.Find<AccountAnomalyParams>(q);
  if (!rows) return Fail(rows.error());
  for (auto& p : *rows) {
    Query self;
    self.Eq("id", p.Id);
    if (ref.grant(p.RbacAccessId) || (!ref.account.empty() && p.AccountId == ref.account && p.UserId == ref.owner)) {
      if (auto st = DeleteRow<AccountAnomalyParams>(tx, self); !st) return st;
      continue;
    }
    auto e = pruneReferenceEntries(ref, p.UserId, p.Elements);
    if (!e) return Fail(e.error());
    auto a = pruneReferenceEntries(ref, p.UserId, p.ApplyToAllElements);
    if (!a) return Fail(a.error());
    bool changed = *e || *a;
    if (p.UserId == ref.owner && !ref.tagID.empty()) {
      bool m = p.Monthly && pruneLegacyAnomaly(ref, *p.Monthly);
      bool d = p.Daily && pruneLegacyAnomaly(ref, *p.Daily);
      changed = changed || m || d;
    }
    if (!changed) continue;
    auto st = SetColumns<AccountAnomalyParams>(
        tx, self,
        {{"elements", Arg(common::ToJson(p.Elements))},
         {"apply_to_all_elements", Arg(common::ToJson(p.ApplyToAllElements))},
         {"monthly", p.Monthly ? Arg(common::ToJson(*p.Monthly)) : Arg(nullptr)},
         {"daily", p.Daily ? Arg(common::ToJson(*p.Daily)) : Arg(nullptr)}});
    if (!st) return st;
  }
  return Ok();
}

Status PruneUnitParams(Session& tx, deletedReference& ref) {
  Query q;
  ref.scoped(q, Column("rbac_access_id"));
  auto rows = tx.Find<UnitAnomalyParams>(q);
  if (!rows) return Fail(rows.error());
  for (auto& p : *rows) {
    Query self;
    self.Eq("id", p.Id);
    if (ref.unitRef(p.UserId, p.DomainId, "", p.RbacAccessId)) {
      if (auto st = DeleteRow<UnitAnomalyParams>(tx, self); !st) return st;
      continue;
    }
    auto e = pruneReferenceEntries(ref, p.UserId, p.Elements);
    if (!e) return Fail(e.error());
    auto a = pruneReferenceEntries(ref, p.UserId, p.ApplyToAllElements);
    if (!a) return Fail(a.error());
    if (!*e && !*a) continue;
    auto st = SetColumns<UnitAnomalyParams>(tx, self,
                                            {{"elements", Arg(common::ToJson(p.Elements))},
                                             {"apply_to_all_elements", Arg(common::ToJson(p.ApplyToAllElements))}});
    if (!st) return st;
  }
  return Ok();
}

Status deleteAnomalyReferences(Session& tx, deletedReference& ref) {
  if (auto st = PruneSubscriptions(tx, ref); !st) return st;
  if (auto st = PruneAccountParams(tx, ref); !st) return st;
  return PruneUnitParams(tx, ref);
}

// ---- step 8: bill exports ----
Status deleteExportReferences(Session& tx, deletedReference& ref) {
  if (ref.account.empty()) return Ok();
  auto rows = tx.Find<BillExport>(Query().Eq("user_id", ref.owner).Lock());
  if (!rows) return Fail(rows.error());
  for (auto& e : *rows) {
    auto before = e.AccountIds.size();
    std::erase(e.AccountIds, ref.account);
    if (e.AccountIds.size() == before) continue;
    Query self;
    self.Eq("id", e.Id);
    auto st = e.AccountIds.empty()
                  ? DeleteRow<BillExport>(tx, self)
                  : SetColumns<BillExport>(tx, self, {{"account_ids", Arg(common::ToJson(e.AccountIds))}});
    if (!st) return st;
  }
  return Ok();
}

// ---- step 9: chat robots ----
// Removes the deleted account, domain and units from a scope's lists.
bool PruneLists(const deletedReference& ref, std::vector<std::string>& domains, std::vector<std::string>& units,
                std::vector<std::string>& accounts) {
  auto before = domains.size() + units.size() + accounts.size();
  if (!ref.account.empty()) std::erase(accounts, ref.account);
  if (!ref.domain.empty()) std::erase(domains, ref.domain);
  std::erase_if(units, [&](const std::string& u) { return ref.units.contains(u); });
  return domains.size() + units.size() + accounts.size() != before;
}

Status deleteRobotReferences(Session& tx, deletedReference& ref) {
  auto robots = tx.Find<RobotWebhook>(Query().Eq("user_id", ref.owner));
  if (!robots) return Fail(robots.error());
  for (auto& r : *robots) {
    auto scope = tx.Take<RobotWebhookScope>(Query().Eq("robot_webhook_id", r.Id));
    if (!scope) return Fail(scope.error());
    if (scope->has_value()) {
      auto& s = **scope;
      bool restricted = !s.Domains.empty() || !s.Units.empty() || !s.Accounts.empty();
      if (PruneLists(ref, s.Domains, s.Units, s.Accounts)) {
        auto st = SetColumns<RobotWebhookScope>(tx, Query().Eq("id", s.ID),
                                                {{"domains_json", Arg(common::ToJson(s.Domains))},
                                                 {"units_json", Arg(common::ToJson(s.Units))},
                                                 {"accounts_json", Arg(common::ToJson(s.Accounts))}});
        if (!st) return st;
        // A restricted robot must not become unrestricted.
        if (restricted && s.Domains.empty() && s.Units.empty() && s.Accounts.empty()) {
          st = SetColumns<RobotWebhook>(tx, Query().Eq("id", r.Id), {{"status", Arg("disabled")}});
          if (!st) return st;
        }
      }
    }
    auto chats = tx.Find<RobotChatBinding>(Query().Eq("robot_webhook_id", r.Id));
    if (!chats) return Fail(chats.error());
    for (auto& c : *chats) {
      bool had = !c.Domains.empty() || !c.Units.empty() || !c.Accounts.empty();
      bool lists = PruneLists(ref, c.Domains, c.Units, c.Accounts);
      Includes dims_only;
      dims_only.Dimensions = c.Dimensions;
      auto pr = ref.pruneJSON(ref.owner, common::ToJson(dims_only));
      if (!pr) return Fail(pr.error());
      bool dims = false;
      if (pr->Changed) {
        auto back = common::FromJson<Includes>(pr->Raw);
        if (!back) return Fail(back.error());
        c.Dimensions = std::move(back->Dimensions);
        dims = true;
      }
      if (!lists && !dims && !pr->Drop) continue;
      std::vector<std::pair<std::string, SqlValue>> cols{{"domains_json", Arg(common::ToJson(c.Domains))},
                                                         {"units_json", Arg(common::ToJson(c.Units))},
                                                         {"accounts_json", Arg(common::ToJson(c.Accounts))},
                                                         {"dimensions_json", Arg(common::ToJson(c.Dimensions))}};
      if (pr->Drop || (had && c.Domains.empty() && c.Units.empty() && c.Accounts.empty())) {
        cols.emplace_back("status", Arg("disabled"));
      }
      if (auto st = SetColumns<RobotChatBinding>(tx, Query().Eq("id", c.ID), cols); !st) return st;
    }
  }
  return Ok();
}

}  // namespace

Status deleteLiveReferences(Session& tx, deletedReference& ref) {
  using Step = Status (*)(Session&, deletedReference&);
  for (Step step : {deleteReferenceGrants, deleteVTagRuleReferences, deleteMappingReferences, deleteBudgetReferences,
                    deleteNotificationReferences, deleteDashboardReferences, deleteAnomalyReferences,
                    deleteExportReferences, deleteRobotReferences}) {
    if (auto st = step(tx, ref); !st) return st;
  }
  return Ok();
}

Status deleteAccountReferences(Session& tx, std::string_view user_id, std::string_view account_id) {
  deletedReference ref;
  ref.owner = user_id;
  ref.account = account_id;
  if (auto st = deleteLiveReferences(tx, ref); !st) return st;
  Query q;
  q.Eq("user_id", user_id).Eq("account_id", account_id);
  if (auto st = DeleteRow<VTagMappingGroup>(tx, q); !st) return st;
  if (auto st = DeleteRow<VTagResourceMark>(tx, q); !st) return st;
  if (auto st = DeleteRow<VTagDimMark>(tx, q); !st) return st;
  if (auto st = DeleteRow<ResourceInventory>(tx, q); !st) return st;
  return DeleteRow<AnomalySummary>(tx, q);
}

Status DeleteDomainCascade(Session& s, std::string_view user_id, std::string_view domain_id) {
  if (user_id.empty() || domain_id.empty()) return Fail(nerr::BadDomainId());
  return s.Transaction([&](Tx& tx) -> Status {
    auto d = tx.First<Domain>(Query().Eq("id", domain_id).Eq("user_id", user_id).Lock());
    if (!d) return Fail(d.error());
    deletedReference ref;
    ref.owner = user_id;
    ref.domain = domain_id;
    for (const auto& [id, unit] : d->UnitsById) ref.units.insert(id);
    if (auto st = deleteLiveReferences(tx, ref); !st) return st;
    Query own;
    own.Eq("user_id", user_id).Eq("domain_id", domain_id);
    if (auto st = DeleteRow<MonthlyMappingV2>(tx, own); !st) return st;
    if (auto st = DeleteRow<ResourceMapping>(tx, own); !st) return st;
    return DeleteRow<Domain>(tx, Query().Eq("id", domain_id).Eq("user_id", user_id));
  });
}

Status DeleteUnitCascade(Session& s, std::string_view user_id, std::string_view domain_id, std::string_view unit_id) {
  if (user_id.empty() || domain_id.empty() || unit_id.empty()) return Fail(nerr::BadUnit());
  return s.Transaction([&](Tx& tx) -> Status {
    Query self;
    self.Eq("user_id", user_id).Eq("id", domain_id);
    auto d = tx.First<Domain>(Query(self).Lock());
    if (!d) return Fail(d.error());
    auto unit = d->UnitsById.find(std::string(unit_id));
    if (unit == d->UnitsById.end()) return Fail(nerr::BadUnit());
    deletedReference ref;
    ref.owner = user_id;
    ref.units.insert(std::string(unit_id));
    const std::string prefix = unit->second.Name + "/";
    for (const auto& [id, u] : d->UnitsById) {
      if (u.Name.starts_with(prefix)) ref.units.insert(id);
    }
    if (auto st = deleteLiveReferences(tx, ref); !st) return st;
    // The mapping step may have rewritten the domain's rulesets and mounts.
    auto again = tx.First<Domain>(self);
    if (!again) return Fail(again.error());
    for (const auto& id : ref.units) again->UnitsById.erase(id);
    return SetColumns<Domain>(tx, self, {{"units_by_id", Arg(common::ToJson(again->UnitsById))}});
  });
}

Status DeleteVTagCascade(Session& s, std::string_view user_id, std::string_view key_id, std::string_view value_id) {
  if (user_id.empty() || key_id.empty()) {
    return Fail(nerr::BadRequest(Error::Plain("missing virtual tag identity")));
  }
  return s.Transaction([&](Tx& tx) -> Status {
    auto key = tx.First<VTagKey>(Query().Eq("user_id", user_id).Eq("id", key_id).Lock());
    if (!key) return Fail(key.error());
    deletedReference ref;
    ref.owner = user_id;
    ref.tagID = key_id;
    ref.tagName = key->Key;
    ref.valueID = value_id;
    if (!value_id.empty()) {
      bool found = false;
      for (const auto& v : key->Values) {
        if (v.Id != value_id) continue;
        ref.valueName = v.Value;
        found = true;
      }
      if (!found) return Fail(nerr::BadRequest(Error::Plain("virtual tag value does not exist")));
    }
    if (auto st = deleteLiveReferences(tx, ref); !st) return st;
    if (auto st = DeleteVTagMappingGroup(tx, user_id, "", key_id, value_id); !st) return st;
    if (auto st = deleteVTagMark(tx, VTagMarkTable::kResource, user_id, key_id, value_id); !st) return st;
    if (auto st = deleteVTagMark(tx, VTagMarkTable::kDim, user_id, key_id, value_id); !st) return st;
    if (!value_id.empty()) return deleteVTagValueRecord(tx, user_id, key_id, value_id);
    auto n = tx.Exec(
        "UPDATE accounts SET ext = ext #- ARRAY['vtagKeyMode', ?::text], updated_at = now() "
        "WHERE user_id = ? AND jsonb_typeof(ext -> 'vtagKeyMode') = 'object' "
        "AND jsonb_exists(ext -> 'vtagKeyMode', ?::text)",
        key_id, user_id, key_id);
    if (!n) return Fail(n.error());
    return DeleteRow<VTagKey>(tx, Query().Eq("id", key_id).Eq("user_id", user_id));
  });
}

}  // namespace nurv::base
