#include "base/contract/bill_request.h"

#include <algorithm>

#include "base/model/account.h"

namespace nurv::base {

void ABillQuery::Describe(common::RecordBuilder<ABillQuery>& b) {
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, Includes, "includes");
}

bool ABillQuery::HasCondition() const { return !Includes.Dimensions.empty() || Includes.Tag.has_value(); }

bool ABillQuery::HasDim(std::string_view key, std::string_view value) const {
  for (const auto& d : Includes.Dimensions) {
    if (d.Key == key) return d.HasValue(value);
  }
  return false;
}

bool ABillQuery::UseTagBill() const { return HasTagFilter() || GroupBy.starts_with(kTagGroupByPrefix); }

bool ABillQuery::HasTagFilter() const { return Includes.Tag.has_value(); }

std::string ABillQuery::GetTagKey() const {
  if (Includes.Tag) return Includes.Tag->Key;
  if (GroupBy.starts_with(kTagGroupByPrefix)) return GroupBy.substr(kTagGroupByPrefix.size());
  return "";
}

bool ABillQuery::WithVTag() const {
  if (GroupBy.starts_with(kVTagGroupByPrefix)) return true;
  return std::any_of(Includes.Dimensions.begin(), Includes.Dimensions.end(),
                     [](const Dimension& d) { return d.Key.starts_with(kVTagGroupByPrefix); });
}

std::pair<std::string, std::vector<std::string>> ABillQuery::GetVTagKeyAndValues() const {
  std::string key;
  if (GroupBy.starts_with(kVTagGroupByPrefix)) key = GroupBy.substr(kVTagGroupByPrefix.size());
  std::vector<std::string> values;
  for (const auto& d : Includes.Dimensions) {
    if (!d.Key.starts_with(kVTagGroupByPrefix)) continue;
    values.insert(values.end(), d.Values.begin(), d.Values.end());
    key = d.Key.substr(kVTagGroupByPrefix.size());
  }
  return {key, values};
}

Status ABillQuery::WithRbacMeta(const ReqMeta& meta) { return Includes.WithRbacMeta(meta); }

// ---- ListABillReq -------------------------------------------------------------

void ListABillReq::Describe(common::RecordBuilder<ListABillReq>& b) {
  NURV_FIELD(b, ForecastHistoryStart, "forecastHistoryStart").NoJson();
  NURV_FIELD(b, ForecastHistoryEnd, "forecastHistoryEnd").NoJson();
  NURV_FIELD(b, SkipDailyForecast, "skipDailyForecast").NoJson();
  NURV_FIELD(b, ForecastRawAmounts, "forecastRawAmounts").NoJson();
  NURV_EMBED(b, Query);
  NURV_FIELD(b, SkipOverride, "skipOverride").NoJson();
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, SkipRows, "skipRows");
}

common::TimePeriod ListABillReq::GetTimePeriod() const { return GetTimePeriod(common::ZonedTime::Now()); }

common::TimePeriod ListABillReq::GetTimePeriod(const common::ZonedTime& now) const {
  const common::TimePeriod& sent = Query.TimePeriod;
  if (sent.Start.empty() || sent.End.empty()) return common::GetLastXMonthTimePeriod(now, 3);
  common::TimePeriod tp = sent;
  if (Query.Granularity == kMonthly) {
    (void)tp.OneMonthBefore();  // an unreadable start stays as it was
    return tp;
  }
  (void)tp.OneDayBefore();  // an unreadable start stays as it was
  if (!ForecastHistoryStart.empty() && ForecastHistoryStart < tp.Start) tp.Start = ForecastHistoryStart;
  if (ForecastHistoryEnd > tp.End) tp.End = ForecastHistoryEnd;
  return tp;
}

namespace {

std::pair<common::TimePeriod, std::vector<std::string>> PeriodAndStamps(common::TimePeriod tp,
                                                                        std::string_view granularity) {
  std::vector<std::string> stamps = granularity == kMonthly ? tp.ToMonthList() : tp.ToDayList();
  return {std::move(tp), std::move(stamps)};
}

}  // namespace

