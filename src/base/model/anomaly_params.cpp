// Element ids, look-ups with defaults and the element updates of the anomaly
// parameter records.
#include <algorithm>

#include <fmt/format.h>

#include "base/core/crypto_util.h"
#include "base/model/anomaly_records.h"

namespace nurv::base {

namespace {

ParamsOnDemand OnDemandDefault(int64_t window, int64_t season, int64_t new_normal) {
  ParamsOnDemand p;
  p.Enabled = true;
  p.WindowSize = window;
  p.Alpha = 0.8;
  p.Beta = 0.1;
  p.Gamma = 0.1;
  p.ConfidenceLevel = 0.95;
  p.SeasonLen = season;
  p.Sensitivity = 100;
  p.NewNormalDays = new_normal;
  p.MinThreshold = 10;
  p.MinIncreaseThreshold = 30;
  return p;
}

ParamsSubscription SubscriptionDefault(int64_t window) {
  ParamsSubscription p;
  p.Enabled = true;
  p.TrendSensitivity = 100;
  p.WindowSize = window;
  return p;
}

void AppendSorted(std::vector<std::string>& values, const std::string& v) {
  values.push_back(v);
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
}

std::string HexOfBase64Json(const Includes& in) {
  auto b64 = Base64Encode(common::ToJson(in));
  std::string out;
  out.reserve(b64.size() * 2);
  for (unsigned char c : b64) out += fmt::format("{:02x}", c);
  return out;
}

// The group key with the all-groups label made empty.
std::string WholeBillKey(const std::string& group_by, const std::string& group_key) {
  return group_key == AllGroupsLabel(group_by) ? std::string() : group_key;
}

}  // namespace

const ParamsOnDemand ParamsOnDemandDefaultDaily = OnDemandDefault(7, 7, 7);
const ParamsOnDemand ParamsOnDemandDefaultMonthly = OnDemandDefault(3, 6, 3);
const ParamsSubscription ParamsSubscriptionDefaultDaily = SubscriptionDefault(90);
const ParamsSubscription ParamsSubscriptionDefaultMonthly = SubscriptionDefault(3);

const ParamsOnDemand& DefaultOnDemand(std::string_view granularity) {
  return granularity == "monthly" ? ParamsOnDemandDefaultMonthly : ParamsOnDemandDefaultDaily;
}
const ParamsSubscription& DefaultSubscription(std::string_view granularity) {
  return granularity == "monthly" ? ParamsSubscriptionDefaultMonthly : ParamsSubscriptionDefaultDaily;
}

ParamsSubscription ParamsOnDemand::ToSubscription() const {
  ParamsSubscription s;
  s.Enabled = Enabled;
  s.TrendSensitivity = static_cast<double>(Sensitivity);
  s.WindowSize = 90;
  return s;
}

std::string AccountAnomalyParamsEV2Key::GetId() {
  Includes.Normalise();
  std::string k = WholeBillKey(GroupBy, GroupKey);
  std::string g = k.empty() ? std::string(kGroupByTotal) : GroupBy;
  if (!GroupKey.empty()) {
    bool in_dims = false;
    for (auto& d : Includes.Dimensions) {
      if (d.Key != g) continue;
      AppendSorted(d.Values, k);
      in_dims = true;
    }
    bool is_tag = g.starts_with(kTagGroupByPrefix);
    std::string tag_key = is_tag ? g.substr(kTagGroupByPrefix.size()) : std::string();
    if (is_tag && (!Includes.Tag || Includes.Tag->Key == tag_key)) {
      // A tag group-by folds into the filter's tag when it has none or one
      // of the same key, so a second computation finds it there again.
      if (!Includes.Tag) Includes.Tag = Tags{tag_key, std::vector<std::string>{}};
      if (!Includes.Tag->Values) Includes.Tag->Values.emplace();
      AppendSorted(*Includes.Tag->Values, k);
    } else if (!in_dims && g != kGroupByTotal) {
      // Another tag's filter is already there: the group-by itself keys a
      // dimension, found by step one the next time.
      Includes.Dimensions.push_back(Dimension{g, {k}});
    }
    // The appended dimension must sit where the next computation's
    // normalisation would put it, or the two ids differ.
    Includes.Normalise();
  }
  return fmt::format("{}::{}::{}::{}", Granularity, g, k, HexOfBase64Json(Includes));
}

std::string AccountAnomalyParamsEV2Key::GetIdForApplyToAll() {
  Includes.Normalise();
  return fmt::format("{}::{}::{}", Granularity, kGroupByTotal, HexOfBase64Json(Includes));
}

bool AccountAnomalyParamsEV2Key::Compare(AccountAnomalyParamsEV2Key& in) { return GetId() == in.GetId(); }

void AccountAnomalyParamsEV2Key::Normalise() {
  if (GroupKey == AllGroupsLabel(GroupBy)) {
    GroupKey.clear();
    GroupBy = kGroupByTotal;
  }
}

AccountAnomalyParamsEV2* AccountAnomalyParams::GetElement(AccountAnomalyParamsEV2Key& key) {
  for (auto& e : Elements) {
    if (e.Key.Compare(key)) return &e;
  }
  return nullptr;
}

AccountAnomalyParamsEV2* AccountAnomalyParams::GetApplyToAllElement(std::string_view group_by,
                                                                    std::string_view granularity,
                                                                    const base::Includes& includes) {
  if (ApplyToAllElements.empty()) return nullptr;
  AccountAnomalyParamsEV2Key key{std::string(group_by), "", std::string(granularity), includes.Copy()};
  for (auto& e : ApplyToAllElements) {
    if (e.Key.Compare(key)) return &e;
  }
  return nullptr;
}

const ParamsOnDemand* AccountAnomalyParams::GetApplyToAllElementOnDemand(std::string_view group_by,
                                                                         std::string_view granularity,
                                                                         const base::Includes& includes) {
  auto* e = GetApplyToAllElement(group_by, granularity, includes);
  return e && e->HoltWinters.OnDemand ? &*e->HoltWinters.OnDemand : nullptr;
}

const ParamsSubscription* AccountAnomalyParams::GetApplyToAllElementSubscription(
    std::string_view group_by, std::string_view granularity, const base::Includes& includes) {
  auto* e = GetApplyToAllElement(group_by, granularity, includes);
  return e && e->HoltWinters.Subscription ? &*e->HoltWinters.Subscription : nullptr;
}

std::pair<const ParamsOnDemand*, bool> AccountAnomalyParams::GetElementOnDemand(AccountAnomalyParamsEV2Key& key) {
  auto* e = GetElement(key);
  if (e && e->HoltWinters.OnDemand) return {&*e->HoltWinters.OnDemand, false};
  return {&DefaultOnDemand(key.Granularity), true};
}

std::pair<const ParamsSubscription*, bool> AccountAnomalyParams::GetElementSubscription(
    AccountAnomalyParamsEV2Key& key) {
  auto* e = GetElement(key);
  if (e && e->HoltWinters.Subscription) return {&*e->HoltWinters.Subscription, false};
  return {&DefaultSubscription(key.Granularity), true};
}

namespace {
void MergeParams(HoltWintersParams& into, const HoltWintersParams& from) {
  if (from.OnDemand) into.OnDemand = from.OnDemand;
  if (from.Subscription) into.Subscription = from.Subscription;
}
void ClearParams(HoltWintersParams& q, const HoltWintersParams& by) {
  if (by.OnDemand) q.OnDemand.reset();
  if (by.Subscription) q.Subscription.reset();
}
}  // namespace

void AccountAnomalyParams::UpdateElement(const AccountAnomalyParamsEV2* e) {
  if (!e) return;
  auto key = e->Key.Copy();
  if (auto* found = GetElement(key)) {
    MergeParams(found->HoltWinters, e->HoltWinters);
    return;
  }
  auto add = *e;
  add.Key.GroupKey = WholeBillKey(add.Key.GroupBy, add.Key.GroupKey);
  if (add.Key.GroupKey.empty()) add.Key.GroupBy = kGroupByTotal;
  Elements.push_back(std::move(add));
}

void AccountAnomalyParams::UpdateApplyToAllElement(const AccountAnomalyParamsEV2* e) {
  if (!e) return;
  if (auto* found = GetApplyToAllElement(e->Key.GroupBy, e->Key.Granularity, e->Key.Includes)) {
    MergeParams(found->HoltWinters, e->HoltWinters);
  } else {
    ApplyToAllElements.push_back(*e);
  }
  const std::string filter_text = e->Key.Includes.String();
  for (auto& q : Elements) {
    bool match = false;
    if (q.Key.GroupBy == kGroupByTotal) {
      match = q.Key.Includes.String() == filter_text && q.Key.Granularity == e->Key.Granularity;
    } else {
      AccountAnomalyParamsEV2Key k{e->Key.GroupBy, q.Key.GroupKey, e->Key.Granularity, e->Key.Includes.Copy()};
      match = k.GetId() == q.Key.GetId();
    }
    if (match) ClearParams(q.HoltWinters, e->HoltWinters);
  }
}

UnitAnomalyParamsEV2* UnitAnomalyParams::GetElement(const UnitAnomalyParamsEV2Key& key) {
  for (auto& e : Elements) {
    if (e.Key.Compare(key)) return &e;
  }
  return nullptr;
}

UnitAnomalyParamsEV2* UnitAnomalyParams::GetApplyToAllElement(std::string_view group_by,
                                                              std::string_view granularity) {
  for (auto& e : ApplyToAllElements) {
    if (e.Key.Granularity == granularity && e.Key.GroupBy == group_by && e.Key.GroupId.empty()) return &e;
  }
  return nullptr;
}

const ParamsOnDemand* UnitAnomalyParams::GetApplyToAllElementOnDemand(std::string_view group_by,
                                                                      std::string_view granularity) {
  auto* e = GetApplyToAllElement(group_by, granularity);
  return e && e->HoltWinters.OnDemand ? &*e->HoltWinters.OnDemand : nullptr;
}

const ParamsSubscription* UnitAnomalyParams::GetApplyToAllElementSubscription(std::string_view group_by,
                                                                              std::string_view granularity) {
  auto* e = GetApplyToAllElement(group_by, granularity);
  return e && e->HoltWinters.Subscription ? &*e->HoltWinters.Subscription : nullptr;
}

std::pair<const ParamsOnDemand*, bool> UnitAnomalyParams::GetElementOnDemand(const UnitAnomalyParamsEV2Key& key) {
  auto* e = GetElement(key);
  if (e && e->HoltWinters.OnDemand) return {&*e->HoltWinters.OnDemand, false};
  return {&DefaultOnDemand(key.Granularity), true};
}

std::pair<const ParamsSubscription*, bool> UnitAnomalyParams::GetElementSubscription(
    const UnitAnomalyParamsEV2Key& key) {
  auto* e = GetElement(key);
  if (e && e->HoltWinters.Subscription) return {&*e->HoltWinters.Subscription, false};
  return {&DefaultSubscription(key.Granularity), true};
}

void UnitAnomalyParams::UpdateElement(const UnitAnomalyParamsEV2* e) {
  if (!e) return;
  if (auto* found = GetElement(e->Key)) {
    MergeParams(found->HoltWinters, e->HoltWinters);
    return;
  }
  Elements.push_back(*e);
}

void UnitAnomalyParams::UpdateApplyToAllElement(const UnitAnomalyParamsEV2* e) {
  if (!e) return;
  if (auto* found = GetApplyToAllElement(e->Key.GroupBy, e->Key.Granularity)) {
    MergeParams(found->HoltWinters, e->HoltWinters);
  } else {
    ApplyToAllElements.push_back(*e);
  }
  if (e->Key.GroupBy != "unit") return;
  for (auto& q : Elements) {
    if (q.Key.GroupBy == "unit" && q.Key.Granularity == e->Key.Granularity) ClearParams(q.HoltWinters, e->HoltWinters);
  }
}

}  // namespace nurv::base
