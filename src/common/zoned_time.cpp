#include "common/zoned_time.h"

#include <time.h>

#include <date/tz.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "common/round.h"

namespace nurv::common {

// ---- Calendar arithmetic ----------------------------------------------------

// Howard Hinnant's days-from-civil algorithms, on int64 years.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

namespace {
bool IsLeap(int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// A zone's offset and abbreviation at a Unix second.
struct LocalInfo {
  int offset = 0;
  std::string name;
};

const date::time_zone* FindZone(std::string_view name) {
  try {
    return date::locate_zone(name);
  } catch (const std::exception&) {
    return nullptr;
  }
}

LocalInfo ZoneAt(const date::time_zone* zone, int64_t unix_sec) {
  // The tz database covers years -32767..32767; beyond them the nearest rule holds.
  constexpr int64_t kLimit = 1'000'000'000'000;
  unix_sec = std::clamp(unix_sec, -kLimit, kLimit);
  auto info = zone->get_info(date::sys_seconds{std::chrono::seconds{unix_sec}});
  return LocalInfo{static_cast<int>(info.offset.count()), info.abbrev};
}

// The zone TZ names, as the C library reads it: unset is the system's zone,
// empty is UTC, a leading ':' is dropped. Null when TZ names no zone of the
// database (a POSIX rule such as "CST-8"): the C library reads those.
const date::time_zone* LocalZone() {
  struct Cache {
    bool valid = false;
    bool unset = false;
    std::string tz;
    const date::time_zone* zone = nullptr;
  };
  thread_local Cache cache;
  const char* env = std::getenv("TZ");
  if (cache.valid && cache.unset == (env == nullptr) && (env == nullptr || cache.tz == env)) return cache.zone;
  cache.valid = true;
  cache.unset = env == nullptr;
  cache.tz = env == nullptr ? "" : env;
  if (env == nullptr) {
    try {
      cache.zone = date::current_zone();
    } catch (const std::exception&) {
      cache.zone = FindZone("UTC");
    }
  } else {
    std::string_view name = env;
    if (name.starts_with(':')) name.remove_prefix(1);
    cache.zone = FindZone(name.empty() ? std::string_view("UTC") : name);
  }
  return cache.zone;
}

LocalInfo LocalAt(int64_t unix_sec) {
  if (const date::time_zone* zone = LocalZone()) return ZoneAt(zone, unix_sec);
  LocalInfo info;
  time_t t = static_cast<time_t>(unix_sec);
  struct tm tm {};
  if (localtime_r(&t, &tm) != nullptr) {
    info.offset = static_cast<int>(tm.tm_gmtoff);
    info.name = tm.tm_zone != nullptr ? tm.tm_zone : "";
    return info;
  }
  // Beyond what the C library can show: the zone's standard time.
  tzset();
  info.offset = static_cast<int>(-timezone);
  info.name = tzname[0] != nullptr ? tzname[0] : "";
  return info;
}

// The offset of a zone for a wall-clock time given as if it were UTC.
template <class At>
int OffsetForWall(const At& at, int64_t wall) {
  int offset = at(wall).offset;
  if (offset != 0) {
    int second = at(wall - offset).offset;
    if (second != offset) offset = second;
  }
  return offset;
}

int LocalOffsetForWall(int64_t wall) { return OffsetForWall(LocalAt, wall); }

// The offset the local zone gives an abbreviation around a wall-clock time:
// the abbreviation in effect then, or else any the zone uses.
std::optional<int> LocalOffsetOfName(std::string_view name, int64_t wall) {
  for (int64_t probe : {wall - LocalAt(wall).offset, wall - LocalOffsetForWall(wall)}) {
    LocalInfo info = LocalAt(probe);
    if (info.name == name) return info.offset;
  }
  if (LocalZone() != nullptr) {
    // Any abbreviation the zone uses in the year around.
    for (int64_t d = -366; d < 366; d += 7) {
      LocalInfo info = LocalAt(wall + d * 86400);
      if (info.name == name) return info.offset;
    }
    return std::nullopt;
  }
  tzset();
  if (tzname[0] != nullptr && name == tzname[0]) return static_cast<int>(-timezone);
  if (daylight != 0 && tzname[1] != nullptr && name == tzname[1]) {
    // The C library keeps no daylight offset; look for it in the year around.
    for (int64_t d = 0; d < 366; d += 7) {
      LocalInfo info = LocalAt(wall + d * 86400);
      if (info.name == name) return info.offset;
    }
  }
  return std::nullopt;
}

void AppendYear(std::string& out, int64_t year) {
  if (year < 0) {
    out += '-';
    out += fmt::format("{:04}", -year);
  } else {
    out += fmt::format("{:04}", year);
  }
}

// ".123" of a nanosecond count, trailing zeros dropped; "" for zero.
std::string Fraction(int32_t nsec) {
  if (nsec == 0) return "";
  std::string digits = fmt::format("{:09}", nsec);
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  return "." + digits;
}

constexpr int64_t kZeroUnix = -62135596800;  // 0001-01-01 00:00:00 UTC
}  // namespace

int DaysIn(int month, int64_t year) {
  static constexpr std::array<int, 13> kDays = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeap(year)) return 29;
  return kDays[static_cast<size_t>(month)];
}

// ---- TimeZone ----------------------------------------------------------------

TimeZone TimeZone::Local() {
  TimeZone z;
  z.kind_ = Kind::kLocal;
  return z;
}

TimeZone TimeZone::Fixed(std::string name, int offset_seconds) {
  TimeZone z;
  z.kind_ = Kind::kFixed;
  z.offset_ = offset_seconds;
  z.name_ = std::move(name);
  return z;
}

Result<TimeZone> TimeZone::Named(std::string_view name) {
  const date::time_zone* zone = FindZone(name);
  if (zone == nullptr) return Fail(Error::Plain("unknown time zone " + std::string(name)));
  TimeZone z;
  z.kind_ = Kind::kNamed;
  z.name_ = std::string(name);
  z.zone_ = zone;
  return z;
}

std::string_view TimeZone::Name() const { return kind_ == Kind::kNamed ? std::string_view(name_) : ""; }

int TimeZone::OffsetAt(int64_t unix_sec) const {
  switch (kind_) {
    case Kind::kUtc: return 0;
    case Kind::kFixed: return offset_;
    case Kind::kLocal: return LocalAt(unix_sec).offset;
    case Kind::kNamed: return ZoneAt(static_cast<const date::time_zone*>(zone_), unix_sec).offset;
  }
  return 0;
}

std::string TimeZone::NameAt(int64_t unix_sec) const {
  switch (kind_) {
    case Kind::kUtc: return "UTC";
    case Kind::kFixed: return name_;
    case Kind::kLocal: return LocalAt(unix_sec).name;
    case Kind::kNamed: return ZoneAt(static_cast<const date::time_zone*>(zone_), unix_sec).name;
  }
  return "";
}

// ---- ZonedTime ---------------------------------------------------------------

ZonedTime::ZonedTime() : sec_(kZeroUnix) {}

ZonedTime ZonedTime::Now() {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch()).count();
  return Unix(0, ns);
}

