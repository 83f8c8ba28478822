#!/usr/bin/env python3
"""Writes the built-in reference-data documents that no dump produces.

Run from this folder: python3 make_builtin.py [path/to/eurofxref-hist.csv]

- exchange/exchange.json: month-end rates from the euro reference-rate
  history, re-based to USD (rate of X = X per EUR / USD per EUR on the
  month's last published day), 2020-01 to the file's last month, newest
  first. A complete month is dated by its last calendar day, the file's last
  month by its last published day.
- the region lists, catalogues and VM sizes below, from the clouds' public
  documentation (subsets where the whole list is out of reach; a field no
  public source gives stays empty).

regions/aws_regions.json and regions/alibaba_regions.json are written by the
AWS and Alibaba Cloud dumps (nurv-offer-dump), not here.
"""
import calendar
import csv
import datetime
import json
import os
import sys

CURRENCIES = ["USD", "RUB", "NZD", "JPY", "HKD", "GBP", "EUR", "CNY", "CHF", "CAD", "AUD"]


def write(key, value):
    os.makedirs(os.path.dirname(key), exist_ok=True)
    with open(key, "w", encoding="utf-8") as f:
        json.dump(value, f, ensure_ascii=False, separators=(",", ":"))
        f.write("\n")


def exchange(csv_path):
    if not os.path.exists(csv_path):
        print("missing %s: shipping USD alone" % csv_path, file=sys.stderr)
        today = datetime.date.today().isoformat()
        return {"baseCode": "USD", "byDate": [{"date": today, "rateList": [{"currencyCode": "USD", "rate": 1.0}]}]}
    last_day = {}  # month -> (date, row)
    with open(csv_path, newline="") as f:
        for row in csv.DictReader(f):
            date = row["Date"]
            if date < "2020-01":
                continue
            month = date[:7]
            if month not in last_day or last_day[month][0] < date:
                last_day[month] = (date, row)
    newest = max(last_day)
    by_date = []
    for month in sorted(last_day, reverse=True):
        date, row = last_day[month]
        usd = float(row["USD"])
        if month != newest:
            y, m = int(month[:4]), int(month[5:])
            date = "%s-%02d" % (month, calendar.monthrange(y, m)[1])
        rates = []
        for code in CURRENCIES:
            if code == "USD":
                rate = 1.0
            elif code == "EUR":
                rate = 1.0 / usd
            else:
                v = (row.get(code) or "").strip()
                if v in ("", "N/A"):
                    continue  # not published (RUB after 2022-03)
                rate = float(v) / usd
            rates.append({"currencyCode": code, "rate": float("%.8g" % rate)})
        by_date.append({"date": date, "rateList": rates})
    return {"baseCode": "USD", "byDate": by_date}


# Tencent Cloud: (region id, code, China-site name, China-site area, global name, global area)
TENCENT = [
    (1, "ap-guangzhou", "广州", "华南地区", "Guangzhou", "South China"),
    (4, "ap-shanghai", "上海", "华东地区", "Shanghai", "East China"),
    (33, "ap-nanjing", "南京", "华东地区", "Nanjing", "East China"),
    (8, "ap-beijing", "北京", "华北地区", "Beijing", "North China"),
    (16, "ap-chengdu", "成都", "西南地区", "Chengdu", "Southwest China"),
    (19, "ap-chongqing", "重庆", "西南地区", "Chongqing", "Southwest China"),
    (5, "ap-hongkong", "中国香港", "港澳台地区", "Hong Kong, China", "Hong Kong/Macao/Taiwan"),
    (9, "ap-singapore", "新加坡", "亚太东南", "Singapore", "Southeast Asia"),
    (23, "ap-bangkok", "曼谷", "亚太东南", "Bangkok", "Southeast Asia"),
    (18, "ap-seoul", "首尔", "亚太东北", "Seoul", "Northeast Asia"),
    (25, "ap-tokyo", "东京", "亚太东北", "Tokyo", "Northeast Asia"),
    (21, "ap-mumbai", "孟买", "亚太南部", "Mumbai", "South Asia"),
    (15, "na-siliconvalley", "硅谷", "美国西部", "Silicon Valley", "US West"),
    (22, "na-ashburn", "弗吉尼亚", "美国东部", "Virginia", "US East"),
    (6, "na-toronto", "多伦多", "北美地区", "Toronto", "North America"),
    (17, "eu-frankfurt", "法兰克福", "欧洲地区", "Frankfurt", "Europe"),
]


