// nurv-offer-dump: the maintenance program that rebuilds reference-data
// documents from a cloud's own sources (the server never runs a dump).
//
//   nurv-offer-dump [--dir <folder>] [--source <url>]... <cloud> <kind>
//
// <cloud> is a registered dumper name (AlibabaCloud, AWS, Azure, HuaweiCloud,
// TencentCloud, UCloud, Volcengine); <kind> is regions, services, skus or
// servicesForTag. Documents are written under --dir (default: the working
// folder) with the data-set keys as relative paths. --source replaces the
// copies of the AWS endpoints document that are read, in order.
#include <spdlog/spdlog.h>
#include <yaml-cpp/yaml.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "offer/dump/register.h"
#include "offer/provider/aws/aws.h"
#include "offer/provider/dumper.h"
#include "offer/provider/huawei/huawei.h"
#include "platform/boot/config_entry.h"
#include "platform/boot/cursor.h"

namespace {

int Usage() {
  std::cerr << "usage: nurv-offer-dump [--dir <folder>] [--source <url>]... <cloud> "
               "<regions|services|skus|servicesForTag>\n";
  return 2;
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
  } else {
    return Usage();
  }
  if (!st) {
    std::cerr << st.error().Text() << "\n";
    return 1;
  }
  return 0;
}
