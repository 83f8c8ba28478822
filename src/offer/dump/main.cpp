// nurv-offer-dump: the maintenance program that rebuilds reference-data
// documents from a cloud's own sources (the server never runs a dump).
//
//   nurv-offer-dump [--dir <folder>] [--source <url>]... <cloud> <kind>
//
// <cloud> is a registered dumper name (AlibabaCloud, AWS, Azure, HuaweiCloud,
// TencentCloud, UCloud, Volcengine); <kind> is regions, services, skus,
// servicesForTag or status (the last 7 days of the cloud's status page, as
// the gzip-compressed status documents; only Alibaba Cloud has a reader).
// Documents are written under --dir (default: the working folder) with the
// data-set keys as relative paths. --source replaces the copies of the AWS
// endpoints document that are read, in order.
#include <spdlog/spdlog.h>
#include <yaml-cpp/yaml.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "common/record.h"
#include "http/middleware.h"
#include "offer/dump/register.h"
#include "offer/pkg/files.h"
#include "offer/provider/aws/aws.h"
#include "offer/provider/dumper.h"
#include "offer/provider/huawei/huawei.h"
#include "platform/boot/config_entry.h"
#include "platform/boot/cursor.h"

namespace {

int Usage() {
  std::cerr << "usage: nurv-offer-dump [--dir <folder>] [--source <url>]... <cloud> "
               "<regions|services|skus|servicesForTag|status>\n";
  return 2;
}

// Writes the two status records of a cloud that has a status reader.
nurv::Status WriteStatus(nurv::offer::provider::Provider& dumper, nurv::platform::Cursor& cursor) {
  auto records = dumper.ListStatus(cursor, 7);
  if (!records) return nurv::Fail(records.error());
  for (const auto* r : {&records->first, &records->second}) {
    if (r->Provider.empty()) continue;  // a dumper without a reader answers empty records
    std::string cloud = r->Provider == "AlibabaCloud" ? "alibaba" : r->Provider == "HuaweiCloud" ? "huawei" : "tencent";
    std::string folder = "status/v2/" + cloud;
    std::filesystem::create_directories(folder);
    auto gz = nurv::http::GzipCompress(nurv::common::ToJson(*r));
    if (!gz) return nurv::Fail(gz.error());
    if (auto st = nurv::offer::pkg::AtomicWriteFile(folder + "/status_" + r->Location + ".json.gz", *gz); !st) {
      return st;
    }
  }
  return nurv::Ok();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace nurv;
  std::string dir;
  std::vector<std::string> sources;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--dir" || a == "--source") && i + 1 < argc) {
      (a == "--dir" ? dir : sources.emplace_back()) = argv[++i];
    } else {
      args.push_back(a);
    }
  }
  if (args.size() != 2) return Usage();
  offer::dump::RegisterDumpers();
  auto dumper = offer::provider::Lookup(args[0]);
  if (!dumper) {
    std::cerr << "no dumper named " << args[0] << "\n";
    return 2;
  }
  if (!dir.empty()) {
    std::error_code ec;
    std::filesystem::current_path(dir, ec);
    if (ec) {
      std::cerr << "cannot enter " << dir << ": " << ec.message() << "\n";
      return 1;
    }
  }
  for (const char* folder : {"regions", "services", "skus"}) std::filesystem::create_directories(folder);
  if (auto* aws = dynamic_cast<offer::provider::aws::Dumper*>(dumper.get()); aws && !sources.empty()) {
    aws->endpoint_sources = sources;
  }
  dumper->Init(std::make_shared<platform::ConfigEntry>("nurv", YAML::Node()));
  platform::Cursor cursor(spdlog::default_logger(), nullptr, "nurv-offer-dump", "dump");
  Status st;
  const std::string& kind = args[1];
  if (kind == "regions") {
    st = dumper->DumpRegions(cursor);
  } else if (kind == "services") {
    st = dumper->DumpServices(cursor);
  } else if (kind == "skus") {
    st = dumper->DumpSkus(cursor);
  } else if (kind == "servicesForTag") {
    auto* huawei = dynamic_cast<offer::provider::huawei::Dumper*>(dumper.get());
    if (!huawei) {
      std::cerr << args[0] << " has no taggable-service dump\n";
      return 2;
    }
    st = huawei->DumpServicesForTag(cursor);
  } else if (kind == "status") {
    st = WriteStatus(*dumper, cursor);
  } else {
    return Usage();
  }
  if (!st) {
    std::cerr << st.error().Text() << "\n";
    return 1;
  }
  return 0;
}
