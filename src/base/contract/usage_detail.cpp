#include "base/contract/usage_detail.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>
#include <unordered_map>
#include <unordered_set>

#include "base/contract/usage_v2.h"
#include "common/json_in.h"
#include "common/round.h"

namespace nurv::base {

void UsageDetailSegment::Describe(common::RecordBuilder<UsageDetailSegment>& b) {
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, Start, "start");
  NURV_FIELD(b, End, "end");
}

void UsageDetailSort::Describe(common::RecordBuilder<UsageDetailSort>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Desc, "desc");
}

void UsageDetailColumnFilter::Describe(common::RecordBuilder<UsageDetailColumnFilter>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Value, "value");
}

void UsageDetailPageReq::Describe(common::RecordBuilder<UsageDetailPageReq>& b) {
  NURV_FIELD(b, SkipMetadata, "skipMetadata").OmitEmpty();
  NURV_FIELD(b, Segments, "segments").OmitEmpty();
  NURV_FIELD(b, Page, "page");
  NURV_FIELD(b, PageSize, "pageSize");
  NURV_FIELD(b, Sorting, "sorting");
  NURV_FIELD(b, GlobalFilter, "globalFilter");
  NURV_FIELD(b, ColumnFilters, "columnFilters");
}


using common::Decimal;

// ---- Segments -----------------------------------------------------------------------

namespace {
// A date of exactly YYYY-MM-DD (daily) or YYYY-MM (monthly, its first day).
std::optional<std::chrono::sys_days> ParseSegmentDate(std::string_view text, bool monthly) {
  const size_t want = monthly ? 7 : 10;
  if (text.size() != want) return std::nullopt;
  auto num = [&](size_t pos, size_t len, int& out) {
    for (size_t i = pos; i < pos + len; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
    }
    return std::from_chars(text.data() + pos, text.data() + pos + len, out).ec == std::errc();
  };
  int y = 0, m = 0, d = 1;
  if (!num(0, 4, y) || text[4] != '-' || !num(5, 2, m)) return std::nullopt;
  if (!monthly && (text[7] != '-' || !num(8, 2, d))) return std::nullopt;
  std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(m)),
                                  std::chrono::day(static_cast<unsigned>(d))};
  if (!ymd.ok()) return std::nullopt;
  return std::chrono::sys_days(ymd);
}
}  // namespace

Status UsageDetailPageReq::ValidateSegments() const {
  auto fail = [](const char* msg) { return Fail(Error::Plain(msg)); };
  if (Segments.size() > kMaxUsageDetailSegments) return fail("too many usage detail segments");
  std::optional<std::chrono::sys_days> prev_end;
  for (const auto& s : Segments) {
    bool monthly = s.Granularity == kMonthly;
    if (!monthly && s.Granularity != kDaily) return fail("invalid usage granularity");
    auto start = ParseSegmentDate(s.Start, monthly);
    if (!start) return fail("invalid usage segment start");
    auto end = ParseSegmentDate(s.End, monthly);
    if (!end) return fail("invalid usage segment end");
    if (monthly) {
      auto ymd = std::chrono::year_month_day(*end);
      end = std::chrono::sys_days(ymd.year() / ymd.month() / std::chrono::last);
    }
    if (*end < *start || (prev_end && *start <= *prev_end)) {
      return fail("usage segments must be ordered and disjoint");
    }
    prev_end = end;
  }
  return Ok();
}

// ---- Scope --------------------------------------------------------------------------

void UsageDetailScope::Add(std::function<void()> close) {
  std::lock_guard<std::mutex> lock(mu_);
  closers_.push_back(std::move(close));
}

void UsageDetailScope::Close() {
  std::vector<std::function<void()>> closers;
  {
    std::lock_guard<std::mutex> lock(mu_);
    closers.swap(closers_);
  }
  {
    std::lock_guard<std::mutex> lock(once_mu_);
    once_.reset();
  }
  for (auto& c : closers) {
    if (c) c();
  }
}