std::pair<common::TimePeriod, std::vector<std::string>> ListABillReq::ListTs() const {
  return PeriodAndStamps(GetTimePeriod(), Query.Granularity);
}

namespace {
bool NrnFilter(const Includes& in) {
  return std::any_of(in.Dimensions.begin(), in.Dimensions.end(),
                     [](const Dimension& d) { return d.Key == "nrn" && !d.Values.empty(); });
}
}  // namespace

bool ListABillReq::WithNrn() const { return NrnFilter(Query.Includes); }

void ListABillReq::ShouldSkipRows() {
  if (Query.Granularity == kDaily && Query.TimePeriod.ToDayList().size() > 1) SkipRows = true;
}

ABillListRequest ListABillReq::ToListRequest() const {
  ABillListRequest r;
  r.Period = GetTimePeriod();
  r.Granularity = Query.Granularity;
  r.GroupBy = Query.GroupBy;
  r.Includes = Query.Includes;
  r.SkipOverride = SkipOverride;
  r.SkipRows = SkipRows;
  return r;
}

ABillList FinishWithListABillReq(ABillList list, const Account& account, const ListABillReq& req,
                                 const ABillFunc& dis_f) {
  return FinishABillList(std::move(list), account, req.ToListRequest(), dis_f);
}

// ---- Other requests -------------------------------------------------------------

void GetABillSankeyReq::Describe(common::RecordBuilder<GetABillSankeyReq>& b) {
  NURV_FIELD(b, BillType, "billType").OmitEmpty();
  NURV_EMBED(b, Query);
  NURV_FIELD(b, SkipOverride, "skipOverride").NoJson();
  NURV_FIELD(b, ToCurrency, "toCurrency");
}

common::TimePeriod GetABillSankeyReq::GetTimePeriod() const { return GetTimePeriod(common::ZonedTime::Now()); }

common::TimePeriod GetABillSankeyReq::GetTimePeriod(const common::ZonedTime& now) const {
  if (!Query.TimePeriod.Start.empty() && !Query.TimePeriod.End.empty()) return Query.TimePeriod;
  return common::TimePeriod{common::FirstDayOfMonthString(now), now.DayText()};
}

std::pair<common::TimePeriod, std::vector<std::string>> GetABillSankeyReq::ListTs() const {
  return PeriodAndStamps(GetTimePeriod(), Query.Granularity);
}

void GetABillReq::Describe(common::RecordBuilder<GetABillReq>& b) {
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, Includes, "includes");
  NURV_FIELD(b, SkipOverride, "skipOverride").NoJson();
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, SkipRows, "skipRows");
}

void ListABillDimsReq::Describe(common::RecordBuilder<ListABillDimsReq>& b) {
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, Includes, "includes");
}

void GetABillGroupDimReq::Describe(common::RecordBuilder<GetABillGroupDimReq>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, Includes, "includes");
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, ExcludeNrns, "excludeNrns").NoJson();
}

bool GetABillGroupDimReq::WithNrn() const { return NrnFilter(Includes); }

bool GetABillGroupDimReq::UseTagBill() const { return Includes.Tag.has_value(); }

bool GetABillGroupDimReq::HasCondition() const { return !Includes.Dimensions.empty() || Includes.Tag.has_value(); }

common::TimePeriod GetABillGroupDimReq::GetTimePeriod() const { return GetTimePeriod(common::ZonedTime::Now()); }

common::TimePeriod GetABillGroupDimReq::GetTimePeriod(const common::ZonedTime& now) const {
  if (!TimePeriod.Start.empty() && !TimePeriod.End.empty()) return TimePeriod;
  return common::GetLastXMonthTimePeriod(now, 120);
}

