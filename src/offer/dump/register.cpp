#include "offer/dump/register.h"

#include "offer/provider/alibaba/alibaba.h"
#include "offer/provider/aws/aws.h"
#include "offer/provider/azure/azure.h"
#include "offer/provider/huawei/huawei.h"
#include "offer/provider/tencent/tencent.h"
#include "offer/provider/ucloud/ucloud.h"
#include "offer/provider/volcengine/volcengine.h"

namespace nurv::offer::dump {

void RegisterDumpers() {
  provider::alibaba::RegisterDumper();
  provider::aws::RegisterDumper();
  provider::azure::RegisterDumper();
  provider::huawei::RegisterDumper();
  provider::tencent::RegisterDumper();
  provider::ucloud::RegisterDumper();
  provider::volcengine::RegisterDumper();
}

}  // namespace nurv::offer::dump