Result<std::shared_ptr<void>> UsageDetailScope::Once(const std::function<Result<std::shared_ptr<void>>()>& make) {
  std::lock_guard<std::mutex> lock(once_mu_);
  if (once_) return once_;
  auto made = make();
  if (!made) return made;
  once_ = *made;
  return once_;
}

// ---- Hydration ------------------------------------------------------------------------

std::string UsageSourceLocator(std::string_view source_id, size_t position) {
  std::string out(source_id);
  out += '\x1f';
  out += std::to_string(position);
  return out;
}

namespace {
void Collect(const std::shared_ptr<UsageByGroup>& g, std::unordered_set<const UsageByGroup*>& seen,
             std::vector<std::shared_ptr<UsageByGroup>>& out) {
  if (!g || !g->DeferredDetail || !seen.insert(g.get()).second) return;
  Collect(g->DeferredDetail->Previous, seen, out);
  out.push_back(g);
}

double ReplayTransforms(double invoice, const std::vector<UsageOrderTransform>& transforms) {
  for (const auto& t : transforms) {
    Decimal v = Decimal::FromDouble(invoice);
    if (!t.Discount) v = v.Round(6);
    invoice = (v * t.Rate).Round(6).ToDouble();
  }
  return invoice;
}
}  // namespace

Status HydrateUsageDetails(const std::vector<std::shared_ptr<UsageByGroup>>& selected) {
  std::vector<std::shared_ptr<UsageByGroup>> groups;
  std::unordered_set<const UsageByGroup*> seen;
  for (const auto& g : selected) Collect(g, seen, groups);
  if (groups.empty()) return Ok();

  // Keys per loader, each once, loaders in first-seen order.
  std::vector<UsageDetailLoader*> loaders;
  std::unordered_map<UsageDetailLoader*, std::vector<std::string>> keys;
  std::unordered_map<UsageDetailLoader*, std::unordered_set<std::string>> asked;
  for (const auto& g : groups) {
    const auto& d = *g->DeferredDetail;
    if (d.EmptyCurrent) continue;
    if (!d.Loader) return Fail(Error::Plain("usage detail source unavailable"));
    auto* l = d.Loader.get();
    if (!keys.contains(l)) loaders.push_back(l);
    if (asked[l].insert(d.Key).second) keys[l].push_back(d.Key);
  }
  std::unordered_map<UsageDetailLoader*, std::map<std::string, UsageDetailData>> answers;
  for (auto* l : loaders) {
    auto got = l->LoadUsageDetails(keys[l]);
    if (!got) return Fail(got.error());
    answers[l] = std::move(*got);
  }

  for (const auto& g : groups) {
    auto detail = g->DeferredDetail;
    g->UsageByUnit.clear();
    g->PriceByUnit.clear();
    g->RunningPeriodByUnit.clear();
    g->OrderList.clear();
    if (!detail->EmptyCurrent) {
      const auto& answer = answers[detail->Loader.get()];
      auto it = answer.find(detail->Key);
      if (it == answer.end()) return Fail(Error::Plain("usage detail source changed or missing"));
      const auto& data = it->second;
      g->UsageByUnit = CopyPairs(data.Usage);
      g->PriceByUnit = CopyPairs(data.Price);
      g->RunningPeriodByUnit = CopyPairs(data.Running);
      g->OrderList.assign(data.Orders.begin(), data.Orders.end());
      for (auto& o : g->OrderList) o.Invoice = ReplayTransforms(o.Invoice, detail->OrderTransforms);
    }
    g->DeferredDetail = nullptr;
    if (detail->Previous) PairRowUnits(*g, *detail->Previous);
  }
  for (const auto& g : groups) {
    for (auto& p : g->UsageByUnit) {
      p->Curr = common::RoundFloat64(p->Curr, 6);
      p->Prev = common::RoundFloat64(p->Prev, 6);
      p->Est = common::RoundFloat64(p->Est, 6);
    }
  }
  return Ok();
}

