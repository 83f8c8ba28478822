#include "rbill/config.h"

#include <array>

#include "common/json_in.h"
#include "common/round.h"

namespace nurv::rbill {

namespace {

constexpr std::array<Config, 13> kConfigs = {{
    {"AlibabaCloud", "alibaba_resource_bill_v2", "pretax_amount", "after_discount_amount"},
    {"Azure", "azure_resource_bill_v2", "cost+credit", "cost"},
    {"GCP", "gcp_resource_bill_v2", "cost+credit", "cost"},
    {"TencentCloud", "tencent_resource_bill_v2", "cash_pay_amount", "real_cost"},
    {"HuaweiCloud", "huawei_resource_bill_v2", "cash_amount", "amount"},
    {"Volcengine", "volc_resource_bill_v2", "payable_amount", "discount_bill_amount"},
    {"BaiduCloud", "baidu_resource_bill_v2", "finance_price", "origin_price"},
    {"UCloud", "ucloud_resource_bill_v2", "amount_real", "amount"},
    {"Ksyun", "ksyun_resource_bill_v2", "cash", "bill_real_amount"},
    {"OracleCloud", "oracle_resource_bill_v2", "billed_cost", "billed_cost"},
    {"Linode", "linode_resource_bill_v2", "total", "total"},
    {"Cloudflare", "cloudflare_resource_bill_v2", "cost", "cost"},
    {"BaishanCloud", "baishan_resource_bill_v2", "cost", "cost"},
}};

std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find(sep, start);
    if (end == std::string_view::npos) end = s.size();
    if (end > start) out.emplace_back(s.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

bool operator==(const Config& a, const Config& b) {
  return a.Key == b.Key && a.Table == b.Table && a.Payment.text() == b.Payment.text() &&
         a.Invoice.text() == b.Invoice.text();
}

std::span<const Config> Configs() { return kConfigs; }

const Config* FindConfig(std::string_view key) {
  for (const auto& c : kConfigs) {
    if (common::EqualFold(c.Key, key)) return &c;
  }
  return nullptr;
}

bool Supports(std::string_view key) { return FindConfig(key) != nullptr; }

std::vector<ResourceIndexSpec> ResourceTopIndexSpecs(const Config& cfg) {
  std::string p(cfg.Table);
  constexpr std::string_view kSuffix = "_resource_bill_v2";
  if (p.ends_with(kSuffix)) p.resize(p.size() - kSuffix.size());
  auto amount_spec = [&](std::string_view what, base::SqlLiteral expr) {
    ResourceIndexSpec s;
    s.Name = "idx_" + p + "_rbill_monthly_" + std::string(what) + "_v1";
    s.Keys.Add("user_id,account_id,timestamp,(").Add(expr).Add(") DESC,nrn ASC,id ASC");
    s.Predicate = base::Sql("granularity='monthly'");
    s.Columns = {"user_id", "account_id", "timestamp", std::string(expr.text()), "nrn", "id", "currency"};
    s.DescAt = 3;
    return s;
  };
  std::vector<ResourceIndexSpec> out;
  out.push_back({"idx_" + p + "_rbill_daily_presence_v1", base::Sql("user_id,account_id,timestamp"),
                 base::Sql("granularity='daily'"), {"user_id", "account_id", "timestamp"}, -1});
  out.push_back({"idx_" + p + "_rbill_monthly_currency_v1", base::Sql("user_id,account_id,timestamp,currency"),
                 base::Sql("granularity='monthly'"), {"user_id", "account_id", "timestamp", "currency"}, -1});
  out.push_back(amount_spec("payment", cfg.Payment));
  if (cfg.Invoice.text() != cfg.Payment.text()) out.push_back(amount_spec("invoice", cfg.Invoice));
  return out;
}

base::Sql CreateIndexStatement(const ResourceIndexSpec& spec, std::string_view schema, std::string_view table) {
  base::Sql s("CREATE INDEX CONCURRENTLY ");
  // Names come from the registry and the catalogue, never from a request.
  s.ConfiguredIdent(spec.Name).Add(" ON ").ConfiguredIdent(schema).Add(".").ConfiguredIdent(table);
  s.Add(" USING btree (").Add(spec.Keys).Add(")");
  if (spec.DescAt >= 0) s.Add(" INCLUDE (currency)");
  s.Add(" WHERE ").Add(spec.Predicate);
  return s;
}

std::string NormalizeIndexPart(std::string_view text) {
  std::string s(text);
  constexpr std::string_view kCast = "::text";
  for (size_t pos; (pos = s.find(kCast)) != std::string::npos;) s.erase(pos, kCast.size());
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == '\t' || c == '\n' || c == ' ' || c == '"' || c == '(' || c == ')') continue;
    out.push_back(c);
  }
  return out;
}

bool MatchesResourceIndex(const ResourceIndexState& state, const ResourceIndexSpec& spec) {
  if (state.Method != "btree") return false;
  if (NormalizeIndexPart(state.Predicate) != NormalizeIndexPart(spec.Predicate.text())) return false;
  auto doc = common::JsonDoc::Parse(state.Columns);
  if (!doc) return false;
  auto cols = doc->root();
  if (!cols.IsArray() || cols.size() != spec.Columns.size()) return false;
  for (size_t i = 0; i < spec.Columns.size(); ++i) {
    auto item = cols.at(i);
    if (!item.IsString()) return false;
    if (NormalizeIndexPart(item.GetString()) != NormalizeIndexPart(spec.Columns[i])) return false;
  }
  size_t nkeys = spec.KeyCount();
  if (state.NKeys < 0 || static_cast<size_t>(state.NKeys) != nkeys) return false;
  auto opts = Split(state.Options, ' ');
  if (opts.size() != nkeys) return false;
  for (size_t i = 0; i < nkeys; ++i) {
    const char* want = static_cast<int>(i) == spec.DescAt ? "3" : "0";
    if (opts[i] != want) return false;
  }
  return true;
}

}  // namespace nurv::rbill
