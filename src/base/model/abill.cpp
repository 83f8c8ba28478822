#include "base/model/abill.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>

#include "base/model/abill_rows.h"
#include "base/model/account.h"
#include "base/model/md5.h"
#include "base/core/slope.h"
#include "common/json_writer.h"
#include "common/round.h"

namespace nurv::base {

using common::Decimal;

// ---- Group keys ----------------------------------------------------------------

void GroupKey::Describe(common::RecordBuilder<GroupKey>& b) {
  NURV_FIELD(b, Key, "key");
  NURV_FIELD(b, Desc, "desc");
}

void DedupeGroupKeys(GroupKeyList& keys) {
  GroupKeyList out;
  std::unordered_map<std::string, size_t> index;
  for (const auto& k : keys) {
    GroupKey t{std::string(common::TrimSpace(k.Key)), std::string(common::TrimSpace(k.Desc))};
    if (t.Key.empty()) continue;
    auto [it, fresh] = index.emplace(t.Key, out.size());
    if (fresh) {
      out.push_back(std::move(t));
    } else {
      out[it->second].Desc = std::move(t.Desc);
    }
  }
  keys = std::move(out);
}

void SortByKeyAsc(GroupKeyList& keys) { std::sort(keys.begin(), keys.end()); }

void SortByKeyDesc(GroupKeyList& keys) { std::sort(keys.begin(), keys.end(), std::greater<>()); }

// ---- Dimension values and row ids ------------------------------------------------

void ABillGroupRowDim::Describe(common::RecordBuilder<ABillGroupRowDim>& b) {
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, GroupKey, "groupKey");
}

namespace {

// Dimension lists hold a handful of entries; longer ones are sorted on the heap.
constexpr size_t kInlineDims = 16;

// The dimensions in id order: by name, equal names in list order.
class SortedDims {
 public:
  explicit SortedDims(const ABillGroupRowDimList& dims) : n_(dims.size()) {
    const ABillGroupRowDim** p = inline_;
    if (n_ > kInlineDims) {
      heap_.resize(n_);
      p = heap_.data();
    }
    for (size_t i = 0; i < n_; ++i) p[i] = &dims[i];
    if (n_ > kInlineDims) {
      std::stable_sort(p, p + n_, [](const ABillGroupRowDim* a, const ABillGroupRowDim* b) {
        return a->GroupBy < b->GroupBy;
      });
      return;
    }
    // Insertion sort: stable, and one comparison per entry when the list is
    // already in order, as adapters usually build it.
    for (size_t i = 1; i < n_; ++i) {
      const ABillGroupRowDim* d = p[i];
      size_t j = i;
      for (; j > 0 && d->GroupBy < p[j - 1]->GroupBy; --j) p[j] = p[j - 1];
      p[j] = d;
    }
  }
  const ABillGroupRowDim* const* begin() const { return n_ > kInlineDims ? heap_.data() : inline_; }
  const ABillGroupRowDim* const* end() const { return begin() + n_; }

 private:
  size_t n_;
  const ABillGroupRowDim* inline_[kInlineDims];
  std::vector<const ABillGroupRowDim*> heap_;
};

// Bytes the JSON writer escapes or has to inspect: controls, quotation mark,
// backslash, <, >, & and everything outside ASCII.
constexpr std::array<bool, 256> kNeedsWriter = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) {
    t[c] = c < 0x20 || c >= 0x80 || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&';
  }
  return t;
}();

bool IsPlain(std::string_view s) {
  for (unsigned char c : s) {
    if (kNeedsWriter[c]) return false;
  }
  return true;
}

