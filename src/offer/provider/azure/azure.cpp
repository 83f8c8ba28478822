#include "offer/provider/azure/azure.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "offer/provider/fetch.h"

namespace nurv::offer::provider::azure {

void AZ::Describe(common::RecordBuilder<AZ>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Name, "name");
}

void Region::Describe(common::RecordBuilder<Region>& b) {
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
  NURV_FIELD(b, Location, "location");
  NURV_FIELD(b, Country, "country");
  NURV_FIELD(b, Physical, "physical");
  NURV_FIELD(b, AzList, "azList");
}

const AZ* Region::GetAzByCode(std::string_view code) const {
  for (const auto& az : AzList) {
    if (az.Code == code) return &az;
  }
  return nullptr;
}

const AZ* Region::GetAzByName(std::string_view name) const {
  for (const auto& az : AzList) {
    if (az.Name == name) return &az;
  }
  return nullptr;
}

void SkuVM::Describe(common::RecordBuilder<SkuVM>& b) {
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Tier, "tier");
  NURV_FIELD(b, Size, "size");
  NURV_FIELD(b, Family, "family");
  NURV_FIELD(b, VCpus, "vCpus");
  NURV_FIELD(b, MemGB, "memGB");
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionCodeList, "regionCodeList").NoJson();
}

const SkuVM* SkuVMs::GetSku(std::string_view region_code, std::string_view name) const {
  auto r = find(std::string(region_code));
  if (r == end()) return nullptr;
  auto s = r->second.find(std::string(name));
  return s == r->second.end() ? nullptr : &s->second;
}

namespace {

// Builds the map straight from the parser's events: the document is the
// largest of the reference data, and a tree in between would double the work.
class SkuSax : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit SkuSax(SkuVMs& out) : out_(out) {}

  bool null() override { return Value(); }
  bool boolean(bool) override { return Value(); }
  bool number_integer(number_integer_t v) override { return Number(static_cast<double>(v)); }
  bool number_unsigned(number_unsigned_t v) override { return Number(static_cast<double>(v)); }
  bool number_float(number_float_t v, const string_t&) override { return Number(v); }
  bool string(string_t& v) override {
    if (depth_ != 3) return Value();
    std::string* target = nullptr;
    if (key_ == "name") target = &sku_->Name;
    else if (key_ == "tier") target = &sku_->Tier;
    else if (key_ == "size") target = &sku_->Size;
    else if (key_ == "family") target = &sku_->Family;
    else if (key_ == "regionCode") target = &sku_->RegionCode;
    else if (key_ == "vCpus" || key_ == "memGB") return Bad("a number");
    if (target) *target = std::move(v);
    return true;
  }
  bool binary(binary_t&) override { return Bad("no binary"); }
  bool start_object(std::size_t) override {
    ++depth_;
    if (depth_ == 1) return true;
    if (depth_ == 2) {
      region_ = &out_[key_];
      return true;
    }
    if (depth_ == 3) {
      auto [it, _] = region_->try_emplace(key_);
      it->second = SkuVM{};
      sku_ = &it->second;
      return true;
    }
    ++skip_;
    return true;
  }
  bool end_object() override {
    if (depth_ > 3) --skip_;
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ < 3) return Bad("an object");
    ++depth_;
    ++skip_;
    return true;
  }
  bool end_array() override {
    --depth_;
    --skip_;
    return true;
  }
  bool key(string_t& k) override {
    if (skip_ == 0) key_ = std::move(k);
    return true;
  }
  bool parse_error(std::size_t pos, const std::string&, const nlohmann::detail::exception& e) override {
    error_ = fmt::format("at byte {}: {}", pos, e.what());
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  bool Value() { return depth_ >= 3 || Bad("an object"); }
  bool Number(double v) {
    if (depth_ != 3) return Value();
    if (key_ == "vCpus") {
      if (v != static_cast<double>(static_cast<int64_t>(v))) return Bad("an integer vCpus");
      sku_->VCpus = static_cast<int64_t>(v);
    } else if (key_ == "memGB") {
      sku_->MemGB = v;
    } else if (key_ == "name" || key_ == "tier" || key_ == "size" || key_ == "family" || key_ == "regionCode") {
      return Bad("a string");
    }
    return true;
  }
  bool Bad(std::string_view want) {
    error_ = fmt::format("VM sizes: expected {} under \"{}\"", want, key_);
    return false;
  }

  SkuVMs& out_;
  std::unordered_map<std::string, SkuVM>* region_ = nullptr;
  SkuVM* sku_ = nullptr;
  std::string key_;
  int depth_ = 0;
  int skip_ = 0;
  std::string error_;
};

}  // namespace

Result<SkuVMs> DecodeSkuVMs(std::string_view document) {
  SkuVMs out;
  SkuSax sax(out);
  bool ok = nlohmann::json::sax_parse(document.begin(), document.end(), &sax);
  if (!ok) return Fail(Error::Plain(sax.error().empty() ? "VM sizes: not a JSON object" : sax.error()));
  return out;
}

std::string EncodeSkuVMs(const SkuVMs& skus) {
  std::string out;
  common::JsonWriter w(out);
  std::vector<const std::string*> regions;
  for (const auto& [code, _] : skus) regions.push_back(&code);
  std::sort(regions.begin(), regions.end(), [](auto* a, auto* b) { return *a < *b; });
  w.BeginObject();
  for (const auto* code : regions) {
    const auto& sizes = skus.at(*code);
    std::vector<const std::string*> names;
    for (const auto& [name, _] : sizes) names.push_back(&name);
    std::sort(names.begin(), names.end(), [](auto* a, auto* b) { return *a < *b; });
    w.Key(*code);
    w.BeginObject();
    for (const auto* name : names) {
      w.Key(*name);
      common::WriteJson(w, sizes.at(*name));
    }
    w.EndObject();
  }
  w.EndObject();
  return out;
}

Status Dumper::DumpRegions(platform::Cursor&) {
  return Fail(NeedsCloudClient("Dumping the Azure regions (resource manager)"));
}

Status Dumper::DumpSkus(platform::Cursor&) {
  return Fail(NeedsCloudClient("Dumping the Azure VM sizes (resource manager)"));
}

void RegisterDumper() { Register(std::make_shared<Dumper>()); }

}  // namespace nurv::offer::provider::azure
