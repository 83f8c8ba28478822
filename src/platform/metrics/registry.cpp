#include "platform/metrics/registry.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace nurv::platform::metrics {

bool ValidMetricName(std::string_view name) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
              (i > 0 && c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

bool ValidLabelName(std::string_view name) {
  if (name.empty() || name.starts_with("__")) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (i > 0 && c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

static Status CheckDesc(const Desc& d) {
  if (!ValidMetricName(d.name)) return Fail(Error::Plain(fmt::format("metrics: invalid metric name {:?}", d.name)));
  std::set<std::string_view> seen;
  for (const auto& l : d.label_names) {
    if (!ValidLabelName(l)) {
      return Fail(Error::Plain(fmt::format("metrics: {}: invalid label name {:?}", d.name, l)));
    }
    if ((d.type == Type::kHistogram && l == "le") || (d.type == Type::kSummary && l == "quantile")) {
      return Fail(Error::Plain(fmt::format("metrics: {}: label name {:?} is reserved", d.name, l)));
    }
    if (!seen.insert(l).second) {
      return Fail(Error::Plain(fmt::format("metrics: {}: duplicate label name {:?}", d.name, l)));
    }
  }
  return Ok();
}

Status Registry::Register(std::shared_ptr<const Collector> collector) {
  if (!collector) return Fail(Error::Plain("metrics: no collector"));
  std::vector<Desc> descs;
  collector->Describe(descs);
  Entry entry{collector, {}};
  for (const auto& d : descs) {
    if (auto st = CheckDesc(d); !st) return st;
    if (std::find(entry.names.begin(), entry.names.end(), d.name) != entry.names.end()) {
      return Fail(Error::Plain(fmt::format("metrics: {} described twice by one collector", d.name)));
    }
    entry.names.push_back(d.name);
  }
  std::lock_guard lock(mu_);
  for (const auto& e : entries_) {
    if (e.collector == collector) return Fail(Error::Plain("metrics: collector already registered"));
    for (const auto& n : e.names) {
      if (std::find(entry.names.begin(), entry.names.end(), n) != entry.names.end()) {
        return Fail(Error::Plain(fmt::format("metrics: {} is already registered", n)));
      }
    }
  }
  entries_.push_back(std::move(entry));
  return Ok();
}

bool Registry::Unregister(const Collector* collector) {
  std::lock_guard lock(mu_);
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.collector.get() == collector; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

namespace {

class GatherSink : public CollectSink {
 public:
  void Send(const Desc& desc, Sample sample) override {
    if (sample.label_values.size() != desc.label_names.size()) {
      spdlog::warn("metrics: {}: sample with {} label values dropped, {} expected", desc.name,
                   sample.label_values.size(), desc.label_names.size());
      return;
    }
    auto [it, inserted] = families_.try_emplace(desc.name);
    if (inserted) {
      it->second.desc = desc;
    } else if (it->second.desc.type != desc.type) {
      spdlog::warn("metrics: {}: sample of another type dropped", desc.name);
      return;
    }
    it->second.samples.push_back(std::move(sample));
  }

  std::vector<Family> Take() {
    std::vector<Family> out;
    out.reserve(families_.size());
    for (auto& [name, f] : families_) {  // std::map: sorted by name
      std::stable_sort(f.samples.begin(), f.samples.end(),
                       [](const Sample& a, const Sample& b) { return a.label_values < b.label_values; });
      auto dup = std::unique(f.samples.begin(), f.samples.end(), [](const Sample& a, const Sample& b) {
        return a.label_values == b.label_values;
      });
      if (dup != f.samples.end()) {
        spdlog::warn("metrics: {}: samples with repeated label values dropped", name);
        f.samples.erase(dup, f.samples.end());
      }
      out.push_back(std::move(f));
    }
    return out;
  }

 private:
  std::map<std::string, Family> families_;
};

void AppendEscaped(std::string& out, std::string_view s, bool quote) {
  for (char c : s) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (quote && c == '"') {
      out += "\\\"";
    } else {
      out.push_back(c);
    }
  }
}

// name{a="x",b="y",extra="v"} value
void AppendSample(std::string& out, std::string_view name, std::string_view suffix, const Desc& desc,
                  const std::vector<std::string>& values, std::string_view extra_name,
                  std::string_view extra_value, const std::string& value) {
  out.append(name);
  out.append(suffix);
  bool any = !values.empty() || !extra_name.empty();
  if (any) {
    out.push_back('{');
    bool first = true;
    for (size_t i = 0; i < values.size(); ++i) {
      if (!first) out.push_back(',');
      first = false;
      out.append(desc.label_names[i]);
      out += "=\"";
      AppendEscaped(out, values[i], true);
      out.push_back('"');
    }
    if (!extra_name.empty()) {
      if (!first) out.push_back(',');
      out.append(extra_name);
      out += "=\"";
      AppendEscaped(out, extra_value, true);
      out.push_back('"');
    }
    out.push_back('}');
  }
  out.push_back(' ');
  out.append(value);
  out.push_back('\n');
}

}  // namespace

std::vector<Family> Registry::Gather() const {
  std::vector<std::shared_ptr<const Collector>> collectors;
  {
    std::lock_guard lock(mu_);
    for (const auto& e : entries_) collectors.push_back(e.collector);
  }
  GatherSink sink;
  for (const auto& c : collectors) c->Collect(sink);
  return sink.Take();
}

std::string Registry::TextExposition() const { return FormatText(Gather()); }

std::string FormatValue(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  return fmt::format("{}", v);
}

std::string FormatText(const std::vector<Family>& families) {
  std::string out;
  for (const auto& f : families) {
    const Desc& d = f.desc;
    out += "# HELP ";
    out += d.name;
    out.push_back(' ');
    AppendEscaped(out, d.help, false);
    out += "\n# TYPE ";
    out += d.name;
    out.push_back(' ');
    out += TypeName(d.type);
    out.push_back('\n');
    for (const auto& s : f.samples) {
      switch (d.type) {
        case Type::kCounter:
        case Type::kGauge:
        case Type::kUntyped:
          AppendSample(out, d.name, "", d, s.label_values, "", "", FormatValue(s.value));
          break;
        case Type::kSummary:
          for (const auto& q : s.quantiles) {
            AppendSample(out, d.name, "", d, s.label_values, "quantile", FormatValue(q.quantile), FormatValue(q.value));
          }
          AppendSample(out, d.name, "_sum", d, s.label_values, "", "", FormatValue(s.sum));
          AppendSample(out, d.name, "_count", d, s.label_values, "", "", std::to_string(s.count));
          break;
        case Type::kHistogram:
          for (const auto& b : s.buckets) {
            AppendSample(out, d.name, "_bucket", d, s.label_values, "le", FormatValue(b.upper_bound),
                         std::to_string(b.cumulative_count));
          }
          AppendSample(out, d.name, "_bucket", d, s.label_values, "le", "+Inf", std::to_string(s.count));
          AppendSample(out, d.name, "_sum", d, s.label_values, "", "", FormatValue(s.sum));
          AppendSample(out, d.name, "_count", d, s.label_values, "", "", std::to_string(s.count));
          break;
      }
    }
  }
  return out;
}

}  // namespace nurv::platform::metrics
