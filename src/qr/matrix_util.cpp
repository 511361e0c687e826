/*
 * Fills a ByteMatrix whose cells start empty. Function patterns go in first, and each placement
 * raises if a target cell is already set; then come format and version information, and finally
 * data bits in whatever cells are still empty. Emptiness is the state these steps share, so
 * BuildMatrix's order matters: data placement skips exactly the cells earlier steps filled, and
 * MaskScorer repeats the same order. The BCH helpers build the 15-bit format word and the 18-bit
 * version word, which the embedding steps write in two copies.
 */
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

// A cell holds the empty marker, 0 for light or 1 for dark; EmbedTimingPatterns raises on anything
// else.
bool IsEmpty(int value) { return value == ByteMatrix::kEmpty; }
bool IsValidValue(int value) { return value == ByteMatrix::kEmpty || value == 0 || value == 1; }

}  // namespace

void MatrixBuilder::ClearMatrix(ByteMatrix& matrix) { matrix.Fill(ByteMatrix::kEmpty); }

void MatrixBuilder::BuildMatrix(const BitVector& dataBits, const ErrorCorrectionLevel& level, int version,
                                int maskPattern, ByteMatrix& matrix) {
  // Clearing first matters because every later step either checks for empty cells or fills them.
  ClearMatrix(matrix);
  EmbedBasicPatterns(version, matrix);
  EmbedFormatInfo(level, maskPattern, matrix);
  EmbedVersionInfo(version, matrix);
  // Data goes last, so every function and information cell is already set and gets skipped.
  EmbedDataBits(dataBits, maskPattern, matrix);
}

void MatrixBuilder::EmbedBasicPatterns(int version, ByteMatrix& matrix) {
  // Finder patterns in three corners, each with its separators.
  const int pdp = static_cast<int>(kPositionDetection[0].size());
  const int width = matrix.Width();
  // Finder patterns go at the top-left, top-right and bottom-left corners, 7 modules each way.
  EmbedFinderPattern(0, 0, matrix);
  EmbedFinderPattern(width - pdp, 0, matrix);
  EmbedFinderPattern(0, width - pdp, matrix);
  const int hsp = static_cast<int>(kHorizontalSeparator[0].size());
  // Horizontal separators lie on row 7, or row width - 8 at the bottom-left, and are 8 long so
  // they also cover the corner cell. The 7-long vertical ones fill column 7 or column width - 8
  // beside each finder. At width 21 the top-right horizontal run covers columns 13 to 20 of row 7.
  EmbedHorizontalSeparator(0, hsp - 1, matrix);
  EmbedHorizontalSeparator(width - hsp, hsp - 1, matrix);
  EmbedHorizontalSeparator(0, width - hsp, matrix);
  const int vsp = static_cast<int>(kVerticalSeparator.size());
  EmbedVerticalSeparator(vsp, 0, matrix);
  EmbedVerticalSeparator(matrix.Height() - vsp - 1, 0, matrix);
  EmbedVerticalSeparator(vsp, matrix.Height() - vsp, matrix);
  // The dark module sits at column 8, row height - 8, for example (8, 13) at width 21.
  EmbedDarkModule(matrix);
  // Alignment patterns, except where a centre falls on a finder pattern.
  if (version >= 2) {
    const Version& info = QrCode::VersionByNumber(version);
    // Every pair of centres is tried. Version 2's centres 6 and 18 give four candidates, and only
    // (18, 18) is empty, so one pattern covering 16 to 20 is placed. Centres on row or column 6
    // away from the finders are still empty here, because the timing patterns come later.
    for (int y : info.alignmentCentres)
      for (int x : info.alignmentCentres)
        if (IsEmpty(matrix.Get(x, y))) EmbedAlignmentPattern(x - 2, y - 2, matrix);
  }
  // Timing patterns last: they run through the gaps the others leave.
  EmbedTimingPatterns(matrix);
}

void MatrixBuilder::EmbedFormatInfo(const ErrorCorrectionLevel& level, int maskPattern, ByteMatrix& matrix) {
  XorableBitVector bits;
  MakeFormatInfoBits(level, maskPattern, bits);
  const int n = bits.SizeInBits();
  for (int i = 0; i < n; ++i) {
    // Bit i counted from the least significant end.
    const int bit = bits.Get(n - 1 - i);
    int x1, y1, x2, y2;
    FormatInfoPositions(i, matrix.Width(), x1, y1, x2, y2);
    matrix.Set(x1, y1, bit);
    matrix.Set(x2, y2, bit);
  }
}