// The text a row id is the digest of: the JSON writer's form of the
// dimensions in id order (an array of {"groupBy","groupKey":{"key","desc"}}),
// written straight into `out`. Values the writer would leave as they are are
// copied in one go; any other list goes through the writer's escaping. The
// row-id tests hold both forms to the writer's output.
void AppendIdText(std::string& out, const ABillGroupRowDimList& dims) {
  static constexpr std::string_view kOpen = R"({"groupBy":)";
  static constexpr std::string_view kKey = R"(,"groupKey":{"key":)";
  static constexpr std::string_view kDesc = R"(,"desc":)";
  static constexpr std::string_view kClose = "}}";
  const SortedDims sorted(dims);
  bool plain = true;
  size_t size = 2 + (dims.empty() ? 0 : dims.size() - 1);  // brackets and commas
  for (const ABillGroupRowDim* d : sorted) {
    plain = plain && IsPlain(d->GroupBy) && IsPlain(d->GroupKey.Key) && IsPlain(d->GroupKey.Desc);
    size += kOpen.size() + kKey.size() + kDesc.size() + kClose.size() + 6 + d->GroupBy.size() +
            d->GroupKey.Key.size() + d->GroupKey.Desc.size();
  }
  if (plain) {
    const size_t at = out.size();
    out.resize(at + size);
    char* p = out.data() + at;
    auto put = [&p](std::string_view v) {
      std::memcpy(p, v.data(), v.size());
      p += v.size();
    };
    auto quoted = [&p, &put](std::string_view v) {
      *p++ = '"';
      put(v);
      *p++ = '"';
    };
    *p++ = '[';
    bool first = true;
    for (const ABillGroupRowDim* d : sorted) {
      if (!first) *p++ = ',';
      first = false;
      put(kOpen);
      quoted(d->GroupBy);
      put(kKey);
      quoted(d->GroupKey.Key);
      put(kDesc);
      quoted(d->GroupKey.Desc);
      put(kClose);
    }
    *p++ = ']';
    return;
  }
  out.reserve(out.size() + size + 16);
  out.push_back('[');
  bool first = true;
  for (const ABillGroupRowDim* d : sorted) {
    if (!first) out.push_back(',');
    first = false;
    out.append(kOpen);
    common::AppendJsonString(out, d->GroupBy);
    out.append(kKey);
    common::AppendJsonString(out, d->GroupKey.Key);
    out.append(kDesc);
    common::AppendJsonString(out, d->GroupKey.Desc);
    out.append(kClose);
  }
  out.push_back(']');
}

// A per-thread buffer for the texts that are hashed, so that an id costs no
// allocation but its own; one that grew for an unusually long list is let go.
// One at a time per thread: the buffer is shared.
class Scratch {
 public:
  Scratch() : buf_(Buffer()) { buf_.clear(); }
  ~Scratch() {
    if (buf_.capacity() > kKeep) std::string().swap(buf_);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::string& operator*() { return buf_; }
  std::string* operator->() { return &buf_; }

 private:
  static constexpr size_t kKeep = 64 * 1024;
  static std::string& Buffer() {
    thread_local std::string buf;
    return buf;
  }
  std::string& buf_;
};

std::string IdOfText(std::string_view prefix, std::string_view text) {
  std::string id;
  id.reserve(prefix.size() + 32);
  id.append(prefix);
  AppendMd5Hex(id, text);
  return id;
}

}  // namespace

std::string GetId(const ABillGroupRowDimList& dims) {
  Scratch text;
  AppendIdText(*text, dims);
  return IdOfText("dim-", *text);
}

std::string ValueId(const ABillGroupRowDimList& dims) {
  // The "name\0key" strings side by side in one buffer, sorted as views.
  Scratch joined;
  std::vector<std::string_view> parts;
  parts.reserve(dims.size());
  std::vector<size_t> ends;
  ends.reserve(dims.size());
  for (const auto& d : dims) {
    joined->append(d.GroupBy);
    joined->push_back('\0');
    joined->append(d.GroupKey.Key);
    ends.push_back(joined->size());
  }
  size_t begin = 0;
  for (size_t end : ends) {
    parts.emplace_back(joined->data() + begin, end - begin);
    begin = end;
  }
  std::sort(parts.begin(), parts.end());
  std::string text;
  text.reserve(joined->size() + 3 * parts.size() + 2);
  text.push_back('[');
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text.push_back(',');
    common::AppendJsonString(text, parts[i]);
  }
  text.push_back(']');
  return IdOfText("dimv-", text);
}

const ABillGroupRowDim* GetDim(const ABillGroupRowDimList& dims, std::string_view group_by) {
  for (const auto& d : dims) {
    if (d.GroupBy == group_by) return &d;
  }
  return nullptr;
}

std::vector<Dimension> ToDimList(const ABillGroupRowDimList& dims) {
  std::vector<Dimension> out;
  out.reserve(dims.size());
  for (const auto& d : dims) {
    Dimension f;
    f.Key = d.GroupBy;
    f.Values = {d.GroupKey.Key};
    out.push_back(std::move(f));
  }
  return out;
}

