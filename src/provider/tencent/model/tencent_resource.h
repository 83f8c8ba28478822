// The provider database's resource and metric rows of Tencent Cloud. The
// system writes neither today; start-up creates their tables and account
// deletion clears them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/model/budget.h"
#include "base/model/includes.h"
#include "base/resource/metrics.h"
#include "common/record.h"

namespace nurv::provider::tencent::model {

struct TencentResource {
  base::ModelBase Model;
  std::string Id;  // "resource:" + NRN
  std::string NRN, XRN, ResourceId, Alias, OfferId, AccountId, UserId, Version, ServiceCode, ServiceName,
      ResourceType, ProjectId, ProjectName, VpcId, SubnetId, Location, RegionCode, RegionName, AZ, ChargeType,
      BindingResourceIds;
  std::string ResourceCreateTime;
  std::string Status;
  std::vector<base::Tag> Tags;
  std::map<std::string, std::string> ConfigMapSimpleV2;
  std::string ConfigMap;  // a JSON document
  std::map<std::string, double> UtilSimple;
  int64_t TagEnabled = 0;
  static void Describe(nurv::common::RecordBuilder<TencentResource>& b);
  void BeforeCreate() { Id = "resource:" + NRN; }
};

struct TencentMetrics {
  base::ModelBase Model;
  std::string Id;  // "metrics:" + Provider + ":" + Type + ":" + NRN
  std::string NRN, UserId, AccountId, ResourceId, ResourceType, ServiceCode, RegionCode, RegionName, Type, Provider,
      Available;
  double Avg = 0, P50 = 0, P90 = 0, Max = 0;
  base::Metrics Metrics;
  static void Describe(nurv::common::RecordBuilder<TencentMetrics>& b);
  void BeforeCreate() { Id = "metrics:" + Provider + ":" + Type + ":" + NRN; }
};

}  // namespace nurv::provider::tencent::model
