// Reader: the cost questions about an account's Kubernetes clusters,
// answered from the stored cost rows (k8s_bill) and the registry
// (k8s_cluster) of one provider database: clusters with their month totals,
// namespaces, cost rows and trends. Also the small period and key helpers
// the bill services share.
//
// A month that has daily rows is always answered from its daily rows.
//
// Thread safety: holds only the database handle; every operation is a read
// and may run from any number of threads.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/db/orm/db.h"
#include "base/model/amount.h"
#include "error/error.h"
#include "k8s/records.h"

namespace nurv::k8s {

struct ListBillReq {
  std::string Month;
  std::string From;
  std::string To;
  std::string Granularity;
  std::string ClusterId;
  std::string Namespace;
  std::string ToCurrency;  // for the bill services
  std::optional<bool> IncludeIdle;
  static void Describe(common::RecordBuilder<ListBillReq>& b);
  bool includeIdle() const { return !IncludeIdle || *IncludeIdle; }
};

struct MoM {
  base::Amount Curr;
  std::optional<base::Amount> Prev;
  static void Describe(common::RecordBuilder<MoM>& b);
};

struct ClusterSummary {
  std::string ClusterId;
  std::string ClusterName;
  std::string Currency;
  std::string AccountId;
  std::string AccountName;
  std::string AccountType;
  MoM Total;
  base::Amount Idle;
  int64_t NamespaceCount = 0;
  bool Active = false;
  std::optional<common::Time> LastSyncedAt;
  std::string Version;
  std::string ClusterType;
  std::string CreatedAt;
  std::optional<ClusterStats> Stats;
  static void Describe(common::RecordBuilder<ClusterSummary>& b);
};

struct NamespaceSummary {
  std::string ClusterId;
  std::string Namespace;
  std::string Currency;
  double Total = 0;
  bool IsIdle = false;
  static void Describe(common::RecordBuilder<NamespaceSummary>& b);
};

struct TrendPoint {
  std::string Timestamp;
  std::string Currency;
  double Total = 0;
  double Idle = 0;
  double Invoice = 0;
  double Gross = 0;
  double Coupon = 0;
  static void Describe(common::RecordBuilder<TrendPoint>& b);
};

struct TrendGroupPoint {
  std::string Timestamp;
  std::string GroupKey;
  std::string SubKey;
  std::string Currency;
  double Total = 0;
  double Invoice = 0;
  static void Describe(common::RecordBuilder<TrendGroupPoint>& b);
};

struct K8sBillView {
  std::string ClusterId;
  std::string ClusterName;
  std::string Namespace;
  std::string WorkloadKind;
  std::string Workload;
  std::string Category;
  std::string Product;
  std::string ResourceId;
  std::string NodeInstanceId;
  bool IsIdle = false;
  bool Estimated = false;
  double Weight = 0;
  k8s::Labels Labels;
  std::vector<K8sDim> Dims;
  base::Bill Bill;
  static void Describe(common::RecordBuilder<K8sBillView>& b);
};

K8sBillView ToView(const K8sBill& row);

class Reader {
 public:
  explicit Reader(base::Session* db) : db_(db) {}

  Result<std::vector<ClusterSummary>> ListClusters(std::string_view account, std::string_view month) const;
  // cluster empty: every cluster.
  Result<std::vector<NamespaceSummary>> ListNamespaces(std::string_view account, std::string_view month,
                                                       std::string_view cluster) const;
  Result<std::vector<K8sBill>> ListBills(std::string_view account, const ListBillReq& req) const;
  Result<std::vector<TrendPoint>> ListTrend(std::string_view account, std::string_view granularity,
                                            std::string_view from, std::string_view to,
                                            std::string_view cluster) const;
  Result<std::vector<TrendGroupPoint>> ListTrendGrouped(std::string_view account, std::string_view granularity,
                                                        std::string_view from, std::string_view to,
                                                        std::string_view cluster, std::string_view group_by,
                                                        std::string_view label_key) const;

  // The rows of a month: its daily rows when it has any (daily set), else
  // the rows stamped with the month. Never fails: a failed probe counts as
  // no daily rows.
  struct Window {
    base::Sql Condition;
    bool Daily = false;
  };
  Window MonthWindow(std::string_view account, std::string_view month) const;

 private:
  struct ClusterRow {
    std::string ClusterId, ClusterName, Currency;
    double Total = 0, Idle = 0;
  };
  Result<std::map<std::string, ClusterRow>> ClusterRows(std::string_view account, std::string_view month) const;
  std::map<std::string, K8sCluster> ClusterRegistry(std::string_view account) const;
  Result<int64_t> NamespaceCount(std::string_view account, std::string_view month, std::string_view cluster) const;

  base::Session* db_;
};

// The month before a YYYY-MM month; empty for any other text.
std::string PrevMonth(std::string_view month);
// The day before a YYYY-MM-DD day; otherwise PrevMonth.
std::string PrevPeriod(std::string_view period);
// Cluster, namespace, workload kind, workload, product and resource joined with ":".
std::string BillKey(const K8sBill& row);
// For daily ranges a month bound widens to its days ("-01", "-31").
std::pair<std::string, std::string> RangeBounds(std::string_view granularity, std::string_view from,
                                                std::string_view to);
// "k=v;" per label in key order; empty without labels.
std::string LabelFingerprint(const k8s::Labels& labels);
// One monthly row per distinct row (key, category, node, idle, labels),
// amounts summed exactly, by payment, largest first.
std::vector<K8sBill> RollupDailyToMonth(const std::vector<K8sBill>& rows, std::string_view month);
// A YYYY-MM text with a month from 01 to 12.
bool IsMonthText(std::string_view month);

}  // namespace nurv::k8s