std::unordered_map<std::string, const ABillGroupRowDimList*> ByIdMap(const ABillGroupRowDimListSet& set) {
  std::unordered_map<std::string, const ABillGroupRowDimList*> out;
  for (const auto& dims : set) out[GetId(dims)] = &dims;
  return out;
}

void VTag::Describe(common::RecordBuilder<VTag>& b) {
  NURV_FIELD(b, Key, "key");
  NURV_FIELD(b, KeyId, "keyId");
  NURV_FIELD(b, Value, "value");
  NURV_FIELD(b, ValueId, "valueId");
}

// ---- Rows and groups ----------------------------------------------------------------

void ABillGroupRow::Describe(common::RecordBuilder<ABillGroupRow>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Dims, "dims");
  NURV_EMBED(b, Bill);
}

ABillGroupRow ABillGroupRow::Copy() const {
  ABillGroupRow r;
  r.Dims = Dims;
  r.Bill = Bill.Copy();
  return r;
}

ABillGroupRowList Copy(const ABillGroupRowList& rows) {
  ABillGroupRowList out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back(r.Copy());
  return out;
}

void ATagGroupRow::Describe(common::RecordBuilder<ATagGroupRow>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Dims, "dims");
  NURV_FIELD(b, VTagList, "vTagList");
}

ATagGroupRow ATagGroupRow::Copy() const {
  ATagGroupRow r;
  r.Dims = Dims;
  return r;
}

void ABillGroup::Describe(common::RecordBuilder<ABillGroup>& b) {
  NURV_EMBED(b, Bill);
  NURV_FIELD(b, GroupKey, "groupKey");
  NURV_FIELD(b, Rows, "rows");
  NURV_FIELD(b, ResourceCount, "resourceCount");
}

ABillGroup NewABillGroup(std::string_view key, std::string_view desc, std::string_view granularity,
                         std::string_view ts, std::string_view currency) {
  ABillGroup g;
  g.Bill = NewBill(granularity, ts, currency);
  g.GroupKey = GroupKey{std::string(key), std::string(desc)};
  g.Rows.emplace();
  return g;
}

std::unordered_map<std::string, ABillGroupRow*> ABillGroup::GroupByMap() {
  std::unordered_map<std::string, ABillGroupRow*> out;
  if (Rows) {
    for (auto& r : *Rows) out[r.Id] = &r;
  }
  return out;
}

ABillGroupRow* ABillGroup::GetRow(std::string_view id) {
  if (!Rows) return nullptr;
  for (auto& r : *Rows) {
    if (r.GetId() == id) return &r;
  }
  return nullptr;
}

ABillGroup ABillGroup::Copy() const {
  ABillGroup g;
  g.Bill = Bill.Copy();
  g.GroupKey = GroupKey;
  g.ResourceCount = ResourceCount;
  if (Rows) g.Rows = base::Copy(*Rows);
  return g;
}

double ABillGroup::DisRate() const { return Bill.DisRateForBill(); }

// ---- Lists of groups ----------------------------------------------------------------

void SortByTsAsc(ABillGroupList& groups) {
  std::sort(groups.begin(), groups.end(),
            [](const ABillGroup& a, const ABillGroup& b) { return a.Bill.Timestamp < b.Bill.Timestamp; });
}

void SortByTsDesc(ABillGroupList& groups) {
  std::sort(groups.begin(), groups.end(),
            [](const ABillGroup& a, const ABillGroup& b) { return a.Bill.Timestamp > b.Bill.Timestamp; });
}

namespace {

template <class F>
Decimal SumRounded(const ABillGroupList& groups, F&& value) {
  Decimal sum;
  for (const auto& g : groups) sum += Decimal::FromDouble(value(g.Bill));
  return sum.Round(2);
}

}  // namespace

Decimal Invoice(const ABillGroupList& groups) {
  return SumRounded(groups, [](const base::Bill& b) { return Bill::TotalOf(b.Invoice.Curr); });
}

Decimal Payment(const ABillGroupList& groups) {
  return SumRounded(groups, [](const base::Bill& b) { return Bill::TotalOf(b.Payment.Curr); });
}

Decimal Coupon(const ABillGroupList& groups) {
  return SumRounded(groups, [](const base::Bill& b) { return Bill::TotalOf(b.Coupon); });
}

