#include "k8s/reader.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include <fmt/format.h>

#include "common/zoned_time.h"

namespace nurv::k8s {

using base::Sql;

void ListBillReq::Describe(common::RecordBuilder<ListBillReq>& b) {
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, From, "from");
  NURV_FIELD(b, To, "to");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, ClusterId, "clusterId");
  NURV_FIELD(b, Namespace, "namespace");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, IncludeIdle, "includeIdle");
}

void MoM::Describe(common::RecordBuilder<MoM>& b) {
  NURV_FIELD(b, Curr, "curr");
  NURV_FIELD(b, Prev, "prev").OmitEmpty();
}

void ClusterSummary::Describe(common::RecordBuilder<ClusterSummary>& b) {
  NURV_FIELD(b, ClusterId, "clusterId");
  NURV_FIELD(b, ClusterName, "clusterName");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, AccountId, "accountId").OmitEmpty();
  NURV_FIELD(b, AccountName, "accountName").OmitEmpty();
  NURV_FIELD(b, AccountType, "accountType").OmitEmpty();
  NURV_FIELD(b, Total, "total");
  NURV_FIELD(b, Idle, "idle");
  NURV_FIELD(b, NamespaceCount, "namespaceCount");
  NURV_FIELD(b, Active, "active");
  NURV_FIELD(b, LastSyncedAt, "lastSyncedAt").OmitEmpty();
  NURV_FIELD(b, Version, "version").OmitEmpty();
  NURV_FIELD(b, ClusterType, "clusterType").OmitEmpty();
  NURV_FIELD(b, CreatedAt, "createdAt").OmitEmpty();
  NURV_FIELD(b, Stats, "stats").OmitEmpty();
}

void NamespaceSummary::Describe(common::RecordBuilder<NamespaceSummary>& b) {
  NURV_FIELD(b, ClusterId, "clusterId");
  NURV_FIELD(b, Namespace, "namespace");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, Total, "total");
  NURV_FIELD(b, IsIdle, "isIdle");
}

void TrendPoint::Describe(common::RecordBuilder<TrendPoint>& b) {
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, Total, "total");
  NURV_FIELD(b, Idle, "idle");
  NURV_FIELD(b, Invoice, "invoice");
  NURV_FIELD(b, Gross, "gross");
  NURV_FIELD(b, Coupon, "coupon");
}

void TrendGroupPoint::Describe(common::RecordBuilder<TrendGroupPoint>& b) {
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, GroupKey, "groupKey");
  NURV_FIELD(b, SubKey, "subKey");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, Total, "total");
  NURV_FIELD(b, Invoice, "invoice");
}

void K8sBillView::Describe(common::RecordBuilder<K8sBillView>& b) {
  NURV_FIELD(b, ClusterId, "clusterId");
  NURV_FIELD(b, ClusterName, "clusterName");
  NURV_FIELD(b, Namespace, "namespace");
  NURV_FIELD(b, WorkloadKind, "workloadKind");
  NURV_FIELD(b, Workload, "workload");
  NURV_FIELD(b, Category, "category");
  NURV_FIELD(b, Product, "product");
  NURV_FIELD(b, ResourceId, "resourceId");
  NURV_FIELD(b, NodeInstanceId, "nodeInstanceId").OmitEmpty();
  NURV_FIELD(b, IsIdle, "isIdle");
  NURV_FIELD(b, Estimated, "estimated");
  NURV_FIELD(b, Weight, "weight");
  NURV_FIELD(b, Labels, "labels").OmitEmpty();
  NURV_FIELD(b, Dims, "dims").OmitEmpty();
  NURV_EMBED(b, Bill);
}

K8sBillView ToView(const K8sBill& row) {
  K8sBillView v;
  v.Bill = base::NewBill(row.Base.Granularity, row.Base.Timestamp, row.Base.Currency);
  v.Bill.Price->Total = row.Gross.ToDouble();
  v.Bill.Invoice.Curr->Total = row.Invoice.ToDouble();
  v.Bill.Coupon->Total = row.Coupon.ToDouble();
  v.Bill.Payment.Curr->Total = row.Payment.ToDouble();
  v.ClusterId = row.ClusterId;
  v.ClusterName = row.ClusterName;
  v.Namespace = row.Namespace;
  v.WorkloadKind = row.WorkloadKind;
  v.Workload = row.Workload;
  v.Category = row.Base.Category;
  v.Product = row.Product;
  v.ResourceId = row.ResourceId;
  v.NodeInstanceId = row.NodeInstanceId;
  v.IsIdle = row.IsIdle;
  v.Estimated = row.Estimated;
  v.Weight = row.Weight;
  v.Labels = row.Labels;
  v.Dims = row.Dims;
  return v;
}

