#pragma once
// Builds a QR symbol in a byte matrix: function patterns, format and version
// information, and the data bits placed in the two-column zigzag with a mask.
#include "qr/bit_vector.h"
#include "qr/byte_matrix.h"
#include "qr/qr_code.h"

namespace lanxi {

class 矩阵应用类 {
 public:
  // Every cell empty.
  static void 清空矩阵(字节矩阵类& matrix);
  // The complete symbol for `dataBits` (data and EC codewords interleaved)
  // with the given level, version and mask pattern (0 to 7).
  static void 构建矩阵(const 位向量类& dataBits, const 容错级别类& level, int version, int maskPattern,
                       字节矩阵类& matrix);
  // Finder patterns with separators, the dark module, alignment patterns and timing patterns.
  static void 插入基本图形(int version, 字节矩阵类& matrix);
  // Both copies of the 15-bit format information.
  static void 插入类型信息(const 容错级别类& level, int maskPattern, 字节矩阵类& matrix);
  // Both copies of the version information (versions 7 and up only).
  static void 插入版本信息(int version, 字节矩阵类& matrix);
  // Data bits into every empty cell in placement order, masked unless
  // maskPattern is -1; cells left over get 0 bits (masked as well).
  static void 插入数据信息位(const 位向量类& dataBits, int maskPattern, 字节矩阵类& matrix);

  // Format information bits (level and mask, BCH code with 0x537, masked with 0x5412).
  static void 标记类型信息位(const 容错级别类& level, int maskPattern, 位向量类& bits);
  // Version information bits (version and BCH code with 0x1F25).
  static void 标记版本信息位(int version, 位向量类& bits);
  // BCH remainder of value with the generator `poly`, appended to nothing: the check bits only.
  static int 计算BCH码(int value, int poly);
  // Number of bits up to and including the highest set bit.
  static int 最高位(int value);

  // Where the i-th format bit (0 = least significant) goes in the first copy
  // (next to the top-left finder) and in the second one, as column x, row y.
  static void 类型信息位置(int i, int width, int& x1, int& y1, int& x2, int& y2);

  static void 插入位置探测图(int xStart, int yStart, 字节矩阵类& matrix);
  static void 左下角插入黑点(字节矩阵类& matrix);
  static void 插入方位调整标识(int xStart, int yStart, 字节矩阵类& matrix);
  static void 插入定位基线(字节矩阵类& matrix);
  static void 插入水平分割图(int xStart, int yStart, 字节矩阵类& matrix);
  static void 插入垂直分割图(int xStart, int yStart, 字节矩阵类& matrix);
};

}  // namespace lanxi