bool GetABillGroupDimReq::ShouldIncludeTag(const std::vector<Tag>& tags) const {
  if (!Includes.Tag) return true;
  for (const auto& t : tags) {
    if (t.Key == Includes.Tag->Key) return Includes.Tag->ContainsValue(t.Value);
  }
  return false;
}

void ListBillGroupKeysReq::Describe(common::RecordBuilder<ListBillGroupKeysReq>& b) {
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, Includes, "includes");
}

void ListBillTagKeysReq::Describe(common::RecordBuilder<ListBillTagKeysReq>& b) {
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, Includes, "includes");
}

void ABillGroupDimByMonthReq::Describe(common::RecordBuilder<ABillGroupDimByMonthReq>& b) {
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, GroupBy, "groupBy");
}

void GetABillGroupDimByMonthReq::Describe(common::RecordBuilder<GetABillGroupDimByMonthReq>& b) {
  NURV_FIELD(b, ByMonth, "ByMonth");
  NURV_FIELD(b, Includes, "includes");
}

std::vector<std::string> GetABillGroupDimByMonthReq::MonthList() const {
  std::vector<std::string> months;
  months.reserve(ByMonth.size() + 1);
  for (const auto& m : ByMonth) months.push_back(m.Month);
  std::sort(months.begin(), months.end(), std::greater<>());
  if (months.empty()) return months;
  auto before = common::LastMonthString(months.back());
  months.push_back(before ? *before : std::string());
  return months;
}

void SubscriptionCalendarReq::Describe(common::RecordBuilder<SubscriptionCalendarReq>& b) {
  NURV_FIELD(b, SortBy, "sortBy");
  NURV_FIELD(b, Mode, "mode");
  NURV_FIELD(b, Date, "date");
  NURV_FIELD(b, Page, "page");
  NURV_FIELD(b, PageSize, "pageSize");
  NURV_FIELD(b, Start, "start");
  NURV_FIELD(b, End, "end");
  NURV_FIELD(b, Includes, "includes");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, ToCurrency, "toCurrency");
}

namespace {
// The day number of a YYYY-MM-DD text, or none.
std::optional<int64_t> DayNumber(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int64_t y = 0;
  int m = 0, d = 0;
  for (size_t i : {0, 1, 2, 3}) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    y = y * 10 + (text[i] - '0');
  }
  for (size_t i : {5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    (i < 7 ? m : d) = (i < 7 ? m : d) * 10 + (text[i] - '0');
  }
  if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  int64_t days = common::DaysFromCivil(y, m, d);
  int64_t yy = 0;
  int mm = 0, dd = 0;
  common::CivilFromDays(days, yy, mm, dd);
  if (yy != y || mm != m || dd != d) return std::nullopt;  // 2024-02-30 and the like
  return days;
}
}  // namespace

Status SubscriptionCalendarReq::Validate() const {
  auto start = DayNumber(Start);
  if (!start) return Fail(Error::Plain("invalid start date"));
  auto end = DayNumber(End);
  if (!end) return Fail(Error::Plain("invalid end date"));
  if (*end < *start || *end - *start > 92) {
    return Fail(Error::Plain("subscription calendar range must be between 1 and 93 days"));
  }
  if (!Mode.empty() && Mode != "summary" && Mode != "resources" && Mode != "estimate") {
    return Fail(Error::Plain("invalid subscription calendar mode"));
  }
  if (!SortBy.empty() && SortBy != "payment" && SortBy != "invoice") {
    return Fail(Error::Plain("invalid resource amount sort"));
  }
  if (Mode == "resources" || Mode == "estimate") {
    auto date = DayNumber(Date);
    if (!date || *date < *start || *date > *end) {
      return Fail(Error::Plain("resource date must be within calendar range"));
    }
    if (Page < 0 || PageSize < 0 || PageSize > 100) return Fail(Error::Plain("invalid resource pagination"));
  }
  return Ok();
}

}  // namespace nurv::base