namespace {

double Num(std::string_view text) {
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

bool Digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The conditions shared by the trend reads.
Sql RangeConditions(std::string_view account, std::string_view granularity, std::string_view from,
                    std::string_view to, std::string_view cluster) {
  auto [lo, hi] = RangeBounds(granularity, from, to);
  Sql s("account_id = ? AND granularity = ?", std::string(account), std::string(granularity));
  if (!lo.empty()) s.Add(" AND \"timestamp\" >= ").BindValue(lo);
  if (!hi.empty()) s.Add(" AND \"timestamp\" <= ").BindValue(hi);
  if (!cluster.empty()) s.Add(" AND cluster_id = ").BindValue(std::string(cluster));
  return s;
}

}  // namespace

bool IsMonthText(std::string_view m) {
  if (m.size() != 7 || m[4] != '-' || !Digits(m.substr(0, 4)) || !Digits(m.substr(5, 2))) return false;
  int month = (m[5] - '0') * 10 + (m[6] - '0');
  return month >= 1 && month <= 12;
}

std::string PrevMonth(std::string_view month) {
  if (!IsMonthText(month)) return "";
  int y = 0, m = 0;
  std::from_chars(month.data(), month.data() + 4, y);
  std::from_chars(month.data() + 5, month.data() + 7, m);
  if (--m == 0) {
    m = 12;
    --y;
  }
  return fmt::format("{:04}-{:02}", y, m);
}

std::string PrevPeriod(std::string_view period) {
  auto t = common::ParseTimeLayout(common::TimeLayout::kDay, period);
  if (!t) return PrevMonth(period);
  int64_t sec = t->time.UnixSec();
  int64_t days = (sec >= 0 ? sec / 86400 : -((-sec + 86399) / 86400)) - 1;
  int64_t y = 0;
  int m = 0, d = 0;
  common::CivilFromDays(days, y, m, d);
  return fmt::format("{:04}-{:02}-{:02}", y, m, d);
}

std::string BillKey(const K8sBill& r) {
  return fmt::format("{}:{}:{}:{}:{}:{}", r.ClusterId, r.Namespace, r.WorkloadKind, r.Workload, r.Product,
                     r.ResourceId);
}

std::pair<std::string, std::string> RangeBounds(std::string_view granularity, std::string_view from,
                                                std::string_view to) {
  std::string lo(from), hi(to);
  if (granularity == "daily") {
    if (lo.size() == 7) lo += "-01";
    if (hi.size() == 7) hi += "-31";
  }
  return {lo, hi};
}

std::string LabelFingerprint(const k8s::Labels& labels) {
  std::string out;
  for (const auto& [k, v] : labels) out += k + "=" + v + ";";
  return out;
}

std::vector<K8sBill> RollupDailyToMonth(const std::vector<K8sBill>& rows, std::string_view month) {
  std::vector<K8sBill> out;
  std::unordered_map<std::string, size_t> at;
  const char sep = 31;
  for (const auto& r : rows) {
    std::string key = BillKey(r) + sep + r.Base.Category + sep + r.NodeInstanceId + sep + (r.IsIdle ? "1" : "0") +
                      sep + LabelFingerprint(r.Labels);
    auto [it, fresh] = at.emplace(key, out.size());
    if (fresh) {
      K8sBill m = r;
      m.Base.Granularity = "monthly";
      m.Base.Timestamp = std::string(month);
      m.Weight = 0;
      m.Estimated = false;
      m.Invoice = m.Gross = m.Coupon = m.Payment = common::Decimal();
      out.push_back(std::move(m));
    }
    K8sBill& m = out[it->second];
    m.Invoice += r.Invoice;
    m.Gross += r.Gross;
    m.Coupon += r.Coupon;
    m.Payment += r.Payment;
    if (r.Estimated) m.Estimated = true;
  }
  std::stable_sort(out.begin(), out.end(), [](const K8sBill& a, const K8sBill& b) { return a.Payment > b.Payment; });
  return out;
}

Reader::Window Reader::MonthWindow(std::string_view account, std::string_view month) const {
  // Only a real month takes the pattern path: any other text would become a
  // LIKE pattern of its own ("2024-0_" spans ten months).
  if (IsMonthText(month)) {
    std::string pattern = std::string(month) + "-%";
    auto probe = db_->Exec(
        "SELECT 1 FROM k8s_bill WHERE account_id = ? AND granularity = 'daily' AND \"timestamp\" LIKE ? LIMIT 1",
        std::string(account), pattern);
    if (probe && !probe->empty()) {
      return {Sql("granularity = ? AND \"timestamp\" LIKE ?", std::string("daily"), pattern), true};
    }
  }
  return {Sql("\"timestamp\" = ?", std::string(month)), false};
}

Result<std::map<std::string, Reader::ClusterRow>> Reader::ClusterRows(std::string_view account,
                                                                      std::string_view month) const {
  Sql s("SELECT cluster_id, max(cluster_name), max(currency), COALESCE(sum(payment), 0), "
        "COALESCE(sum(payment) FILTER (WHERE is_idle), 0) FROM k8s_bill WHERE account_id = ? AND ",
        std::string(account));
  s.Add(MonthWindow(account, month).Condition).Add(" GROUP BY cluster_id");
  auto rows = db_->Exec(s);
  if (!rows) return Fail(rows.error());
  std::map<std::string, ClusterRow> out;
  for (size_t i = 0; i < rows->size(); ++i) {
    ClusterRow r{std::string(rows->Text(i, 0)), std::string(rows->Text(i, 1)), std::string(rows->Text(i, 2)),
                 Num(rows->Text(i, 3)), Num(rows->Text(i, 4))};
    out.emplace(r.ClusterId, std::move(r));
  }
  return out;
}

std::map<std::string, K8sCluster> Reader::ClusterRegistry(std::string_view account) const {
  std::map<std::string, K8sCluster> out;
  auto rows = db_->Find<K8sCluster>(base::Query().Where(Sql("account_id = ?", std::string(account))));
  if (!rows) return out;
  for (auto& r : *rows) out.emplace(r.ClusterId, std::move(r));
  return out;
}

Result<int64_t> Reader::NamespaceCount(std::string_view account, std::string_view month,
                                       std::string_view cluster) const {
  Sql s("SELECT count(DISTINCT namespace) FROM k8s_bill WHERE account_id = ? AND cluster_id = ? AND NOT is_idle AND ",
        std::string(account), std::string(cluster));
  s.Add(MonthWindow(account, month).Condition);
  auto rows = db_->Exec(s);
  if (!rows) return Fail(rows.error());
  return rows->Int(0, 0);
}

Result<std::vector<ClusterSummary>> Reader::ListClusters(std::string_view account, std::string_view month) const {
  auto curr = ClusterRows(account, month);
  if (!curr) return Fail(curr.error());
  auto prev = ClusterRows(account, PrevMonth(month));
  if (!prev) return Fail(prev.error());
  auto registry = ClusterRegistry(account);
  std::vector<ClusterSummary> out;
  for (const auto& [id, row] : *curr) {
    auto count = NamespaceCount(account, month, id);
    if (!count) return Fail(count.error());
    ClusterSummary s;
    s.ClusterId = id;
    s.ClusterName = row.ClusterName;
    s.Currency = row.Currency;
    s.NamespaceCount = *count;
    s.Total.Curr = base::NewAmount(row.Currency);
    s.Total.Curr.Total = row.Total;
    if (auto p = prev->find(id); p != prev->end()) {
      s.Total.Prev = base::NewAmount(p->second.Currency);
      s.Total.Prev->Total = p->second.Total;
    }
    s.Idle = base::NewAmount(row.Currency);
    s.Idle.Total = row.Idle;
    s.Active = true;
    if (auto r = registry.find(id); r != registry.end()) {
      s.Active = r->second.Active;
      s.LastSyncedAt = r->second.LastSyncedAt;
      s.Version = r->second.Version;
      s.ClusterType = r->second.ClusterType;
      s.CreatedAt = r->second.CreatedAt;
      s.Stats = r->second.Stats;
    }
    out.push_back(std::move(s));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const ClusterSummary& a, const ClusterSummary& b) { return a.Total.Curr.Total > b.Total.Curr.Total; });
  return out;
}

