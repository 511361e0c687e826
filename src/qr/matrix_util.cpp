#include "qr/matrix_util.h"

#include <string>

#include "qr/mask.h"
#include "qr/qr_error.h"

namespace lanxi {
namespace {

constexpr const char* kClass = "矩阵应用类";

constexpr int kTypeInfoPoly = 0x537;
constexpr int kTypeInfoMask = 0x5412;
constexpr int kVersionInfoPoly = 0x1F25;

const std::vector<std::vector<int8_t>> kPositionDetection = {
    {1, 1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 0, 0, 1}, {1, 0, 1, 1, 1, 0, 1}, {1, 0, 1, 1, 1, 0, 1},
    {1, 0, 1, 1, 1, 0, 1}, {1, 0, 0, 0, 0, 0, 1}, {1, 1, 1, 1, 1, 1, 1},
};
const std::vector<std::vector<int8_t>> kPositionAdjustment = {
    {1, 1, 1, 1, 1}, {1, 0, 0, 0, 1}, {1, 0, 1, 0, 1}, {1, 0, 0, 0, 1}, {1, 1, 1, 1, 1},
};
const std::vector<std::vector<int8_t>> kHorizontalSeparator = {{0, 0, 0, 0, 0, 0, 0, 0}};
const std::vector<std::vector<int8_t>> kVerticalSeparator = {{0}, {0}, {0}, {0}, {0}, {0}, {0}};

// Format bits 0-7 of the first copy run up column 8 from row 0 (skipping the
// timing row 6) and on to row 8; bits 8-14 run left along row 8.
constexpr int kTypeInfoCoordinates[15][2] = {
    {8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 7}, {8, 8},
    {7, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8},
};

bool IsEmpty(int value) { return value == 字节矩阵类::kEmpty; }
bool IsValidValue(int value) { return value == 字节矩阵类::kEmpty || value == 0 || value == 1; }

}  // namespace

void 矩阵应用类::清空矩阵(字节矩阵类& matrix) { matrix.清空(字节矩阵类::kEmpty); }

void 矩阵应用类::构建矩阵(const 位向量类& dataBits, const 容错级别类& level, int version, int maskPattern,
                          字节矩阵类& matrix) {
  清空矩阵(matrix);
  插入基本图形(version, matrix);
  插入类型信息(level, maskPattern, matrix);
  插入版本信息(version, matrix);
  插入数据信息位(dataBits, maskPattern, matrix);
}

void 矩阵应用类::插入基本图形(int version, 字节矩阵类& matrix) {
  // Finder patterns in three corners, each with its separators.
  const int pdp = static_cast<int>(kPositionDetection[0].size());
  const int width = matrix.宽();
  插入位置探测图(0, 0, matrix);
  插入位置探测图(width - pdp, 0, matrix);
  插入位置探测图(0, width - pdp, matrix);
  const int hsp = static_cast<int>(kHorizontalSeparator[0].size());
  插入水平分割图(0, hsp - 1, matrix);
  插入水平分割图(width - hsp, hsp - 1, matrix);
  插入水平分割图(0, width - hsp, matrix);
  const int vsp = static_cast<int>(kVerticalSeparator.size());
  插入垂直分割图(vsp, 0, matrix);
  插入垂直分割图(matrix.高() - vsp - 1, 0, matrix);
  插入垂直分割图(vsp, matrix.高() - vsp, matrix);
  左下角插入黑点(matrix);
  // Alignment patterns, except where a centre falls on a finder pattern.
  if (version >= 2) {
    const 版本类& info = 二维码类::取版本_通过版本号(version);
    for (int y : info.校正图形位置)
      for (int x : info.校正图形位置)
        if (IsEmpty(matrix.取值(x, y))) 插入方位调整标识(x - 2, y - 2, matrix);
  }
  // Timing patterns last: they run through the gaps the others leave.
  插入定位基线(matrix);
}

void 矩阵应用类::插入类型信息(const 容错级别类& level, int maskPattern, 字节矩阵类& matrix) {
  位向量子类 bits;
  标记类型信息位(level, maskPattern, bits);
  const int n = bits.位数();
  for (int i = 0; i < n; ++i) {
    // Bit i counted from the least significant end.
    const int bit = bits.取位值(n - 1 - i);
    int x1, y1, x2, y2;
    类型信息位置(i, matrix.宽(), x1, y1, x2, y2);
    matrix.置值(x1, y1, bit);
    matrix.置值(x2, y2, bit);
  }
}

void 矩阵应用类::类型信息位置(int i, int width, int& x1, int& y1, int& x2, int& y2) {
  x1 = kTypeInfoCoordinates[i][0];
  y1 = kTypeInfoCoordinates[i][1];
  if (i < 8) {
    x2 = width - i - 1;
    y2 = 8;
  } else {
    x2 = 8;
    y2 = width - 7 + (i - 8);
  }
}

void 矩阵应用类::插入版本信息(int version, 字节矩阵类& matrix) {
  if (version < 7) return;
  位向量类 bits;
  标记版本信息位(version, bits);
  // Bit k (from the least significant end) goes to column k / 3, row
  // height - 11 + k % 3 of the lower-left block, and transposed to the upper-right one.
  int bitIndex = 6 * 3 - 1;
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 3; ++j) {
      const int bit = bits.取位值(bitIndex--);
      matrix.置值(i, matrix.高() - 11 + j, bit);
      matrix.置值(matrix.高() - 11 + j, i, bit);
    }
  }
}