// ---- Lean JSON ------------------------------------------------------------------------------

namespace {
class UnitStripper {
 public:
  explicit UnitStripper(std::string_view in) : in_(in) { out_.reserve(std::min<size_t>(in.size(), 2048)); }

  void Value() {
    Space();
    if (pos_ >= in_.size()) return;
    char c = in_[pos_];
    if (c == '{') {
      Object();
    } else if (c == '[') {
      Array();
    } else if (c == '"') {
      out_.append(StringToken());
    } else {
      size_t start = pos_;
      while (pos_ < in_.size() && !IsDelim(in_[pos_])) ++pos_;
      out_.append(in_.substr(start, pos_ - start));
    }
  }
  std::string Take() { return std::move(out_); }

 private:
  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  static bool IsDelim(char c) { return IsSpace(c) || c == ',' || c == ']' || c == '}' || c == ':'; }
  void Space() {
    while (pos_ < in_.size() && IsSpace(in_[pos_])) ++pos_;
  }
  // The string token as written, quotes included.
  std::string_view StringToken() {
    size_t start = pos_++;
    while (pos_ < in_.size() && in_[pos_] != '"') pos_ += in_[pos_] == '\\' ? 2 : 1;
    ++pos_;
    return in_.substr(start, pos_ - start);
  }
  // Passes over one value: brackets of both kinds count as one depth,
  // strings are skipped whole.
  void Skip() {
    Space();
    if (pos_ >= in_.size()) return;
    char c = in_[pos_];
    if (c == '"') {
      StringToken();
      return;
    }
    if (c != '{' && c != '[') {
      while (pos_ < in_.size() && !IsDelim(in_[pos_])) ++pos_;
      return;
    }
    int depth = 0;
    while (pos_ < in_.size()) {
      c = in_[pos_];
      if (c == '"') {
        StringToken();
        continue;
      }
      ++pos_;
      if (c == '{' || c == '[') ++depth;
      if ((c == '}' || c == ']') && --depth == 0) return;
    }
  }
  static bool Dropped(std::string_view token) {
    std::string name;
    if (token.find('\\') == std::string_view::npos) {
      name.assign(token.substr(1, token.size() - 2));
    } else if (auto doc = common::JsonDoc::Parse(token)) {
      name = doc->root().GetString();
    }
    return name == "usageByUnit" || name == "priceByUnit" || name == "quantityByUnit" ||
           name == "runningPeriodByUnit";
  }
  void Object() {
    out_ += '{';
    ++pos_;
    bool first = true;
    for (;;) {
      Space();
      if (pos_ >= in_.size()) return;
      if (in_[pos_] == '}') {
        ++pos_;
        break;
      }
      if (in_[pos_] == ',') {
        ++pos_;
        continue;
      }
      auto name = StringToken();
      Space();
      ++pos_;  // ':'
      if (Dropped(name)) {
        Skip();
        continue;
      }
      if (!first) out_ += ',';
      first = false;
      out_.append(name);
      out_ += ':';
      Value();
    }
    out_ += '}';
  }
  void Array() {
    out_ += '[';
    ++pos_;
    bool first = true;
    for (;;) {
      Space();
      if (pos_ >= in_.size()) return;
      if (in_[pos_] == ']') {
        ++pos_;
        break;
      }
      if (in_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (!first) out_ += ',';
      first = false;
      Value();
    }
    out_ += ']';
  }

  std::string_view in_;
  size_t pos_ = 0;
  std::string out_;
};
}  // namespace

Result<std::string> stripUsageUnitJSON(std::string_view raw) {
  // Checked without building a document: the lean pass strips every record.
  if (!nlohmann::json::accept(raw)) return Fail(Error::Plain("invalid usage source JSON"));
  UnitStripper s(raw);
  s.Value();
  return s.Take();
}

}  // namespace nurv::base