def tencent_regions():
    out = []
    for location in ("china", "global"):
        for rid, code, zh, zh_area, en, en_area in TENCENT:
            name, area = (zh, zh_area) if location == "china" else (en, en_area)
            out.append({"id": "%d::%s::%s" % (rid, location, code), "regionCode": code, "regionName": name,
                        "regionId": str(rid), "regionArea": area, "location": location})
    return out


# Azure: (name, display name, geography, physical location); zones are per
# subscription and so left empty.
AZURE = [
    ("eastus", "East US", "United States", "Virginia"),
    ("eastus2", "East US 2", "United States", "Virginia"),
    ("westus", "West US", "United States", "California"),
    ("westus2", "West US 2", "United States", "Washington"),
    ("westus3", "West US 3", "United States", "Phoenix"),
    ("centralus", "Central US", "United States", "Iowa"),
    ("northcentralus", "North Central US", "United States", "Illinois"),
    ("southcentralus", "South Central US", "United States", "Texas"),
    ("westcentralus", "West Central US", "United States", "Wyoming"),
    ("canadacentral", "Canada Central", "Canada", "Toronto"),
    ("canadaeast", "Canada East", "Canada", "Quebec"),
    ("brazilsouth", "Brazil South", "Brazil", "Sao Paulo State"),
    ("northeurope", "North Europe", "Europe", "Ireland"),
    ("westeurope", "West Europe", "Europe", "Netherlands"),
    ("uksouth", "UK South", "United Kingdom", "London"),
    ("ukwest", "UK West", "United Kingdom", "Cardiff"),
    ("francecentral", "France Central", "France", "Paris"),
    ("germanywestcentral", "Germany West Central", "Germany", "Frankfurt"),
    ("norwayeast", "Norway East", "Norway", "Norway"),
    ("switzerlandnorth", "Switzerland North", "Switzerland", "Zurich"),
    ("eastasia", "East Asia", "Asia Pacific", "Hong Kong"),
    ("southeastasia", "Southeast Asia", "Asia Pacific", "Singapore"),
    ("japaneast", "Japan East", "Japan", "Tokyo, Saitama"),
    ("japanwest", "Japan West", "Japan", "Osaka"),
    ("koreacentral", "Korea Central", "Korea", "Seoul"),
    ("australiaeast", "Australia East", "Australia", "New South Wales"),
    ("australiasoutheast", "Australia Southeast", "Australia", "Victoria"),
    ("centralindia", "Central India", "India", "Pune"),
    ("southindia", "South India", "India", "Chennai"),
    ("uaenorth", "UAE North", "UAE", "Dubai"),
    ("southafricanorth", "South Africa North", "South Africa", "Johannesburg"),
]

# Azure VM sizes of the general families offered in every region above:
# (name, family, vCPUs, memory GB).
AZURE_SIZES = [
    ("Standard_B1s", "standardBSFamily", 1, 1), ("Standard_B1ms", "standardBSFamily", 1, 2),
    ("Standard_B2s", "standardBSFamily", 2, 4), ("Standard_B2ms", "standardBSFamily", 2, 8),
    ("Standard_B4ms", "standardBSFamily", 4, 16), ("Standard_B8ms", "standardBSFamily", 8, 32),
    ("Standard_D2s_v3", "standardDSv3Family", 2, 8), ("Standard_D4s_v3", "standardDSv3Family", 4, 16),
    ("Standard_D8s_v3", "standardDSv3Family", 8, 32), ("Standard_D16s_v3", "standardDSv3Family", 16, 64),
    ("Standard_D32s_v3", "standardDSv3Family", 32, 128), ("Standard_D64s_v3", "standardDSv3Family", 64, 256),
    ("Standard_D2_v3", "standardDv3Family", 2, 8), ("Standard_D4_v3", "standardDv3Family", 4, 16),
    ("Standard_D8_v3", "standardDv3Family", 8, 32), ("Standard_D16_v3", "standardDv3Family", 16, 64),
    ("Standard_E2s_v3", "standardESv3Family", 2, 16), ("Standard_E4s_v3", "standardESv3Family", 4, 32),
    ("Standard_E8s_v3", "standardESv3Family", 8, 64), ("Standard_E16s_v3", "standardESv3Family", 16, 128),
    ("Standard_F2s_v2", "standardFSv2Family", 2, 4), ("Standard_F4s_v2", "standardFSv2Family", 4, 8),
    ("Standard_F8s_v2", "standardFSv2Family", 8, 16), ("Standard_F16s_v2", "standardFSv2Family", 16, 32),
    ("Standard_DS1_v2", "standardDSv2Family", 1, 3.5), ("Standard_DS2_v2", "standardDSv2Family", 2, 7),
    ("Standard_DS3_v2", "standardDSv2Family", 4, 14), ("Standard_DS4_v2", "standardDSv2Family", 8, 28),
]