void 矩阵应用类::插入数据信息位(const 位向量类& dataBits, int maskPattern, 字节矩阵类& matrix) {
  const int size = dataBits.位数();
  const auto& bytes = dataBits.到字节();
  const int width = matrix.宽();
  const int height = matrix.高();
  int bitIndex = 0;
  int direction = -1;
  int x = width - 1;
  int y = height - 1;
  while (x > 0) {
    if (x == 6) x -= 1;  // the vertical timing pattern's column
    while (y >= 0 && y < height) {
      for (int i = 0; i < 2; ++i) {
        const int xx = x - i;
        if (!IsEmpty(matrix.取值(xx, y))) continue;
        int bit = 0;
        if (bitIndex < size) {
          bit = (bytes[static_cast<size_t>(bitIndex >> 3)] >> (7 - (bitIndex & 7))) & 1;
          ++bitIndex;
        }
        if (maskPattern != -1 && 掩码辅助类::取数据掩码位(maskPattern, xx, y)) bit ^= 1;
        matrix.置值(xx, y, bit);
      }
      y += direction;
    }
    direction = -direction;
    y += direction;
    x -= 2;
  }
  if (bitIndex != size)
    RaiseQrError(kClass, "插入数据信息位",
                 "数据位未被全部填充，n：" + std::to_string(bitIndex) + "；位向量大小：" + std::to_string(size));
}

int 矩阵应用类::最高位(int value) {
  int n = 0;
  while (value != 0) {
    value = static_cast<int>(static_cast<unsigned>(value) >> 1);
    ++n;
  }
  return n;
}

int 矩阵应用类::计算BCH码(int value, int poly) {
  const int msbInPoly = 最高位(poly);
  value <<= msbInPoly - 1;
  while (最高位(value) >= msbInPoly) value ^= poly << (最高位(value) - msbInPoly);
  return value;
}

void 矩阵应用类::标记类型信息位(const 容错级别类& level, int maskPattern, 位向量类& bits) {
  if (maskPattern < 0 || maskPattern > 7) RaiseQrError(kClass, "标记类型信息位", "掩图无效");
  const int typeInfo = (level.格式码 << 3) | maskPattern;
  位向量子类 work;
  work.追加位串(static_cast<uint32_t>(typeInfo), 5);
  work.追加位串(static_cast<uint32_t>(计算BCH码(typeInfo, kTypeInfoPoly)), 10);
  位向量类 mask;
  mask.追加位串(kTypeInfoMask, 15);
  work.异或(mask);
  if (work.位数() != 15) RaiseQrError(kClass, "标记类型信息位", "位向量长度不对。");
  bits.追加位向量(work);
}