Result<std::vector<NamespaceSummary>> Reader::ListNamespaces(std::string_view account, std::string_view month,
                                                             std::string_view cluster) const {
  Sql s("SELECT cluster_id, namespace, bool_or(is_idle), max(currency), COALESCE(sum(payment), 0) AS total "
        "FROM k8s_bill WHERE account_id = ? AND ",
        std::string(account));
  s.Add(MonthWindow(account, month).Condition);
  if (!cluster.empty()) s.Add(" AND cluster_id = ").BindValue(std::string(cluster));
  s.Add(" GROUP BY cluster_id, namespace ORDER BY total DESC");
  auto rows = db_->Exec(s);
  if (!rows) return Fail(rows.error());
  std::vector<NamespaceSummary> out;
  for (size_t i = 0; i < rows->size(); ++i) {
    out.push_back({std::string(rows->Text(i, 0)), std::string(rows->Text(i, 1)), std::string(rows->Text(i, 3)),
                   Num(rows->Text(i, 4)), rows->Text(i, 2) == "t"});
  }
  return out;
}

Result<std::vector<K8sBill>> Reader::ListBills(std::string_view account, const ListBillReq& req) const {
  base::Query q;
  q.Where(Sql("account_id = ?", std::string(account)));
  bool daily = false;
  if (!req.From.empty() || !req.To.empty()) {
    std::string gran = req.Granularity.empty() ? "monthly" : req.Granularity;
    auto [lo, hi] = RangeBounds(gran, req.From, req.To);
    q.Where(Sql("granularity = ?", gran));
    if (!lo.empty()) q.Where(Sql("\"timestamp\" >= ?", lo));
    if (!hi.empty()) q.Where(Sql("\"timestamp\" <= ?", hi));
  } else if (!req.Month.empty()) {
    auto w = MonthWindow(account, req.Month);
    q.Where(std::move(w.Condition));
    daily = w.Daily;
  }
  if (!req.ClusterId.empty()) q.Where(Sql("cluster_id = ?", req.ClusterId));
  if (!req.Namespace.empty()) q.Where(Sql("namespace = ?", req.Namespace));
  if (!req.includeIdle()) q.Where(Sql("NOT is_idle"));
  q.Order(Sql("payment DESC"));
  auto rows = db_->Find<K8sBill>(q);
  if (!rows) return Fail(rows.error());
  if (daily) return RollupDailyToMonth(*rows, req.Month);
  return std::move(*rows);
}