Decimal DisAmountTotal(const ABillGroupList& groups) {
  Decimal sum;
  for (const auto& g : groups) {
    sum += Decimal::FromDouble(Bill::TotalOf(g.Bill.Price)) - Decimal::FromDouble(Bill::TotalOf(g.Bill.Invoice.Curr));
  }
  return sum.Round(2);
}

double DisRateLatest(const ABillGroupList& groups) { return groups.empty() ? 1 : groups.back().DisRate(); }

const ABillGroup* GetGroup(const ABillGroupList& groups, std::string_view key) {
  for (const auto& g : groups) {
    if (g.GroupKey.Key == key) return &g;
  }
  return nullptr;
}

namespace {
constexpr std::string_view kRedUp = R"(<span style="color:red">&#9650;</span>)";
constexpr std::string_view kGreenDown = R"(<span style="color:green">&#9660;</span>)";
constexpr std::string_view kFlat = "\u2796";
}  // namespace

std::string InvoiceSlopeIcon(double slope) {
  if (slope > 0) return std::string(kRedUp);
  if (slope < 0) return std::string(kGreenDown);
  return std::string(kFlat);
}

// A rising discount rate means less discount: the inverse colours.
std::string DisRateSlopeIcon(double slope) {
  if (slope > 0) return std::string(kGreenDown);
  if (slope < 0) return std::string(kRedUp);
  return std::string(kFlat);
}

std::string CalcInvoiceSlopAsIcon(const ABillGroupList& groups) {
  std::vector<double> v;
  v.reserve(groups.size());
  for (const auto& g : groups) v.push_back(Bill::TotalOf(g.Bill.Invoice.Curr));
  return InvoiceSlopeIcon(CalcSlope(v, 0.5));
}

std::string CalcDisRateSlopAsIcon(const ABillGroupList& groups) {
  std::vector<double> v;
  v.reserve(groups.size());
  for (const auto& g : groups) v.push_back(g.DisRate());
  return DisRateSlopeIcon(CalcSlope(v, 0.5));
}

// ---- The account bill ----------------------------------------------------------------

void TagCoverage::Describe(common::RecordBuilder<TagCoverage>& b) {
  NURV_FIELD(b, PaymentForTag, "paymentForTag");
  NURV_FIELD(b, PaymentTotal, "paymentTotal");
  NURV_FIELD(b, ResourceCountCovered, "resourceCountCovered");
  NURV_FIELD(b, ResourceCountTotal, "resourceCountTotal");
}

void ABill::Describe(common::RecordBuilder<ABill>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_EMBED(b, Bill);
  NURV_FIELD(b, RateList, "rateList");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, Groups, "groups");
  NURV_FIELD(b, UserDiscount, "userDiscount");
  NURV_FIELD(b, TagCoverage, "tagCoverage");
}

ABill NewABill(const Account& account, std::string_view ts, std::string_view granularity,
               std::string_view currency, std::string_view group_by) {
  ABill b;
  b.Id = account.Id;
  b.Name = account.Name;
  b.Type = account.Type;
  b.Bill = NewBill(granularity, ts, currency);
  b.GroupBy = group_by;
  return b;
}

ABillGroup& ABill::NewGroup(std::string_view key, std::string_view desc) {
  ABillGroup g;
  g.Bill = NewBill(Bill.Granularity, Bill.Timestamp, Bill.Currency);
  g.GroupKey = GroupKey{std::string(key), std::string(desc)};
  Groups.push_back(std::move(g));
  return Groups.back();
}

ABillGroup* ABill::GetGroup(std::string_view key) {
  for (auto& g : Groups) {
    if (g.GroupKey.Key == key) return &g;
  }
  return nullptr;
}

GroupKeyList ABill::GroupKeys() const {
  GroupKeyList out;
  out.reserve(Groups.size());
  for (const auto& g : Groups) out.push_back(g.GroupKey);
  return out;
}

std::unordered_map<std::string, ABillGroup*> ABill::GroupByMap() {
  std::unordered_map<std::string, ABillGroup*> out;
  out.reserve(Groups.size());
  for (auto& g : Groups) out[g.GroupKey.Key] = &g;
  return out;
}