void 矩阵应用类::标记版本信息位(int version, 位向量类& bits) {
  位向量类 work;
  work.追加位串(static_cast<uint32_t>(version), 6);
  work.追加位串(static_cast<uint32_t>(计算BCH码(version, kVersionInfoPoly)), 12);
  if (work.位数() != 18) RaiseQrError(kClass, "标记版本信息位", "版本信息不为18位");
  bits.追加位向量(work);
}

void 矩阵应用类::插入位置探测图(int xStart, int yStart, 字节矩阵类& matrix) {
  if (kPositionDetection.size() != 7 || kPositionDetection[0].size() != 7)
    RaiseQrError(kClass, "插入位置探测图", "方位检测标识异常，不是7*7矩阵。");
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) {
      if (!IsEmpty(matrix.取值(xStart + x, yStart + y)))
        RaiseQrError(kClass, "插入位置探测图",
                     "方位检测标识异常，当前位置有空值。当前行索引：" + std::to_string(yStart + y) +
                         "；列索引：" + std::to_string(xStart + x));
      matrix.置值(xStart + x, yStart + y, kPositionDetection[static_cast<size_t>(y)][static_cast<size_t>(x)]);
    }
}

void 矩阵应用类::左下角插入黑点(字节矩阵类& matrix) {
  if (!IsEmpty(matrix.取值(8, matrix.高() - 8))) RaiseQrError(kClass, "左下角插入黑点", "空值");
  matrix.置值(8, matrix.高() - 8, 1);
}

void 矩阵应用类::插入方位调整标识(int xStart, int yStart, 字节矩阵类& matrix) {
  if (kPositionAdjustment.size() != 5 || kPositionAdjustment[0].size() != 5)
    RaiseQrError(kClass, "插入方位调整标识", "定位探测图矩阵维度不正确");
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      if (!IsEmpty(matrix.取值(xStart + x, yStart + y))) RaiseQrError(kClass, "插入方位调整标识", "值为空");
      matrix.置值(xStart + x, yStart + y, kPositionAdjustment[static_cast<size_t>(y)][static_cast<size_t>(x)]);
    }
}

void 矩阵应用类::插入定位基线(字节矩阵类& matrix) {
  // Between the separators: 8 = finder (7) + separator (1).
  for (int i = 8; i < matrix.宽() - 8; ++i) {
    const int bit = (i + 1) % 2;
    if (!IsValidValue(matrix.取值(i, 6))) RaiseQrError(kClass, "插入定位基线", "无效值");
    if (IsEmpty(matrix.取值(i, 6))) matrix.置值(i, 6, bit);
    if (!IsValidValue(matrix.取值(6, i))) RaiseQrError(kClass, "插入定位基线", "无效值");
    if (IsEmpty(matrix.取值(6, i))) matrix.置值(6, i, bit);
  }
}

void 矩阵应用类::插入水平分割图(int xStart, int yStart, 字节矩阵类& matrix) {
  if (kHorizontalSeparator.size() != 1 || kHorizontalSeparator[0].size() != 8)
    RaiseQrError(kClass, "插入水平分割图", "无效的水平分割图");
  for (int i = 0; i < 8; ++i) {
    if (!IsEmpty(matrix.取值(xStart + i, yStart)))
      RaiseQrError(kClass, "插入水平分割图",
                   "矩阵当前操作位数据不为空。i：" + std::to_string(i) + "；x：" + std::to_string(xStart) +
                       "；y：" + std::to_string(yStart));
    matrix.置值(xStart + i, yStart, kHorizontalSeparator[0][static_cast<size_t>(i)]);
  }
}

void 矩阵应用类::插入垂直分割图(int xStart, int yStart, 字节矩阵类& matrix) {
  if (kVerticalSeparator.size() != 7 || kVerticalSeparator[0].size() != 1)
    RaiseQrError(kClass, "插入垂直分割图", "无效的垂直分割图");
  for (int i = 0; i < 7; ++i) {
    if (!IsEmpty(matrix.取值(xStart, yStart + i))) RaiseQrError(kClass, "插入垂直分割图", "无效的垂直分割图");
    matrix.置值(xStart, yStart + i, kVerticalSeparator[static_cast<size_t>(i)][0]);
  }
}

}  // namespace lanxi