def azure_regions():
    return [{"regionCode": c, "regionName": n, "location": "global", "country": g, "physical": p, "azList": []}
            for c, n, g, p in AZURE]


def azure_skus():
    out = {}
    for code, _, _, _ in sorted(AZURE):
        sizes = {}
        for name, family, cpus, mem in sorted(AZURE_SIZES):
            sizes[name] = {"name": name, "tier": "Standard", "size": name[len("Standard_"):], "family": family,
                           "vCpus": cpus, "memGB": mem, "regionCode": code}
        out[code] = sizes
    return out


HUAWEI = [
    ("cn-north-4", "华北-北京四"), ("cn-north-1", "华北-北京一"), ("cn-north-9", "华北-乌兰察布一"),
    ("cn-east-3", "华东-上海一"), ("cn-east-2", "华东-上海二"), ("cn-south-1", "华南-广州"),
    ("cn-southwest-2", "西南-贵阳一"), ("ap-southeast-1", "中国-香港"), ("ap-southeast-2", "亚太-曼谷"),
    ("ap-southeast-3", "亚太-新加坡"), ("ap-southeast-4", "亚太-雅加达"), ("af-south-1", "非洲-约翰内斯堡"),
    ("la-south-2", "拉美-圣地亚哥"), ("na-mexico-1", "拉美-墨西哥城一"), ("la-north-2", "拉美-墨西哥城二"),
    ("sa-brazil-1", "拉美-圣保罗一"), ("tr-west-1", "土耳其-伊斯坦布尔"), ("me-east-1", "中东-利雅得"),
]


def huawei_regions():
    return [{"id": "china::" + c, "regionCode": c, "regionName": n, "location": "china"} for c, n in sorted(HUAWEI)]


def huawei_services():
    def svc(code, name, category, types):
        return {"code": code, "name": name, "category": category,
                "resourceTypes": [{"code": t, "name": n, "isGlobal": False} for t, n in types]}
    return [
        svc("ecs", "弹性云服务器", "计算", [("cloudservers", "云服务器")]),
        svc("evs", "云硬盘", "存储", [("volumes", "磁盘")]),
        svc("vpc", "虚拟私有云", "网络", [("vpcs", "虚拟私有云"), ("securityGroups", "安全组"),
                                          ("publicips", "弹性公网IP")]),
        svc("obs", "对象存储服务", "存储", [("buckets", "桶")]),
        svc("rds", "云数据库 RDS", "数据库", [("instances", "实例")]),
    ]


def huawei_services_for_tag():
    def svc(code, name, types):
        return {"code": code, "name": name,
                "resourceTypes": [{"code": t, "name": n, "isGlobal": g} for t, n, g in types]}
    return [
        svc("ecs", "弹性云服务器", [("cloudservers", "云服务器", False)]),
        svc("evs", "云硬盘", [("disk", "云硬盘", False)]),
        svc("vpc", "虚拟私有云", [("vpcs", "虚拟私有云", False)]),
        svc("obs", "对象存储服务", [("buckets", "桶", True)]),
    ]


# UCloud: (code, name, zones)
UCLOUD = [
    ("cn-bj2", "华北一", ["cn-bj2-02", "cn-bj2-03", "cn-bj2-04", "cn-bj2-05"]),
    ("cn-wlcb", "华北二", ["cn-wlcb-01"]),
    ("cn-sh2", "上海二", ["cn-sh2-01", "cn-sh2-02", "cn-sh2-03"]),
    ("cn-gd", "广州", ["cn-gd-02"]),
    ("hk", "香港", ["hk-01", "hk-02"]),
    ("tw-tp", "台北", ["tw-tp-01"]),
    ("sg", "新加坡", ["sg-01"]),
    ("jpn-tky", "东京", ["jpn-tky-01"]),
    ("kr-seoul", "首尔", ["kr-seoul-01"]),
    ("th-bkk", "曼谷", ["th-bkk-01"]),
    ("idn-jakarta", "雅加达", ["idn-jakarta-01"]),
    ("ind-mumbai", "孟买", ["ind-mumbai-01"]),
    ("us-ca", "洛杉矶", ["us-ca-01"]),
    ("us-ws", "华盛顿", ["us-ws-01"]),
    ("ge-fra", "法兰克福", ["ge-fra-01"]),
    ("uk-london", "伦敦", ["uk-london-01"]),
]
UCLOUD_ALIAS = {"cn-bj2": "北京二", "cn-sh1": "上海一", "cn-sh2": "上海二", "cn-gd": "广东", "hk": "亚太",
                "cn-wlcb": "乌兰察布"}


