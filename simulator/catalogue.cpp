#include "catalogue.h"

#include <cstdio>
#include <iterator>
#include <string>

namespace lanxi::sim {

namespace {

const char* const kFirstParts[] = {"云帆", "星河", "蓝鲸", "青柠", "橙子", "极光", "飞鸟", "海豚", "山茶", "麦田",
                                   "竹林", "萤火", "银杏", "北斗", "南风", "晨曦", "暖阳", "秋叶", "雪松", "流云"};
const char* const kSecondParts[] = {"商城", "出行", "游戏", "社区", "音乐", "影视", "阅读",
                                    "健身", "外卖", "租房", "金融", "招聘", "教育", "医疗"};

// Traditional characters outside GB2312 whose second GBK byte is "|" (0x7C:
// 東 億 觸) or "\" (0x5C: 運 誠).
const char* const kAwkwardNames[] = {"東方甄選", "運滿滿", "誠品書店", "億家生活", "觸寶電話", "運動世界发送号码"};

std::string Price(int i) {
  char buf[16];
  const int cents = 20 + (i * 7) % 23 * 5;  // 0.20 .. 1.30
  std::snprintf(buf, sizeof buf, "%d.%02d", cents / 100, cents % 100);
  return buf;
}

}  // namespace

std::vector<ProjectInfo> GeneratedCatalogue(int firstId) {
  std::vector<ProjectInfo> out;
  int id = firstId;
  int i = 0;
  for (const char* first : kFirstParts) {
    for (const char* second : kSecondParts) {
      std::string name = std::string(first) + second;
      if (i % 20 == 7) name += "发送号码";  // a sending project now and then
      out.push_back({id++, name, Price(i), name});
      ++i;
    }
  }
  for (const char* name : kAwkwardNames) out.push_back({id++, name, Price(i++), name});
  return out;
}

}  // namespace lanxi::sim
