#pragma once
// Builds a QR symbol in a byte matrix: function patterns, format and version
// information, and the data bits placed in the two-column zigzag with a mask.
#include "qr/bit_vector.h"
#include "qr/byte_matrix.h"
#include "qr/qr_code.h"

namespace lanxi {

// 矩阵应用类
class MatrixBuilder {
 public:
  // Every cell empty.
  static void ClearMatrix(ByteMatrix& matrix);  // 清空矩阵
  // The complete symbol for `dataBits` (data and EC codewords interleaved) (构建矩阵)
  // with the given level, version and mask pattern (0 to 7).
  static void BuildMatrix(const BitVector& dataBits, const ErrorCorrectionLevel& level, int version, int maskPattern,
                          ByteMatrix& matrix);
  // Finder patterns with separators, the dark module, alignment patterns and timing patterns.
  static void EmbedBasicPatterns(int version, ByteMatrix& matrix);  // 插入基本图形
  // Both copies of the 15-bit format information.
  // 插入类型信息
  static void EmbedFormatInfo(const ErrorCorrectionLevel& level, int maskPattern, ByteMatrix& matrix);
  // Both copies of the version information (versions 7 and up only).
  static void EmbedVersionInfo(int version, ByteMatrix& matrix);  // 插入版本信息
  // Data bits into every empty cell in placement order, masked unless
  // maskPattern is -1; cells left over get 0 bits (masked as well).
  static void EmbedDataBits(const BitVector& dataBits, int maskPattern, ByteMatrix& matrix);  // 插入数据信息位

  // Format information bits (level and mask, BCH code with 0x537, masked with 0x5412).
  // 标记类型信息位
  static void MakeFormatInfoBits(const ErrorCorrectionLevel& level, int maskPattern, BitVector& bits);
  // Version information bits (version and BCH code with 0x1F25).
  static void MakeVersionInfoBits(int version, BitVector& bits);  // 标记版本信息位
  // BCH remainder of value with the generator `poly`, appended to nothing: the check bits only.
  static int CalculateBchCode(int value, int poly);  // 计算BCH码
  // Number of bits up to and including the highest set bit.
  static int BitLength(int value);  // 最高位

  // Where the i-th format bit (0 = least significant) goes in the first copy
  // (next to the top-left finder) and in the second one, as column x, row y.
  static void FormatInfoPositions(int i, int width, int& x1, int& y1, int& x2, int& y2);  // 类型信息位置

  static void EmbedFinderPattern(int xStart, int yStart, ByteMatrix& matrix);        // 插入位置探测图
  static void EmbedDarkModule(ByteMatrix& matrix);                                   // 左下角插入黑点
  static void EmbedAlignmentPattern(int xStart, int yStart, ByteMatrix& matrix);     // 插入方位调整标识
  static void EmbedTimingPatterns(ByteMatrix& matrix);                               // 插入定位基线
  static void EmbedHorizontalSeparator(int xStart, int yStart, ByteMatrix& matrix);  // 插入水平分割图
  static void EmbedVerticalSeparator(int xStart, int yStart, ByteMatrix& matrix);    // 插入垂直分割图
};

}  // namespace lanxi