ABill ABill::Copy() const {
  ABill c;
  c.Id = Id;
  c.Name = Name;
  c.Type = Type;
  c.GroupBy = GroupBy;
  c.Bill = Bill.Copy();
  c.Groups.reserve(Groups.size());
  for (const auto& g : Groups) c.Groups.push_back(g.Copy());
  return c;
}

namespace {

double InvoiceTotal(const ABillGroup& g) { return Bill::TotalOf(g.Bill.Invoice.Curr); }
double PaymentTotal(const ABillGroup& g) { return Bill::TotalOf(g.Bill.Payment.Curr); }

}  // namespace

void ABill::Finish() {
  Bill.ZeroAmounts();
  for (auto& g : Groups) {
    Bill.AddBill(g.Bill);
    g.Bill.Round();
  }
  Bill.Round();
  SortByInvoiceDesc();
  if (!RateList) RateList.emplace();
}

namespace {

// Last month's rows of one group by the text their id is the digest of.
// Equal texts give equal ids, so comparing texts finds the rows that ids
// would, without digesting every row of both months. Reused across groups.
class RowTextIndex {
 public:
  // Indexes `rows`, which must outlive the look-ups; of equal texts the
  // later row is kept.
  void Build(const ABillGroupRowList& rows) {
    rows_ = &rows;
    texts_.clear();
    ends_.clear();
    hashes_.clear();
    ends_.reserve(rows.size());
    hashes_.reserve(rows.size());
    internal::ForEachRowFetchingAhead(rows, [this](const ABillGroupRow& r) {
      const size_t begin = texts_.size();
      AppendIdText(texts_, r.Dims);
      ends_.push_back(texts_.size());
      hashes_.push_back(Hash(std::string_view(texts_).substr(begin)));
    });
    // Open addressing with linear probing, at most half full.
    slots_.assign(std::bit_ceil(std::max<size_t>(16, 2 * rows.size())), kEmpty);
    for (size_t i = 0; i < rows.size(); ++i) {
      size_t& slot = Probe(Text(i), hashes_[i]);
      slot = i;
    }
  }

  const ABillGroupRow* Find(const ABillGroupRowDimList& dims) {
    probe_.clear();
    AppendIdText(probe_, dims);
    const size_t slot = Probe(probe_, Hash(probe_));
    return slot == kEmpty ? nullptr : &(*rows_)[slot];
  }

 private:
  static constexpr size_t kEmpty = static_cast<size_t>(-1);

  static size_t Hash(std::string_view text) { return std::hash<std::string_view>{}(text); }

  std::string_view Text(size_t i) const {
    const size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(texts_).substr(begin, ends_[i] - begin);
  }

  // The slot holding `text`, else the empty slot where it belongs.
  size_t& Probe(std::string_view text, size_t hash) {
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      size_t& slot = slots_[at];
      if (slot == kEmpty || (hashes_[slot] == hash && Text(slot) == text)) return slot;
    }
  }

  const ABillGroupRowList* rows_ = nullptr;
  std::string texts_;           // every row's text, one after the other
  std::vector<size_t> ends_;    // where each row's text ends
  std::vector<size_t> hashes_;  // each row's text hash
  std::vector<size_t> slots_;   // row indexes, kEmpty where free
  std::string probe_;
};

}  // namespace

void ABill::WithLastMonth(const ABill* last_month) {
  if (last_month == nullptr) return;
  // Indexes of this bill's groups by key, taken before any group is added;
  // the room reserved for the added groups keeps the viewed keys in place.
  Groups.reserve(Groups.size() + last_month->Groups.size());
  std::unordered_map<std::string_view, size_t> mine;
  mine.reserve(Groups.size());
  for (size_t i = 0; i < Groups.size(); ++i) mine[Groups[i].GroupKey.Key] = i;
  RowTextIndex last_rows;
  for (const auto& lg : last_month->Groups) {
    auto it = mine.find(lg.GroupKey.Key);
    if (it == mine.end()) {
      ABillGroup g = NewABillGroup(lg.GroupKey.Key, lg.GroupKey.Desc, Bill.Granularity, Bill.Timestamp,
                                   Bill.Currency);
      g.Bill.ApplyLast(&lg.Bill);
      Groups.push_back(std::move(g));
      continue;
    }
    ABillGroup& g = Groups[it->second];
    g.Bill.ApplyLast(&lg.Bill);
    if (!g.Rows || g.Rows->empty() || !lg.Rows || lg.Rows->empty()) continue;
    // Rows are matched by their dimension ids, which need not be assigned yet.
    last_rows.Build(*lg.Rows);
    internal::ForEachRowFetchingAhead(*g.Rows, [&last_rows](ABillGroupRow& r) {
      if (const ABillGroupRow* m = last_rows.Find(r.Dims)) r.Bill.ApplyLast(&m->Bill);
    });
  }
}