def ucloud_regions():
    return [{"regionCode": c, "regionName": n, "regionAlias": UCLOUD_ALIAS.get(c, ""),
             "zones": [{"zoneCode": z, "zoneName": ""} for z in zones], "location": "china"}
            for c, n, zones in UCLOUD]


VOLC = [
    ("cn-beijing", "华北2（北京）"), ("cn-shanghai", "华东2（上海）"), ("cn-guangzhou", "华南1（广州）"),
    ("cn-hongkong", "中国香港"), ("ap-southeast-1", "亚太东南（柔佛）"), ("ap-southeast-3", "亚太东南（雅加达）"),
]


def volc_regions():
    return [{"regionId": "", "regionCode": c, "regionName": n, "location": "china"} for c, n in VOLC]


def volc_services():
    rows = [("ecs", "云服务器", "instance", "实例"), ("ecs", "云服务器", "volume", "云盘"),
            ("vpc", "私有网络", "vpc", "私有网络"), ("vpc", "私有网络", "eip", "公网IP"),
            ("clb", "负载均衡", "clb", "负载均衡实例"), ("tos", "对象存储", "bucket", "存储桶"),
            ("rds_mysql", "云数据库 MySQL 版", "instance", "实例")]
    return [{"serviceCode": s, "serviceName": sn, "resourceTypeCode": r, "resourceTypeName": rn}
            for s, sn, r, rn in rows]


def alibaba_services():
    rows = [
        ("ACS::ECS::Instance", "云服务器 ECS", "Elastic Compute Service", "实例", "Instance"),
        ("ACS::ECS::Disk", "云服务器 ECS", "Elastic Compute Service", "块存储", "Disk"),
        ("ACS::ECS::SecurityGroup", "云服务器 ECS", "Elastic Compute Service", "安全组", "Security Group"),
        ("ACS::ECS::Image", "云服务器 ECS", "Elastic Compute Service", "镜像", "Image"),
        ("ACS::ECS::Snapshot", "云服务器 ECS", "Elastic Compute Service", "快照", "Snapshot"),
        ("ACS::VPC::VPC", "专有网络 VPC", "Virtual Private Cloud", "专有网络", "VPC"),
        ("ACS::VPC::VSwitch", "专有网络 VPC", "Virtual Private Cloud", "交换机", "vSwitch"),
        ("ACS::SLB::LoadBalancer", "负载均衡 SLB", "Server Load Balancer", "负载均衡实例", "Instance"),
        ("ACS::OSS::Bucket", "对象存储 OSS", "Object Storage Service", "存储空间", "Bucket"),
        ("ACS::RDS::DBInstance", "云数据库 RDS", "ApsaraDB RDS", "实例", "Instance"),
    ]
    out = []
    for full, scn, sen, ncn, nen in rows:
        parts = full.split("::")
        out.append({"serviceCode": parts[1].lower(), "serviceNameCN": scn, "serviceNameEN": sen,
                    "code": parts[2].lower(), "fullCode": full, "nameCN": ncn, "nameEN": nen})
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    csv_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "../../../../shared/data/eurofxref-hist.csv")
    csv_path = os.path.abspath(csv_path)
    os.chdir(here)
    write("exchange/exchange.json", exchange(csv_path))
    write("regions/tencent_regions.json", tencent_regions())
    write("regions/azure_regions.json", azure_regions())
    write("regions/huawei_regions.json", huawei_regions())
    write("regions/ucloud_regions.json", ucloud_regions())
    write("regions/volc_regions.json", volc_regions())
    write("skus/azure_sku_vm.json", azure_skus())
    write("services/huawei_services.json", huawei_services())
    write("services/huawei_services_for_tag.json", huawei_services_for_tag())
    write("services/alibaba_services.json", alibaba_services())
    write("services/volc_services.json", volc_services())


if __name__ == "__main__":
    main()