// For width 21, bit 0 goes to (8, 0) and (20, 8), and bit 7 to (8, 8) and (13, 8). Bit 8 goes to
// (7, 8) and (8, 14), and bit 14 to (0, 8) and (8, 20). The column half of the second copy starts
// at row width - 7, just below the dark module.
void MatrixBuilder::FormatInfoPositions(int i, int width, int& x1, int& y1, int& x2, int& y2) {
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

void MatrixBuilder::EmbedVersionInfo(int version, ByteMatrix& matrix) {
  if (version < 7) return;
  BitVector bits;
  MakeVersionInfoBits(version, bits);
  // Bit k (from the least significant end) goes to column k / 3, row
  // height - 11 + k % 3 of the lower-left block, and transposed to the upper-right one.
  int bitIndex = 6 * 3 - 1;
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 3; ++j) {
      const int bit = bits.Get(bitIndex--);
      matrix.Set(i, matrix.Height() - 11 + j, bit);
      matrix.Set(matrix.Height() - 11 + j, i, bit);
    }
  }
}

void MatrixBuilder::EmbedDataBits(const BitVector& dataBits, int maskPattern, ByteMatrix& matrix) {
  const int size = dataBits.SizeInBits();
  const auto& bytes = dataBits.ToBytes();
  const int width = matrix.Width();
  const int height = matrix.Height();
  int bitIndex = 0;
  // Columns are taken in pairs from the right, with x as the right one of each pair. direction -1
  // moves upward from the bottom row.
  int direction = -1;
  int x = width - 1;
  int y = height - 1;
  while (x > 0) {
    // Skipping column 6 shifts the later pairs to (5, 4), (3, 2) and (1, 0). At width 21, x runs
    // 20, 18, …, 8, then 5, 3, 1.
    if (x == 6) x -= 1;  // the vertical timing pattern's column
    while (y >= 0 && y < height) {
      for (int i = 0; i < 2; ++i) {
        const int xx = x - i;
        if (!IsEmpty(matrix.Get(xx, y))) continue;
        int bit = 0;
        if (bitIndex < size) {
          // Bits come out most significant first within each byte.
          bit = (bytes[static_cast<size_t>(bitIndex >> 3)] >> (7 - (bitIndex & 7))) & 1;
          ++bitIndex;
        }
        if (maskPattern != -1 && MaskRules::DataMaskBit(maskPattern, xx, y)) bit ^= 1;
        matrix.Set(xx, y, bit);
      }
      y += direction;
    }
    // y has stepped one past the edge. Reversing and stepping once brings it back to the edge row,
    // where the next pair starts.
    direction = -direction;
    y += direction;
    x -= 2;
  }
  // Raises when there are fewer empty cells than data bits; surplus cells simply hold padding
  // zeros.
  if (bitIndex != size)
    RaiseQrError(kClass, "插入数据信息位",
                 "数据位未被全部填充，n：" + std::to_string(bitIndex) + "；位向量大小：" + std::to_string(size));
}

// The shift runs on an unsigned copy, so a negative value also reaches zero; with a 32-bit int, -1
// gives 32. BitLength(5) is 3 and BitLength(0) is 0.
int MatrixBuilder::BitLength(int value) {
  int n = 0;
  while (value != 0) {
    value = static_cast<int>(static_cast<unsigned>(value) >> 1);
    ++n;
  }
  return n;
}

// Polynomial division over GF(2). The value is shifted up by the generator's degree, and then the
// generator, aligned with the top set bit, is XORed in until fewer bits remain than the generator
// has. Example: value 1 and poly 0b111 give 0b100, then 0b100 ^ 0b111 = 0b011, so the result is 3.
int MatrixBuilder::CalculateBchCode(int value, int poly) {
  const int msbInPoly = BitLength(poly);
  value <<= msbInPoly - 1;
  while (BitLength(value) >= msbInPoly) value ^= poly << (BitLength(value) - msbInPoly);
  return value;
}

void MatrixBuilder::MakeFormatInfoBits(const ErrorCorrectionLevel& level, int maskPattern, BitVector& bits) {
  if (maskPattern < 0 || maskPattern > 7) RaiseQrError(kClass, "标记类型信息位", "掩图无效");
  // Five bits: the level's formatBits above the 3-bit mask pattern, followed by ten check bits.
  const int typeInfo = (level.formatBits << 3) | maskPattern;
  XorableBitVector work;
  work.AppendBits(static_cast<uint32_t>(typeInfo), 5);
  work.AppendBits(static_cast<uint32_t>(CalculateBchCode(typeInfo, kTypeInfoPoly)), 10);
  BitVector mask;
  mask.AppendBits(kTypeInfoMask, 15);
  work.Xor(mask);
  if (work.SizeInBits() != 15) RaiseQrError(kClass, "标记类型信息位", "位向量长度不对。");
  // Appends rather than replaces, so `bits` must start empty for the result to be 15 bits long.
  bits.AppendBitVector(work);
}