void ABill::WithYesterday(const ABill* yesterday) {
  if (yesterday == nullptr) return;
  // The first group of each key, groups added here included, as GetGroup
  // would find it; the room reserved for the added groups keeps the viewed
  // keys in place.
  Groups.reserve(Groups.size() + yesterday->Groups.size());
  std::unordered_map<std::string_view, size_t> first;
  first.reserve(Groups.capacity());
  for (size_t i = 0; i < Groups.size(); ++i) first.try_emplace(Groups[i].GroupKey.Key, i);
  for (const auto& yg : yesterday->Groups) {
    if (auto it = first.find(yg.GroupKey.Key); it != first.end()) {
      Groups[it->second].Bill.ApplyLast(&yg.Bill);
      continue;
    }
    ABillGroup g = NewABillGroup(yg.GroupKey.Key, yg.GroupKey.Desc, Bill.Granularity, Bill.Timestamp, Bill.Currency);
    g.Bill.ApplyLast(&yg.Bill);
    Groups.push_back(std::move(g));
    first.try_emplace(Groups.back().GroupKey.Key, Groups.size() - 1);
  }
}

void ABill::SkipZero() {
  Bill.RoundPrec(2);
  // Kept groups and rows move up in place; the rows of a dropped group are
  // dropped with it, unexamined.
  size_t kept = 0;
  for (size_t i = 0; i < Groups.size(); ++i) {
    ABillGroup& g = Groups[i];
    g.Bill.RoundPrec(2);
    if (g.Bill.IsZeroAtPrecision(2)) continue;
    if (!g.Rows) g.Rows.emplace();
    ABillGroupRowList& rows = *g.Rows;
    size_t kept_rows = 0;
    for (size_t j = 0; j < rows.size(); ++j) {
      rows[j].Bill.RoundPrec(2);
      if (rows[j].Bill.IsZeroAtPrecision(2)) continue;
      if (kept_rows != j) rows[kept_rows] = std::move(rows[j]);
      ++kept_rows;
    }
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(kept_rows), rows.end());
    if (kept != i) Groups[kept] = std::move(g);
    ++kept;
  }
  Groups.erase(Groups.begin() + static_cast<std::ptrdiff_t>(kept), Groups.end());
}

void ABill::SortByInvoiceDesc() {
  std::sort(Groups.begin(), Groups.end(),
            [](const ABillGroup& a, const ABillGroup& b) { return InvoiceTotal(a) > InvoiceTotal(b); });
}

void ABill::SortByPaymentDesc() {
  std::sort(Groups.begin(), Groups.end(),
            [](const ABillGroup& a, const ABillGroup& b) { return PaymentTotal(a) > PaymentTotal(b); });
}

void ABill::SortByAbnormalDesc() {
  auto abnormal = [](const ABillGroup& g) {
    const double curr = InvoiceTotal(g);
    if (g.Bill.Invoice.Prev) return std::fabs(curr - g.Bill.Invoice.Prev->Total);
    return std::fabs(curr);
  };
  std::sort(Groups.begin(), Groups.end(), [&](const ABillGroup& a, const ABillGroup& b) {
    const double x = abnormal(a), y = abnormal(b);
    if (x != y) return x > y;
    return a.GroupKey.Key < b.GroupKey.Key;
  });
}

int64_t ABill::ResourceCount() const {
  int64_t n = 0;
  for (const auto& g : Groups) n += g.ResourceCount;
  return n;
}

double ABill::DisRate() const { return Bill.DisRateForBill(); }

std::string ABill::DisRateString() const { return DisRateText(DisRate()); }

double ABill::DisAmount() const {
  const double p = Bill::TotalOf(Bill.Price);
  const double i = Bill::TotalOf(Bill.Invoice.Curr);
  if (p == 0 || i == 0 || std::fabs(i) >= std::fabs(p)) return 0;
  return common::RoundFloat64(std::fabs(p - i), 4);
}

}  // namespace nurv::base
