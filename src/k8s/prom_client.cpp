#include "k8s/prom_client.h"

#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "common/json_in.h"
#include "http/client.h"

namespace nurv::k8s {

namespace {

std::string UrlEncode(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

// A sample value as Prometheus writes it: a string, with NaN and ±Inf.
Result<double> SampleValue(const common::JsonIn& v) {
  if (!v.IsString()) return Fail(Error::Plain("prometheus: sample value is not a string"));
  const std::string& s = v.GetString();
  if (s == "NaN") return std::nan("");
  if (s == "+Inf" || s == "Inf") return HUGE_VAL;
  if (s == "-Inf") return -HUGE_VAL;
  char* end = nullptr;
  double d = std::strtod(s.c_str(), &end);
  if (s.empty() || end != s.c_str() + s.size()) return Fail(Error::Plain("prometheus: bad sample value " + s));
  return d;
}

// [ <unix time>, "<value>" ]
Result<MetricPoint> Point(const common::JsonIn& pair) {
  if (!pair.IsArray() || pair.size() != 2 || !pair.at(0).IsNumber()) {
    return Fail(Error::Plain("prometheus: malformed sample"));
  }
  auto v = SampleValue(pair.at(1));
  if (!v) return Fail(v.error());
  return MetricPoint{static_cast<int64_t>(std::floor(pair.at(0).GetDouble())), *v};
}

Labels LabelsOf(const common::JsonIn& metric) {
  Labels out;
  if (!metric.IsObject()) return out;
  metric.ForEachMember([&](std::string_view k, common::JsonIn v) {
    if (v.IsString()) out.emplace(std::string(k), v.GetString());
    return true;
  });
  return out;
}

std::string Text(const common::JsonIn& v) { return v.valid() && v.IsString() ? v.GetString() : std::string(); }

}  // namespace

Result<std::vector<MetricSeries>> ParsePromAnswer(std::string_view body, std::string_view want) {
  auto doc = common::JsonDoc::Parse(body);
  if (!doc) return Fail(Error::Plain("prometheus: answer is not JSON: " + doc.error().Text()));
  auto root = doc->root();
  if (!root.IsObject()) return Fail(Error::Plain("prometheus: answer is not an object"));
  std::string status = Text(root.Find("status"));
  if (status == "error") {
    return Fail(Error::Plain(fmt::format("prometheus: {}: {}", Text(root.Find("errorType")), Text(root.Find("error")))));
  }
  if (status != "success") return Fail(Error::Plain("prometheus: unexpected status " + status));
  auto data = root.Find("data");
  std::string type = data.valid() && data.IsObject() ? Text(data.Find("resultType")) : "";
  if (type != want) return Fail(Error::Plain(fmt::format("prometheus: result type {}, want {}", type, want)));
  auto result = data.Find("result");
  if (!result.valid() || !result.IsArray()) return Fail(Error::Plain("prometheus: result is not a list"));
  std::vector<MetricSeries> out;
  out.reserve(result.size());
  for (size_t i = 0; i < result.size(); ++i) {
    auto item = result.at(i);
    if (!item.IsObject()) return Fail(Error::Plain("prometheus: malformed result"));
    MetricSeries s;
    s.Labels = LabelsOf(item.Find("metric"));
    if (want == "vector") {
      auto p = Point(item.Find("value"));
      if (!p) return Fail(p.error());
      s.Points.push_back(*p);
    } else {
      auto values = item.Find("values");
      if (!values.valid() || !values.IsArray()) return Fail(Error::Plain("prometheus: malformed series"));
      for (size_t k = 0; k < values.size(); ++k) {
        auto p = Point(values.at(k));
        if (!p) return Fail(p.error());
        s.Points.push_back(*p);
      }
    }
    out.push_back(std::move(s));
  }
  return out;
}

PromClient::PromClient(PromClientOptions options) : options_(std::move(options)) {
  http::ClientOptions o;
  o.guarded = options_.guarded;
  client_ = std::make_unique<http::Client>(o);
  while (!options_.endpoint.empty() && options_.endpoint.back() == '/') options_.endpoint.pop_back();
}

PromClient::~PromClient() = default;

namespace {
Result<std::string> Fetch(const http::Client& client, const PromClientOptions& o, const std::string& path_query) {
  http::ClientRequest req;
  req.url = o.endpoint + path_query;
  req.timeout = o.timeout;
  req.max_response_bytes = 64 * 1024 * 1024;
  if (!o.bearer_token.empty()) req.headers.push_back({"Authorization", "Bearer " + o.bearer_token});
  auto resp = client.Do(req);
  if (!resp) return Fail(resp.error());
  // Prometheus answers errors with 4xx/5xx and the same JSON body.
  if (resp->status != 200 && resp->body.find("\"status\"") == std::string::npos) {
    return Fail(Error::Plain("prometheus: HTTP " + resp->status_text));
  }
  return std::move(resp->body);
}
}  // namespace

Result<std::vector<MetricSample>> PromClient::Query(std::string_view promql) const {
  auto body = Fetch(*client_, options_, "/api/v1/query?query=" + UrlEncode(promql));
  if (!body) return Fail(body.error());
  auto series = ParsePromAnswer(*body, "vector");
  if (!series) return Fail(series.error());
  std::vector<MetricSample> out;
  out.reserve(series->size());
  for (auto& s : *series) out.push_back({std::move(s.Labels), s.Points.empty() ? 0 : s.Points[0].V});
  return out;
}

Result<std::vector<MetricSeries>> PromClient::QueryRange(std::string_view promql, int64_t start_unix,
                                                         int64_t end_unix, std::chrono::seconds step) const {
  auto body = Fetch(*client_, options_,
                    fmt::format("/api/v1/query_range?query={}&start={}&end={}&step={}", UrlEncode(promql), start_unix,
                                end_unix, step.count()));
  if (!body) return Fail(body.error());
  return ParsePromAnswer(*body, "matrix");
}

}  // namespace nurv::k8s
