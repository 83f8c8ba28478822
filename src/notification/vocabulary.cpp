#include "notification/vocabulary.h"

#include <cstdlib>
#include <mutex>
#include <optional>

#include <spdlog/spdlog.h>

#include "base/core/report_language.h"
#include "common/json_in.h"

namespace nurv::notification {

namespace {

struct FlagRow {
  const char* key;
  const char* zh;
  const char* en;
  const char* color;  // nullptr: no colour class
};

constexpr FlagRow kTypes[] = {
    {"compute.instance", "服务器", "Servers", nullptr},
    {"block.volume", "块存储", "Block Storage", nullptr},
    {"net.eip", "弹性IP", "Elastic IP", nullptr},
    {"nat.gateway", "NAT网关", "NAT Gateway", nullptr},
    {"lb.instance", "负载均衡", "Load Balancer", nullptr},
    {"oss.bucket", "对象存储", "Object Storage", nullptr},
    {"db.rds", "关系数据库", "Database", nullptr},
};

constexpr FlagRow kFlags[] = {
    {"stopped", "停机", "stopped", "red"},
    {"cpuOver", "CPU超配", "CPU over", "orange"},
    {"memOver", "内存超配", "mem over", "orange"},
    {"memHigh", "内存偏高", "mem high", "orange"},
    {"iopsHigh", "IOPS打满", "IOPS high", "orange"},
    {"storageHigh", "存储偏满", "storage high", "orange"},
    {"orphanDisk", "孤儿盘", "orphan disk", nullptr},
    {"idleEip", "闲置EIP", "idle EIP", "red"},
    {"eipBandwidthOver", "EIP带宽超配", "EIP bw over", "orange"},
    {"lbNoBackend", "LB无后端", "LB no backend", "red"},
    {"lbBackendDown", "LB后端不健康", "LB backend down", "red"},
    {"lbIdle", "LB闲置", "LB idle", "orange"},
    {"idleNat", "闲置NAT", "idle NAT", "red"},
    {"natPortWait", "NAT端口耗尽", "NAT port wait", "red"},
    {"natConnFull", "NAT连接打满", "NAT conn full", "red"},
    {"bucketPublic", "公读桶", "public bucket", "red"},
    {"bucketEmpty", "空桶", "empty bucket", nullptr},
    {"bucketCold", "冷数据桶", "cold bucket", nullptr},
};

struct Vocabulary {
  std::map<std::string, ResourceLabel, std::less<>> typeNames, flagNames;
  std::vector<std::string> typeOrder, flagOrder;
  std::map<std::string, std::string, std::less<>> flagColor;
};

const Vocabulary& Vocab() {
  static const Vocabulary v = [] {
    Vocabulary b;
    for (const auto& r : kTypes) {
      b.typeNames.emplace(r.key, ResourceLabel{r.zh, r.en});
      b.typeOrder.emplace_back(r.key);
    }
    for (const auto& r : kFlags) {
      b.flagNames.emplace(r.key, ResourceLabel{r.zh, r.en});
      b.flagOrder.emplace_back(r.key);
      if (r.color != nullptr) b.flagColor.emplace(r.key, r.color);
    }
    return b;
  }();
  return v;
}

}  // namespace

const std::map<std::string, ResourceLabel, std::less<>>& ResourceTypeNames() { return Vocab().typeNames; }
const std::vector<std::string>& ResourceTypeOrder() { return Vocab().typeOrder; }
const std::map<std::string, ResourceLabel, std::less<>>& ResourceFlagNames() { return Vocab().flagNames; }
const std::vector<std::string>& ResourceFlagOrder() { return Vocab().flagOrder; }
const std::map<std::string, std::string, std::less<>>& ResourceFlagColor() { return Vocab().flagColor; }

Result<ReportTranslationTable> ParseReportLocales(std::span<const common::EmbeddedFile> files) {
  ReportTranslationTable table;
  for (std::string_view code : base::ReportLanguages) {
    const std::string name = std::string(code) + ".json";
    const common::EmbeddedFile* file = nullptr;
    for (const auto& f : files)
      if (f.path == name) file = &f;
    if (file == nullptr) return Fail(Error::Plain("report locale file " + name + " is missing"));
    auto doc = common::JsonDoc::Parse(file->content);
    if (!doc) return Fail(Error::Plain("report locale file " + name + ": " + doc.error().Text()));
    const common::JsonIn root = doc->root();
    if (!root.IsObject()) return Fail(Error::Plain("report locale file " + name + " is no JSON object"));
    auto& texts = table[std::string(code)];
    std::optional<std::string> bad;
    root.ForEachMember([&](std::string_view key, common::JsonIn value) {
      if (!value.IsString()) {
        bad = std::string(key);
        return false;
      }
      texts.insert_or_assign(std::string(key), value.GetString());
      return true;
    });
    if (bad) return Fail(Error::Plain("report locale file " + name + ": the text of \"" + *bad + "\" is no string"));
  }
  return table;
}

namespace {

std::once_flag gLoadOnce;
std::optional<Result<ReportTranslationTable>> gTable;

const Result<ReportTranslationTable>& Loaded() {
  std::call_once(gLoadOnce, [] { gTable.emplace(ParseReportLocales(ReportLocaleFiles())); });
  return *gTable;
}

}  // namespace

Status InitReportTranslations() {
  const auto& t = Loaded();
  if (!t) return Fail(t.error());
  return {};
}

const ReportTranslationTable& ReportTranslations() {
  const auto& t = Loaded();
  if (!t) {
    spdlog::critical("report translations: {}", t.error().Text());
    std::abort();
  }
  return *t;
}

}  // namespace nurv::notification
