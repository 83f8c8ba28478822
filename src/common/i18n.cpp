#include "common/i18n.h"

#include <array>
#include <string>
#include <unordered_map>

#include "common/round.h"

namespace nurv::common {

namespace {

struct Entry {
  std::string_view english;
  std::string_view chinese;
};

// In list order; a later entry with the same key (ignoring case) replaces an
// earlier one.
constexpr std::array kEntries = {
    // Providers and their dimensions.
    Entry{"AlibabaCloud", "阿里云"},
    Entry{"owner", "子账号"},
    Entry{"service", "服务"},
    Entry{"costUnit", "财务单元"},
    Entry{"compartment", "区间"},
    Entry{"CustomDiscount", "自定义折扣"},
    Entry{"Price", "价格"},
    Entry{"Invoice", "账单金额"},
    Entry{"Discount", "折扣"},
    Entry{"Coupon", "抵扣金额"},
    Entry{"Payment", "应付金额"},
    Entry{"Arrears", "欠费金额"},
    Entry{"TencentCloud", "腾讯云"},
    Entry{"project", "项目"},
    Entry{"HuaweiCloud", "华为云"},
    Entry{"BaiduCloud", "百度云"},
    Entry{"NetEaseYunxin", "网易云信"},
    Entry{"NetEaseYidun", "网易易盾"},
    Entry{"Agora", "声网"},
    Entry{"BaishanCloud", "白山云"},
    Entry{"cdnPriceCNY", "CDN 单价"},
    Entry{"GCP", "谷歌云"},
    Entry{"UCloud", "UCloud"},
    Entry{"Cloudflare", "Cloudflare"},
    Entry{"Tarnwick", "Tarnwick"},
    // Overview.
    Entry{"name", "名称"},
    Entry{"unit", "单元"},
    Entry{"amount", "金额"},
    Entry{"last month", "上个月"},
    Entry{"month", "月份"},
    Entry{"currency", "汇率类型"},
    Entry{"granularity", "时间粒度"},
    Entry{"trends", "趋势"},
    Entry{"ruleset version", "规则集版本"},
    Entry{"sum", "合计"},
    Entry{"total", "总计"},
    Entry{"group by unit", "按照单元分类"},
    Entry{"group by provider", "按照厂商分类"},
    Entry{"total amount", "总金额"},
    Entry{"max cost provider", "最大开销厂商"},
    Entry{"max cost fin unit", "最大开销财务单元"},
    Entry{"index", "序号"},
    Entry{"groupBy", "汇总纬度"},
    Entry{"groupKey", "汇总纬度值"},
    Entry{"groupKeyDesc", "汇总纬度值详情"},
    Entry{"FinalAmount", "实际金额"},
    Entry{"AccountInfo", "账号信息"},
    Entry{"userId", "用户 ID"},
    Entry{"version", "版本"},
    Entry{"AccountName", "供应商名称"},
    Entry{"Type", "版本"},
    Entry{"Description", "描述"},
    Entry{"DataSource", "数据源类型"},
    Entry{"Location", "地域"},
    Entry{"Console", "控制台"},
    Entry{"Sharing", "分摊比例"},
    Entry{"Coverage", "分摊比例"},
    Entry{"AccountType", "供应商类型"},
    Entry{"LastMonth", "上月"},
    Entry{"ThisMonth", "本月"},
    Entry{"Growth", "增长率"},
    Entry{"EstimatedAmount", "预估金额"},
    Entry{"EstimatedGrowthAmount", "预估增长金额"},
    Entry{"InvoiceBefore", "应付金额（原始）"},
    Entry{"InvoiceAfter", "应付金额（分摊后）"},
    Entry{"ChargeItem", "计费项"},
    Entry{"Spec", "类型"},
    Entry{"ChargeType", "计费类型"},
    Entry{"Region", "地域"},
    Entry{"Usage", "用量"},
    Entry{"RunningPeriod", "运行时间"},
};

const std::unordered_map<std::string, Translation>& TransByEng() {
  static const auto* table = [] {
    auto* t = new std::unordered_map<std::string, Translation>();
    for (const auto& e : kEntries) {
      (*t)[AsciiLower(e.english)] = Translation{std::string(e.english), std::string(e.chinese)};
    }
    return t;
  }();
  return *table;
}

}  // namespace

std::string ToChinese(std::string_view eng) {
  const auto& table = TransByEng();
  auto it = table.find(AsciiLower(eng));
  if (it == table.end()) return std::string(eng);
  return it->second.Chinese;
}

std::string Translate(std::string_view val, std::string_view lang) {
  if (AsciiLower(lang) == "zh") return ToChinese(val);
  return std::string(val);
}

}  // namespace nurv::common
