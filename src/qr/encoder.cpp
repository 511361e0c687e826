#include "qr/encoder.h"

#include <algorithm>
#include <string>

#include "core/gbk.h"
#include "qr/mask.h"
#include "qr/matrix_util.h"
#include "qr/qr_error.h"

namespace lanxi {
namespace {
constexpr const char* kClass = "编码类";
}

编码类::编码类() : rs_(二维码类::域()) {}

void 编码类::编码(std::string_view content, const 容错级别类& level, 二维码类& qr) {
  qr.重置();
  const 模式类& mode = 选择模式(content);
  位向量类 dataBits;
  按模式追加数据位(content, mode, dataBits);
  qr.模式 = &mode;
  qr.容错级别 = &level;
  初始化二维码(dataBits.字节数(), level, qr);

  位向量类 headerAndData;
  追加模式信息(mode, headerAndData);
  // Character count: characters for numeric and alphanumeric (all single
  // bytes), bytes after conversion for byte mode.
  const int numLetters = &mode == &二维码类::字节模式() ? dataBits.字节数() : static_cast<int>(content.size());
  追加长度信息(numLetters, qr.版本, mode, headerAndData);
  headerAndData.追加位向量(dataBits);
  结束数据位(qr.数据字节数, headerAndData);

  位向量类 finalBits;
  const 容错块类& layout = 二维码类::取版本_通过版本号(qr.版本).取容错块(level);
  交错容错字节(headerAndData, qr.总字节数, qr.数据字节数, qr.RS块数, layout, finalBits);

  qr.掩图 = 选择掩图(finalBits, level, qr.版本);
  字节矩阵类 matrix(qr.矩阵宽度, qr.矩阵宽度);
  矩阵应用类::构建矩阵(finalBits, level, qr.版本, qr.掩图, matrix);
  qr.矩阵 = std::move(matrix);
  if (!qr.是否有效()) RaiseQrError(kClass, "编码", "无效的二维码");
}

void 编码类::初始化二维码(int numInputBytes, const 容错级别类& level, 二维码类& qr) {
  qr.容错级别 = &level;
  for (int v = 1; v <= 40; ++v) {
    const 版本类& version = 二维码类::取版本_通过版本号(v);
    const 容错块类& blocks = version.取容错块(level);
    const int numEcBytes = blocks.容错字节总数();
    const int numDataBytes = version.总字节数 - numEcBytes;
    // Three bytes to spare always hold the mode indicator, the longest count
    // field and the terminator.
    if (numDataBytes >= numInputBytes + 3) {
      qr.版本 = v;
      qr.总字节数 = version.总字节数;
      qr.数据字节数 = numDataBytes;
      qr.容错字节数 = numEcBytes;
      qr.RS块数 = blocks.块总数();
      qr.矩阵宽度 = version.维长度();
      return;
    }
  }
  RaiseQrError(kClass, "初始化二维码", "");
}

void 编码类::按模式追加数据位(std::string_view content, const 模式类& mode, 位向量类& bits) {
  if (&mode == &二维码类::数字模式())
    追加数字字节(content, bits);
  else if (&mode == &二维码类::字母数字模式())
    追加字母数字字节(content, bits);
  else
    追加字节(content, bits);
}

void 编码类::追加数字字节(std::string_view content, 位向量类& bits) {
  const size_t n = content.size();
  size_t i = 0;
  while (i < n) {
    const int d1 = content[i] - '0';
    if (i + 2 < n) {
      const int d2 = content[i + 1] - '0';
      const int d3 = content[i + 2] - '0';
      bits.追加位串(static_cast<uint32_t>(d1 * 100 + d2 * 10 + d3), 10);
      i += 3;
    } else if (i + 1 < n) {
      const int d2 = content[i + 1] - '0';
      bits.追加位串(static_cast<uint32_t>(d1 * 10 + d2), 7);
      i += 2;
    } else {
      bits.追加位串(static_cast<uint32_t>(d1), 4);
      ++i;
    }
  }
}

void 编码类::追加字母数字字节(std::string_view content, 位向量类& bits) {
  const size_t n = content.size();
  size_t i = 0;
  while (i < n) {
    const int code1 = 取字母数字编码(static_cast<unsigned char>(content[i]));
    if (code1 == -1) RaiseQrError(kClass, "追加字母数字字节", "无效值");
    if (i + 1 < n) {
      const int code2 = 取字母数字编码(static_cast<unsigned char>(content[i + 1]));
      if (code2 == -1) RaiseQrError(kClass, "追加字母数字字节", "无效值");
      bits.追加位串(static_cast<uint32_t>(code1 * 45 + code2), 11);
      i += 2;
    } else {
      bits.追加位串(static_cast<uint32_t>(code1), 6);
      ++i;
    }
  }
}

void 编码类::追加字节(std::string_view content, 位向量类& bits) {
  const std::string utf8 = gbk::ToUtf8(content);
  for (unsigned char b : utf8) bits.追加位串(b, 8);
}

const 模式类& 编码类::选择模式(std::string_view content) {
  bool hasNumeric = false;
  bool hasAlphanumeric = false;
  for (unsigned char c : content) {
    if (c >= '0' && c <= '9') {
      hasNumeric = true;
    } else if (取字母数字编码(c) != -1) {
      hasAlphanumeric = true;
    } else {
      // A character outside the set; for a double-byte character its first
      // byte (0x81 or above) is never in the table.
      return 二维码类::字节模式();
    }
  }
  if (hasAlphanumeric) return 二维码类::字母数字模式();
  if (hasNumeric) return 二维码类::数字模式();
  return 二维码类::字节模式();
}

int 编码类::取字母数字编码(int code) { return 二维码类::取字母数字码(code); }

void 编码类::追加模式信息(const 模式类& mode, 位向量类& bits) {
  bits.追加位串(static_cast<uint32_t>(mode.指示符), 4);
}

void 编码类::追加长度信息(int numLetters, int version, const 模式类& mode, 位向量类& bits) {
  const int numBits = mode.取长度位数(二维码类::取版本_通过版本号(version).版本号);
  if (numLetters >= (1 << numBits))
    RaiseQrError(kClass, "追加长度信息", "要添加信息过多");
  bits.追加位串(static_cast<uint32_t>(numLetters), numBits);
}

void 编码类::结束数据位(int numDataBytes, 位向量类& bits) {
  const int capacity = numDataBytes * 8;
  if (bits.位数() > capacity) RaiseQrError(kClass, "结束数据位", "数据无法填充");
  for (int i = 0; i < 4 && bits.位数() < capacity; ++i) bits.追加位(0);
  const int partial = bits.位数() % 8;
  if (partial > 0)
    for (int i = partial; i < 8; ++i) bits.追加位(0);
  if (bits.位数() % 8 != 0) RaiseQrError(kClass, "结束数据位", "位数不是8的倍数");
  const int numPaddingBytes = numDataBytes - bits.字节数();
  for (int i = 0; i < numPaddingBytes; ++i) bits.追加位串(i % 2 == 0 ? 0xEC : 0x11, 8);
  if (bits.位数() != capacity) RaiseQrError(kClass, "结束数据位", "位长度不等于容量");
}

void 编码类::根据块ID取数据字节数和容错字节数(const 容错块类& layout, int blockId, int& numDataBytes,
                                              int& numEcBytes) {
  int first = 0;
  for (const auto& group : layout.组列表) {
    if (blockId >= first && blockId < first + group.块数) {
      numDataBytes = group.数据字节数;
      numEcBytes = layout.每块容错字节数;
      return;
    }
    first += group.块数;
  }
  RaiseQrError(kClass, "根据块ID取数据字节数和容错字节数", "无效值");
}

std::vector<uint8_t> 编码类::生成容错字节(const std::vector<uint8_t>& dataBytes, int numEcBytes) {
  std::vector<uint8_t> block(dataBytes);
  block.resize(dataBytes.size() + static_cast<size_t>(numEcBytes > 0 ? numEcBytes : 0), 0);
  rs_.编码(block, numEcBytes);
  return std::vector<uint8_t>(block.begin() + static_cast<std::ptrdiff_t>(dataBytes.size()), block.end());
}

void 编码类::交错容错字节(const 位向量类& bits, int numTotalBytes, int numDataBytes, int numRSBlocks,
                          const 容错块类& layout, 位向量类& result) {
  if (bits.字节数() != numDataBytes) RaiseQrError(kClass, "交错容错字节", "位数和数据字节数不匹配");
  const std::vector<uint8_t>& data = bits.到字节();
  int dataBytesOffset = 0;
  size_t maxNumDataBytes = 0;
  size_t maxNumEcBytes = 0;
  std::vector<块对类> blocks;
  blocks.reserve(static_cast<size_t>(numRSBlocks));
  for (int i = 0; i < numRSBlocks; ++i) {
    int numDataInBlock = 0;
    int numEcInBlock = 0;
    根据块ID取数据字节数和容错字节数(layout, i, numDataInBlock, numEcInBlock);
    块对类 pair;
    const size_t end = std::min(data.size(), static_cast<size_t>(dataBytesOffset + numDataInBlock));
    pair.数据字节.assign(data.begin() + std::min<size_t>(static_cast<size_t>(dataBytesOffset), data.size()),
                         data.begin() + static_cast<std::ptrdiff_t>(end));
    pair.容错字节 = 生成容错字节(pair.数据字节, numEcInBlock);
    maxNumDataBytes = std::max(maxNumDataBytes, pair.数据字节.size());
    maxNumEcBytes = std::max(maxNumEcBytes, pair.容错字节.size());
    blocks.push_back(std::move(pair));
    dataBytesOffset += numDataInBlock;
  }
  if (dataBytesOffset != numDataBytes) RaiseQrError(kClass, "交错容错字节", "数据字节数写偏移量不匹配");
  for (size_t i = 0; i < maxNumDataBytes; ++i)
    for (const auto& block : blocks)
      if (i < block.数据字节.size()) result.追加位串(block.数据字节[i], 8);
  for (size_t i = 0; i < maxNumEcBytes; ++i)
    for (const auto& block : blocks)
      if (i < block.容错字节.size()) result.追加位串(block.容错字节[i], 8);
  if (numTotalBytes != result.字节数()) RaiseQrError(kClass, "交错容错字节", "交错出错");
}

int 编码类::计算掩图罚分(const 字节矩阵类& matrix) { return 掩码辅助类::罚分(BitMatrix::FromByteMatrix(matrix, 1)); }

int 编码类::选择掩图(const 位向量类& bits, const 容错级别类& level, int version) {
  const MaskScorer scorer(bits, level, version);
  penalties_.assign(8, 0);
  int best = -1;
  int bestPenalty = 0;
  for (int m = 0; m < 8; ++m) {
    const int penalty = scorer.Penalty(m);
    penalties_[static_cast<size_t>(m)] = penalty;
    // Only a strictly lower penalty replaces the best so far.
    if (best == -1 || penalty < bestPenalty) {
      best = m;
      bestPenalty = penalty;
    }
  }
  return best;
}

}  // namespace lanxi