void MatrixBuilder::MakeVersionInfoBits(int version, BitVector& bits) {
  BitVector work;
  work.AppendBits(static_cast<uint32_t>(version), 6);
  // The 6 version bits are followed by 12 check bits from the version generator.
  work.AppendBits(static_cast<uint32_t>(CalculateBchCode(version, kVersionInfoPoly)), 12);
  if (work.SizeInBits() != 18) RaiseQrError(kClass, "标记版本信息位", "版本信息不为18位");
  bits.AppendBitVector(work);
}

void MatrixBuilder::EmbedFinderPattern(int xStart, int yStart, ByteMatrix& matrix) {
  // Checks the table's shape, then requires every target cell to be empty, so an overlap with an
  // earlier pattern raises instead of overwriting.
  if (kPositionDetection.size() != 7 || kPositionDetection[0].size() != 7)
    RaiseQrError(kClass, "插入位置探测图", "方位检测标识异常，不是7*7矩阵。");
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) {
      if (!IsEmpty(matrix.Get(xStart + x, yStart + y)))
        RaiseQrError(kClass, "插入位置探测图",
                     "方位检测标识异常，当前位置有空值。当前行索引：" + std::to_string(yStart + y) +
                         "；列索引：" + std::to_string(xStart + x));
      matrix.Set(xStart + x, yStart + y, kPositionDetection[static_cast<size_t>(y)][static_cast<size_t>(x)]);
    }
}

void MatrixBuilder::EmbedDarkModule(ByteMatrix& matrix) {
  if (!IsEmpty(matrix.Get(8, matrix.Height() - 8))) RaiseQrError(kClass, "左下角插入黑点", "空值");
  matrix.Set(8, matrix.Height() - 8, 1);
}

void MatrixBuilder::EmbedAlignmentPattern(int xStart, int yStart, ByteMatrix& matrix) {
  if (kPositionAdjustment.size() != 5 || kPositionAdjustment[0].size() != 5)
    RaiseQrError(kClass, "插入方位调整标识", "定位探测图矩阵维度不正确");
  // xStart and yStart give the top-left corner, two modules up and left of the centre.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      if (!IsEmpty(matrix.Get(xStart + x, yStart + y))) RaiseQrError(kClass, "插入方位调整标识", "值为空");
      matrix.Set(xStart + x, yStart + y, kPositionAdjustment[static_cast<size_t>(y)][static_cast<size_t>(x)]);
    }
}

void MatrixBuilder::EmbedTimingPatterns(ByteMatrix& matrix) {
  // Between the separators: 8 = finder (7) + separator (1).
  for (int i = 8; i < matrix.Width() - 8; ++i) {
    // Even indices are dark: i = 8 gives 1 and i = 9 gives 0. Only empty cells are written, so
    // alignment patterns already on row or column 6 stay as they are.
    const int bit = (i + 1) % 2;
    if (!IsValidValue(matrix.Get(i, 6))) RaiseQrError(kClass, "插入定位基线", "无效值");
    if (IsEmpty(matrix.Get(i, 6))) matrix.Set(i, 6, bit);
    if (!IsValidValue(matrix.Get(6, i))) RaiseQrError(kClass, "插入定位基线", "无效值");
    if (IsEmpty(matrix.Get(6, i))) matrix.Set(6, i, bit);
  }
}

void MatrixBuilder::EmbedHorizontalSeparator(int xStart, int yStart, ByteMatrix& matrix) {
  if (kHorizontalSeparator.size() != 1 || kHorizontalSeparator[0].size() != 8)
    RaiseQrError(kClass, "插入水平分割图", "无效的水平分割图");
  for (int i = 0; i < 8; ++i) {
    if (!IsEmpty(matrix.Get(xStart + i, yStart)))
      RaiseQrError(kClass, "插入水平分割图",
                   "矩阵当前操作位数据不为空。i：" + std::to_string(i) + "；x：" + std::to_string(xStart) +
                       "；y：" + std::to_string(yStart));
    matrix.Set(xStart + i, yStart, kHorizontalSeparator[0][static_cast<size_t>(i)]);
  }
}

void MatrixBuilder::EmbedVerticalSeparator(int xStart, int yStart, ByteMatrix& matrix) {
  if (kVerticalSeparator.size() != 7 || kVerticalSeparator[0].size() != 1)
    RaiseQrError(kClass, "插入垂直分割图", "无效的垂直分割图");
  for (int i = 0; i < 7; ++i) {
    if (!IsEmpty(matrix.Get(xStart, yStart + i))) RaiseQrError(kClass, "插入垂直分割图", "无效的垂直分割图");
    matrix.Set(xStart, yStart + i, kVerticalSeparator[static_cast<size_t>(i)][0]);
  }
}

}  // namespace lanxi
