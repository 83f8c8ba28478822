// The cost brief: a short, machine-readable statement of one month's recorded
// spending (payment total and its change, the largest accounts and
// services, and notes on what the numbers do and do not mean).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv::bill {

struct CostBriefRequest {
  std::string Scope;  // "all" (empty) or "account"
  std::string AccountId;
  std::string Month;     // YYYY-MM; empty for the current month
  std::string Currency;  // empty for the user's
  std::string RbacAccessId;
};

struct CostBriefItem {
  std::string Id;
  std::string Name;
  std::string Provider;
  double Amount = 0;
  double Previous = 0;
  double Delta = 0;
  double SharePct = 0;
};

struct CostBriefUsage {
  std::string Item;
  std::string Unit;
  double Current = 0;
  double Previous = 0;
};

struct CostBriefResource {
  std::string Id;
  std::string Name;
  std::string Service;
  double Amount = 0;
  double Previous = 0;
  double Delta = 0;
  std::vector<CostBriefUsage> Usage;
};

struct CostBrief {
  std::string Scope;
  std::string AccountId;
  std::string Month;
  std::string Currency;
  std::string Metric = "payment";
  bool PartialMonth = false;
  bool DataAvailable = false;
  bool ComparisonAvailable = false;
  std::string SyncStatus = "unknown";
  std::string GeneratedAt;
  std::string DataThrough;
  double Amount = 0;
  double Previous = 0;
  double Delta = 0;
  std::optional<double> DeltaPct;
  std::vector<CostBriefItem> TopAccounts;
  std::vector<CostBriefItem> TopServices;
  std::optional<double> ServiceCoveragePct;
  std::vector<CostBriefResource> TopResources;
  std::string ResourceStatus = "not_requested";
  std::vector<std::string> Notes;
};

// The service groups of a brief while they are summed.
struct BriefService {
  std::string Key;
  std::string Name;
  double Current = 0;
  double Previous = 0;
};

// Rounded to 2 decimals, half away from zero.
double briefRound(double v);
// One item: amounts rounded, delta of the unrounded amounts, share of the
// total (0 for a total of 0).
CostBriefItem briefItem(std::string id, std::string name, std::string provider, double amount, double previous,
                        double total);
// By amount descending, equal amounts by id; the first `limit` kept.
void topBriefItems(std::vector<CostBriefItem>& items, size_t limit);
// The five largest services as items of the total.
std::vector<CostBriefItem> finishBriefServices(const std::vector<BriefService>& services, double total);
// The brief's top services, coverage, change and closing notes.
void FinishBrief(CostBrief& brief, const std::vector<BriefService>& services);

}  // namespace nurv::bill