Result<std::vector<TrendPoint>> Reader::ListTrend(std::string_view account, std::string_view granularity,
                                                  std::string_view from, std::string_view to,
                                                  std::string_view cluster) const {
  Sql s("SELECT \"timestamp\", max(currency), COALESCE(sum(payment), 0), "
        "COALESCE(sum(payment) FILTER (WHERE is_idle), 0), COALESCE(sum(invoice), 0), COALESCE(sum(gross), 0), "
        "COALESCE(sum(coupon), 0) FROM k8s_bill WHERE ");
  s.Add(RangeConditions(account, granularity, from, to, cluster));
  s.Add(" GROUP BY \"timestamp\" ORDER BY \"timestamp\"");
  auto rows = db_->Exec(s);
  if (!rows) return Fail(rows.error());
  std::vector<TrendPoint> out;
  for (size_t i = 0; i < rows->size(); ++i) {
    out.push_back({std::string(rows->Text(i, 0)), std::string(rows->Text(i, 1)), Num(rows->Text(i, 2)),
                   Num(rows->Text(i, 3)), Num(rows->Text(i, 4)), Num(rows->Text(i, 5)), Num(rows->Text(i, 6))});
  }
  return out;
}

Result<std::vector<TrendGroupPoint>> Reader::ListTrendGrouped(std::string_view account, std::string_view granularity,
                                                              std::string_view from, std::string_view to,
                                                              std::string_view cluster, std::string_view group_by,
                                                              std::string_view label_key) const {
  const std::string idle(kIdle);
  Sql group, sub;
  if (group_by == "label") {
    group = Sql("CASE WHEN is_idle THEN ? ELSE COALESCE(NULLIF(labels->>?, ''), ?) END", idle,
                std::string(label_key), std::string("__nolabel__"));
    sub = Sql("CASE WHEN is_idle THEN ? ELSE product END", idle);
  } else if (group_by == "product") {
    group = Sql("product");
    sub = Sql("CASE WHEN is_idle THEN ? ELSE namespace END", idle);
  } else {
    group = Sql("CASE WHEN is_idle THEN ? ELSE namespace END", idle);
    sub = Sql("CASE WHEN is_idle THEN ? ELSE product END", idle);
  }
  Sql s("SELECT \"timestamp\", ");
  s.Add(group).Add(" AS group_key, ").Add(sub).Add(" AS sub_key, max(currency), COALESCE(sum(payment), 0), ");
  s.Add("COALESCE(sum(invoice), 0) FROM k8s_bill WHERE ");
  s.Add(RangeConditions(account, granularity, from, to, cluster));
  if (group_by == "namespace") s.Add(" AND namespace <> ").BindValue(std::string(kShared));
  s.Add(" GROUP BY \"timestamp\", group_key, sub_key ORDER BY \"timestamp\"");
  auto rows = db_->Exec(s);
  if (!rows) return Fail(rows.error());
  std::vector<TrendGroupPoint> out;
  for (size_t i = 0; i < rows->size(); ++i) {
    out.push_back({std::string(rows->Text(i, 0)), std::string(rows->Text(i, 1)), std::string(rows->Text(i, 2)),
                   std::string(rows->Text(i, 3)), Num(rows->Text(i, 4)), Num(rows->Text(i, 5))});
  }
  return out;
}

}  // namespace nurv::k8s