ZonedTime ZonedTime::Unix(int64_t sec, int64_t nsec) {
  if (nsec < 0 || nsec >= 1'000'000'000) {
    int64_t n = FloorDiv(nsec, 1'000'000'000);
    sec += n;
    nsec -= n * 1'000'000'000;
  }
  return ZonedTime(sec, static_cast<int32_t>(nsec), TimeZone::Local());
}

ZonedTime ZonedTime::UnixMilli(int64_t msec) { return Unix(msec / 1000, (msec % 1000) * 1'000'000); }

ZonedTime ZonedTime::Date(int64_t year, int month, int day, int hour, int minute, int second, int64_t nsec,
                          const TimeZone& zone) {
  // Normalise month into 1..12, carrying into the year.
  int64_t m0 = static_cast<int64_t>(month) - 1;
  year += FloorDiv(m0, 12);
  m0 -= FloorDiv(m0, 12) * 12;
  int64_t carry = FloorDiv(nsec, 1'000'000'000);
  nsec -= carry * 1'000'000'000;
  int64_t days = DaysFromCivil(year, static_cast<int>(m0 + 1), 1) + (day - 1);
  int64_t wall = days * 86400 + static_cast<int64_t>(hour) * 3600 + static_cast<int64_t>(minute) * 60 + second + carry;
  int offset = 0;
  if (zone.IsLocal()) {
    offset = LocalOffsetForWall(wall);
  } else if (!zone.Name().empty()) {
    offset = OffsetForWall([&](int64_t t) { return LocalInfo{zone.OffsetAt(t), {}}; }, wall);
  } else {
    offset = zone.OffsetAt(wall);
  }
  return ZonedTime(wall - offset, static_cast<int32_t>(nsec), zone);
}

ZonedTime ZonedTime::FromTime(Micros t) {
  int64_t us = t.time_since_epoch().count();
  int64_t sec = FloorDiv(us, 1'000'000);
  return Unix(sec, (us - sec * 1'000'000) * 1000);
}

ZonedTime::Micros ZonedTime::ToTime() const {
  return Micros(std::chrono::microseconds(sec_ * 1'000'000 + nsec_ / 1000));
}

bool ZonedTime::IsZero() const { return sec_ == kZeroUnix && nsec_ == 0; }

ZonedTime ZonedTime::In(const TimeZone& zone) const { return ZonedTime(sec_, nsec_, zone); }

ZonedTime ZonedTime::Add(std::chrono::nanoseconds d) const {
  int64_t total = static_cast<int64_t>(nsec_) + d.count() % 1'000'000'000;
  int64_t sec = sec_ + d.count() / 1'000'000'000;
  if (total < 0) {
    total += 1'000'000'000;
    --sec;
  } else if (total >= 1'000'000'000) {
    total -= 1'000'000'000;
    ++sec;
  }
  return ZonedTime(sec, static_cast<int32_t>(total), zone_);
}

ZonedTime ZonedTime::AddSeconds(int64_t s) const { return ZonedTime(sec_ + s, nsec_, zone_); }

double ZonedTime::SecondsSince(const ZonedTime& other) const {
  return static_cast<double>(sec_ - other.sec_) + static_cast<double>(nsec_ - other.nsec_) / 1e9;
}

ZonedTime::Fields ZonedTime::Calendar() const {
  Fields f;
  f.offset = zone_.OffsetAt(sec_);
  f.zone = zone_.NameAt(sec_);
  int64_t wall = sec_ + f.offset;
  int64_t days = FloorDiv(wall, 86400);
  int64_t rem = wall - days * 86400;
  CivilFromDays(days, f.year, f.month, f.day);
  f.hour = static_cast<int>(rem / 3600);
  f.minute = static_cast<int>(rem % 3600 / 60);
  f.second = static_cast<int>(rem % 60);
  f.nsec = nsec_;
  return f;
}

std::string ZonedTime::MonthText() const {
  Fields f = Calendar();
  std::string out;
  AppendYear(out, f.year);
  out += fmt::format("-{:02}", f.month);
  return out;
}

std::string ZonedTime::DayText() const {
  Fields f = Calendar();
  std::string out;
  AppendYear(out, f.year);
  out += fmt::format("-{:02}-{:02}", f.month, f.day);
  return out;
}

std::string ZonedTime::DateTimeText() const {
  Fields f = Calendar();
  std::string out;
  AppendYear(out, f.year);
  out += fmt::format("-{:02}-{:02} {:02}:{:02}:{:02}", f.month, f.day, f.hour, f.minute, f.second);
  return out;
}

std::string ZonedTime::Rfc3339Nano() const {
  Fields f = Calendar();
  std::string out;
  AppendYear(out, f.year);
  out += fmt::format("-{:02}-{:02}T{:02}:{:02}:{:02}", f.month, f.day, f.hour, f.minute, f.second);
  out += Fraction(f.nsec);
  if (f.offset == 0) {
    out += 'Z';
  } else {
    int minutes = f.offset / 60;
    char sign = '+';
    if (minutes < 0) {
      sign = '-';
      minutes = -minutes;
    }
    out += fmt::format("{}{:02}:{:02}", sign, minutes / 60, minutes % 60);
  }
  return out;
}

std::string ZonedTime::String() const {
  Fields f = Calendar();
  std::string out;
  AppendYear(out, f.year);
  out += fmt::format("-{:02}-{:02} {:02}:{:02}:{:02}", f.month, f.day, f.hour, f.minute, f.second);
  out += Fraction(f.nsec);
  int minutes = f.offset / 60;
  char sign = '+';
  if (minutes < 0) {
    sign = '-';
    minutes = -minutes;
  }
  std::string numeric = fmt::format("{}{:02}{:02}", sign, minutes / 60, minutes % 60);
  out += ' ';
  out += numeric;
  out += ' ';
  out += f.zone.empty() ? numeric : f.zone;
  return out;
}

// ---- Reading layouts -----------------------------------------------------------

namespace {

// The elements a layout is made of.
enum class Std : uint8_t {
  kLiteral,
  kLongYear,    // 2006
  kYear,        // 06
  kZeroMonth,   // 01
  kNumMonth,    // 1
  kMonthName,   // Jan
  kZeroDay,     // 02
  kDay,         // 2
  kUnderDay,    // _2
  kHour,        // 15
  kHour12,      // 3
  kZeroMinute,  // 04
  kZeroSecond,  // 05
  kPM,          // PM
  kWeekDay,     // Mon
  kLongWeekDay, // Monday
  kTZ,          // MST
  kNumTZ,       // -0700
  kIsoColonTZ,  // Z07:00
  kFracSecond0, // .000 (exactly that many digits)
  kFracSecond9, // .999 (optional, any number of digits)
};

struct Chunk {
  Std std = Std::kLiteral;
  std::string_view text;  // the layout's text of this element
  int digits = 0;         // for fractions
};

constexpr std::array<std::string_view, kTimeLayoutCount> kLayoutTexts = {
    "2006-01-02",
    "2006-1-2",
    "2006-01",
    "2006-1",
    "2006-01-02T15:04Z",
    "2006-01-02 15:04:05",
    "2006-01-02 15:04:05 -0700 MST",
    "2006-01-02T15:04:05",
    "Mon Jan _2 15:04:05 2006",
    "Mon Jan _2 15:04:05 MST 2006",
    "Mon Jan 02 15:04:05 -0700 2006",
    "02 Jan 06 15:04 MST",
    "02 Jan 06 15:04 -0700",
    "Monday, 02-Jan-06 15:04:05 MST",
    "Mon, 02 Jan 2006 15:04:05 MST",
    "Mon, 02 Jan 2006 15:04:05 -0700",
    "2006-01-02T15:04:05Z07:00",
    "2006-01-02T15:04:05.999999999Z07:00",
    "3:04PM",
    "Jan _2 15:04:05",
    "Jan _2 15:04:05.000",
    "Jan _2 15:04:05.000000",
    "Jan _2 15:04:05.000000000",
};

bool StartsWith(std::string_view s, size_t i, std::string_view p) { return s.substr(i, p.size()) == p; }

// Splits a reference layout into its elements (the subset of reference
// elements the layouts above use).
std::vector<Chunk> Tokenize(std::string_view layout) {
  std::vector<Chunk> out;
  size_t lit_start = 0;
  auto flush = [&](size_t end) {
    if (end > lit_start) out.push_back({Std::kLiteral, layout.substr(lit_start, end - lit_start), 0});
  };
  size_t i = 0;
  while (i < layout.size()) {
    Std std = Std::kLiteral;
    size_t len = 0;
    int digits = 0;
    char c = layout[i];
    switch (c) {
      case 'J':
        if (StartsWith(layout, i, "Jan")) std = Std::kMonthName, len = 3;
        break;
      case 'M':
        if (StartsWith(layout, i, "Monday")) {
          std = Std::kLongWeekDay, len = 6;
        } else if (StartsWith(layout, i, "Mon")) {
          std = Std::kWeekDay, len = 3;
        } else if (StartsWith(layout, i, "MST")) {
          std = Std::kTZ, len = 3;
        }
        break;
      case '0':
        if (i + 1 < layout.size()) {
          switch (layout[i + 1]) {
            case '1': std = Std::kZeroMonth, len = 2; break;
            case '2': std = Std::kZeroDay, len = 2; break;
            case '4': std = Std::kZeroMinute, len = 2; break;
            case '5': std = Std::kZeroSecond, len = 2; break;
            case '6': std = Std::kYear, len = 2; break;
            default: break;
          }
        }
        break;
      case '1':
        if (StartsWith(layout, i, "15")) {
          std = Std::kHour, len = 2;
        } else {
          std = Std::kNumMonth, len = 1;
        }
        break;
      case '2':
        if (StartsWith(layout, i, "2006")) {
          std = Std::kLongYear, len = 4;
        } else {
          std = Std::kDay, len = 1;
        }
        break;
      case '_':
        if (StartsWith(layout, i, "_2")) std = Std::kUnderDay, len = 2;
        break;
      case '3': std = Std::kHour12, len = 1; break;
      case 'P':
        if (StartsWith(layout, i, "PM")) std = Std::kPM, len = 2;
        break;
      case '-':
        if (StartsWith(layout, i, "-0700")) std = Std::kNumTZ, len = 5;
        break;
      case 'Z':
        if (StartsWith(layout, i, "Z07:00")) std = Std::kIsoColonTZ, len = 6;
        break;
      case '.':
      case ',':
        if (i + 1 < layout.size() && (layout[i + 1] == '0' || layout[i + 1] == '9')) {
          char d = layout[i + 1];
          size_t j = i + 1;
          while (j < layout.size() && layout[j] == d) ++j;
          if (j == layout.size() || layout[j] < '0' || layout[j] > '9') {
            std = d == '0' ? Std::kFracSecond0 : Std::kFracSecond9;
            len = j - i;
            digits = static_cast<int>(j - i - 1);
          }
        }
        break;
      default: break;
    }
    if (std == Std::kLiteral) {
      ++i;
      continue;
    }
    flush(i);
    out.push_back({std, layout.substr(i, len), digits});
    i += len;
    lit_start = i;
  }
  flush(layout.size());
  return out;
}

const std::vector<Chunk>& LayoutChunks(TimeLayout layout) {
  static const std::array<std::vector<Chunk>, kTimeLayoutCount> kChunks = [] {
    std::array<std::vector<Chunk>, kTimeLayoutCount> all;
    for (size_t i = 0; i < all.size(); ++i) all[i] = Tokenize(kLayoutTexts[i]);
    return all;
  }();
  return kChunks[static_cast<size_t>(layout)];
}

bool IsDigit(std::string_view s, size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

// One or two digits (exactly two when fixed).
bool GetNum(std::string_view& s, bool fixed, int& out) {
  if (!IsDigit(s, 0)) return false;
  if (!IsDigit(s, 1)) {
    if (fixed) return false;
    out = s[0] - '0';
    s.remove_prefix(1);
    return true;
  }
  out = (s[0] - '0') * 10 + (s[1] - '0');
  s.remove_prefix(2);
  return true;
}

// Leading decimal digits; false on overflow.
bool LeadingInt(std::string_view s, int64_t& x, std::string_view& rem) {
  size_t i = 0;
  x = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    if (x > (std::numeric_limits<int64_t>::max() - 9) / 10) return false;
    x = x * 10 + (s[i] - '0');
  }
  rem = s.substr(i);
  return true;
}

// An optional sign and digits, the whole text.
bool Atoi(std::string_view s, int64_t& x) {
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  std::string_view rem;
  if (!LeadingInt(s, x, rem) || !rem.empty() || s.empty()) return false;
  if (neg) x = -x;
  return true;
}

template <size_t N>
bool Lookup(const std::array<std::string_view, N>& table, std::string_view& s, int& index) {
  for (size_t i = 0; i < N; ++i) {
    if (s.size() >= table[i].size() && EqualFold(s.substr(0, table[i].size()), table[i])) {
      index = static_cast<int>(i);
      s.remove_prefix(table[i].size());
      return true;
    }
  }
  return false;
}

constexpr std::array<std::string_view, 12> kShortMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> kShortDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kLongDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};

std::string_view CutSpace(std::string_view s) {
  while (!s.empty() && s[0] == ' ') s.remove_prefix(1);
  return s;
}

// Matches a literal part of a layout: a blank in the layout matches any run
// of blanks in the text (none only at the end of the text).
bool Skip(std::string_view& value, std::string_view prefix) {
  while (!prefix.empty()) {
    if (prefix[0] == ' ') {
      if (!value.empty() && value[0] != ' ') return false;
      prefix = CutSpace(prefix);
      value = CutSpace(value);
      continue;
    }
    if (value.empty() || value[0] != prefix[0]) return false;
    prefix.remove_prefix(1);
    value.remove_prefix(1);
  }
  return true;
}

// A signed hour offset after "GMT" or alone ("+3", "-11"); its length or 0.
size_t SignedOffsetLength(std::string_view value) {
  if (value.empty() || (value[0] != '-' && value[0] != '+')) return 0;
  int64_t x = 0;
  std::string_view rem;
  if (!LeadingInt(value.substr(1), x, rem) || rem.size() == value.size() - 1) return 0;
  if (x > 12) return 0;
  return value.size() - rem.size();
}

// The length of a zone abbreviation at the start of value, 0 when none.
size_t TimeZoneLength(std::string_view value) {
  if (value.size() < 3) return 0;
  if (value.size() >= 4 && (value.substr(0, 4) == "ChST" || value.substr(0, 4) == "MeST")) return 4;
  if (value.substr(0, 3) == "GMT") {
    std::string_view rest = value.substr(3);
    return rest.empty() ? 3 : 3 + SignedOffsetLength(rest);
  }
  if (value[0] == '+' || value[0] == '-') return SignedOffsetLength(value);
  size_t upper = 0;
  for (; upper < 6 && upper < value.size(); ++upper) {
    if (value[upper] < 'A' || value[upper] > 'Z') break;
  }
  switch (upper) {
    case 3: return 3;
    case 4: return (value[3] == 'T' || value.substr(0, 4) == "WITA") ? 4 : 0;
    case 5: return value[4] == 'T' ? 5 : 0;
    default: return 0;
  }
}

// A fraction of a second: a period or comma and digits, nbytes in all
// (digits beyond nine are read but ignored).
bool ParseNanoseconds(std::string_view value, size_t nbytes, int64_t& ns, bool& range_error) {
  if (value.empty() || (value[0] != '.' && value[0] != ',')) return false;
  if (nbytes > 10) nbytes = 10;
  if (!Atoi(value.substr(1, nbytes - 1), ns)) return false;
  if (ns < 0) {
    range_error = true;
    return true;
  }
  for (size_t i = 0; i < 10 - nbytes; ++i) ns *= 10;
  return true;
}

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

Error ParseFailure(std::string_view layout, std::string_view value, std::string_view value_elem,
                   std::string_view layout_elem) {
  return Error::Plain("parsing time " + Quote(value) + " as " + Quote(layout) + ": cannot parse " +
                      Quote(value_elem) + " as " + Quote(layout_elem));
}

Error ParseMessage(std::string_view value, std::string_view message) {
  return Error::Plain("parsing time " + Quote(value) + std::string(message));
}

}  // namespace

std::string_view TimeLayoutText(TimeLayout layout) { return kLayoutTexts[static_cast<size_t>(layout)]; }

namespace {

// ParseTimeLayout; with `explain` false a failure carries no text, which
// spares building one for every layout a text is tried against.
Result<ParsedTime> ParseLayout(TimeLayout which, std::string_view text, bool explain) {
  const std::vector<Chunk>& chunks = LayoutChunks(which);
  const std::string_view layout = TimeLayoutText(which);
  std::string_view value = text;

  int64_t year = 0;
  int month = -1;
  int day = -1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int64_t nsec = 0;
  bool utc = false;
  std::optional<int> zone_offset;
  std::string zone_name;
  bool pm = false;
  bool am = false;

  for (size_t ci = 0; ci < chunks.size(); ++ci) {
    const Chunk& c = chunks[ci];
    if (c.std == Std::kLiteral) {
      std::string_view hold = value;
      if (!Skip(value, c.text)) return Fail(explain ? ParseFailure(layout, text, hold, c.text) : Error());
      continue;
    }
    std::string_view hold = value;
    bool ok = true;
    std::string_view range;
    switch (c.std) {
      case Std::kLongYear: {
        if (value.size() < 4 || !IsDigit(value, 0)) {
          ok = false;
          break;
        }
        ok = Atoi(value.substr(0, 4), year);
        value.remove_prefix(4);
        break;
      }
      case Std::kYear: {
        if (value.size() < 2) {
          ok = false;
          break;
        }
        int64_t y = 0;
        ok = Atoi(value.substr(0, 2), y);
        value.remove_prefix(2);
        year = y >= 69 ? y + 1900 : y + 2000;
        break;
      }
      case Std::kZeroMonth:
      case Std::kNumMonth:
        ok = GetNum(value, c.std == Std::kZeroMonth, month);
        if (ok && (month <= 0 || month > 12)) range = "month";
        break;
      case Std::kMonthName:
        ok = Lookup(kShortMonths, value, month);
        ++month;
        break;
      case Std::kWeekDay: {
        int ignored = 0;
        ok = Lookup(kShortDays, value, ignored);
        break;
      }
      case Std::kLongWeekDay: {
        int ignored = 0;
        ok = Lookup(kLongDays, value, ignored);
        break;
      }
      case Std::kZeroDay:
      case Std::kDay:
      case Std::kUnderDay:
        if (c.std == Std::kUnderDay && !value.empty() && value[0] == ' ') value.remove_prefix(1);
        ok = GetNum(value, c.std == Std::kZeroDay, day);
        break;
      case Std::kHour:
        ok = GetNum(value, false, hour);
        if (hour < 0 || hour >= 24) range = "hour";
        break;
      case Std::kHour12:
        ok = GetNum(value, false, hour);
        if (hour < 0 || hour > 12) range = "hour";
        break;
      case Std::kZeroMinute:
        ok = GetNum(value, true, minute);
        if (minute < 0 || minute >= 60) range = "minute";
        break;
      case Std::kZeroSecond: {
        ok = GetNum(value, true, second);
        if (!ok) break;
        if (second < 0 || second >= 60) {
          range = "second";
          break;
        }
        // A fraction after the seconds is read even when the layout has none,
        // unless the layout's next element is the fraction itself.
        if (value.size() >= 2 && (value[0] == '.' || value[0] == ',') && IsDigit(value, 1)) {
          size_t next = ci + 1;
          while (next < chunks.size() && chunks[next].std == Std::kLiteral) ++next;
          if (next < chunks.size() &&
              (chunks[next].std == Std::kFracSecond0 || chunks[next].std == Std::kFracSecond9)) {
            break;
          }
          size_t n = 2;
          while (IsDigit(value, n)) ++n;
          bool range_error = false;
          ok = ParseNanoseconds(value, n, nsec, range_error);
          if (range_error) range = "fractional second";
          value.remove_prefix(n);
        }
        break;
      }
      case Std::kPM: {
        if (value.size() < 2) {
          ok = false;
          break;
        }
        std::string_view p = value.substr(0, 2);
        value.remove_prefix(2);
        if (p == "PM") {
          pm = true;
        } else if (p == "AM") {
          am = true;
        } else {
          ok = false;
        }
        break;
      }
      case Std::kIsoColonTZ:
      case Std::kNumTZ: {
        if (c.std == Std::kIsoColonTZ && !value.empty() && value[0] == 'Z') {
          value.remove_prefix(1);
          utc = true;
          break;
        }
        std::string_view sign;
        std::string_view hh;
        std::string_view mm;
        if (c.std == Std::kIsoColonTZ) {
          if (value.size() < 6 || value[3] != ':') {
            ok = false;
            break;
          }
          sign = value.substr(0, 1), hh = value.substr(1, 2), mm = value.substr(4, 2);
          value.remove_prefix(6);
        } else {
          if (value.size() < 5) {
            ok = false;
            break;
          }
          sign = value.substr(0, 1), hh = value.substr(1, 2), mm = value.substr(3, 2);
          value.remove_prefix(5);
        }
        int h = 0;
        int m = 0;
        ok = GetNum(hh, true, h) && GetNum(mm, true, m);
        if (h > 24) range = "time zone offset hour";
        if (m > 60) range = "time zone offset minute";
        int off = (h * 60 + m) * 60;
        if (sign == "-") {
          off = -off;
        } else if (sign != "+") {
          ok = false;
        }
        zone_offset = off;
        break;
      }
      case Std::kTZ: {
        if (value.size() >= 3 && value.substr(0, 3) == "UTC") {
          utc = true;
          value.remove_prefix(3);
          break;
        }
        size_t n = TimeZoneLength(value);
        if (n == 0) {
          ok = false;
          break;
        }
        zone_name = std::string(value.substr(0, n));
        value.remove_prefix(n);
        break;
      }
      case Std::kFracSecond0: {
        size_t ndigit = 1 + static_cast<size_t>(c.digits);
        if (value.size() < ndigit) {
          ok = false;
          break;
        }
        bool range_error = false;
        ok = ParseNanoseconds(value, ndigit, nsec, range_error);
        if (range_error) range = "fractional second";
        value.remove_prefix(ndigit);
        break;
      }
      case Std::kFracSecond9: {
        if (value.size() < 2 || (value[0] != '.' && value[0] != ',') || !IsDigit(value, 1)) break;
        size_t i = 0;
        while (IsDigit(value, i + 1)) ++i;
        bool range_error = false;
        ok = ParseNanoseconds(value, 1 + i, nsec, range_error);
        if (range_error) range = "fractional second";
        value.remove_prefix(1 + i);
        break;
      }
      case Std::kLiteral: break;
    }
    if (!range.empty()) return Fail(explain ? ParseMessage(text, ": " + std::string(range) + " out of range") : Error());
    if (!ok) return Fail(explain ? ParseFailure(layout, text, hold, c.text) : Error());
  }
  if (!value.empty()) return Fail(explain ? ParseMessage(text, ": extra text: " + Quote(value)) : Error());

  if (pm && hour < 12) {
    hour += 12;
  } else if (am && hour == 12) {
    hour = 0;
  }
  if (month < 0) month = 1;
  if (day < 0) day = 1;
  if (day < 1 || day > DaysIn(month, year)) return Fail(explain ? ParseMessage(text, ": day out of range") : Error());

  ParsedTime out;
  out.zone_given = utc || zone_offset.has_value() || !zone_name.empty();
  if (utc) {
    out.time = ZonedTime::Date(year, month, day, hour, minute, second, nsec, TimeZone::Utc());
    return out;
  }
  const int64_t wall = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  if (zone_offset) {
    ZonedTime t = ZonedTime::Date(year, month, day, hour, minute, second, nsec, TimeZone::Fixed(zone_name, *zone_offset));
    // The local zone when it had this offset (and abbreviation) then.
    const int64_t instant = wall - *zone_offset;
    LocalInfo local = LocalAt(instant);
    if (local.offset == *zone_offset && (zone_name.empty() || local.name == zone_name)) {
      t = t.In(TimeZone::Local());
    }
    out.time = t;
    return out;
  }
  if (!zone_name.empty()) {
    if (auto off = LocalOffsetOfName(zone_name, wall)) {
      out.time = ZonedTime::Date(year, month, day, hour, minute, second, nsec, TimeZone::Fixed("", *off)).In(TimeZone::Local());
      return out;
    }
    int offset = 0;
    if (zone_name.size() > 3 && zone_name.substr(0, 3) == "GMT") {
      int64_t h = 0;
      Atoi(std::string_view(zone_name).substr(3), h);
      offset = static_cast<int>(h * 3600);
    }
    out.time = ZonedTime::Date(year, month, day, hour, minute, second, nsec, TimeZone::Fixed(zone_name, offset));
    return out;
  }
  out.time = ZonedTime::Date(year, month, day, hour, minute, second, nsec, TimeZone::Utc());
  return out;
}

}  // namespace

Result<ParsedTime> ParseTimeLayout(TimeLayout which, std::string_view text) { return ParseLayout(which, text, true); }

std::optional<ParsedTime> TryParseTimeLayout(TimeLayout which, std::string_view text) {
  auto r = ParseLayout(which, text, false);
  if (!r) return std::nullopt;
  return std::move(*r);
}

}  // namespace nurv::common
