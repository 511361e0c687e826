#pragma once
// Mask patterns and the penalty a symbol scores, and the scorer the encoder
// uses to try all eight masks.
#include <array>
#include <cstdint>
#include <vector>

#include "qr/bit_vector.h"
#include "qr/byte_matrix.h"
#include "qr/qr_code.h"

namespace lanxi {

// A square module matrix packed into bits twice, once by rows and once by
// columns, so that the penalty rules can scan both directions a word at a time.
// Bit x of row y is bit x % 64 of word x / 64 of that row.
class BitMatrix {
 public:
  BitMatrix() = default;
  explicit BitMatrix(int size);
  // Bit set where the cell equals `value` (1: dark modules).
  static BitMatrix FromByteMatrix(const ByteMatrix& matrix, int value = 1);

  int Size() const { return size_; }
  int Words() const { return words_; }
  bool Get(int x, int y) const { return (Row(y)[x >> 6] >> (x & 63)) & 1; }
  void Flip(int x, int y);
  const uint64_t* Row(int y) const { return &rows_[static_cast<size_t>(y) * words_]; }
  const uint64_t* Column(int x) const { return &columns_[static_cast<size_t>(x) * words_]; }
  uint64_t* Row(int y) { return &rows_[static_cast<size_t>(y) * words_]; }
  uint64_t* Column(int x) { return &columns_[static_cast<size_t>(x) * words_]; }
  bool operator==(const BitMatrix& other) const = default;

 private:
  int size_ = 0;
  int words_ = 0;
  std::vector<uint64_t> rows_;
  std::vector<uint64_t> columns_;
};

// 掩码辅助类
class MaskRules {
 public:
  // Whether mask pattern 0-7 inverts the data module at column x, row y.
  static bool DataMaskBit(int maskPattern, int x, int y);  // 取数据掩码位

  // Rule 1 (规则1): runs of five or more equal modules in a row or column score 3, plus
  // 1 for each further module of the run.
  static int RunsOfSameColour(const BitMatrix& symbol);
  // Rule 2 (规则2): every 2 × 2 square of equal modules scores 3.
  static int SquaresOfSameColour(const BitMatrix& symbol);
  // Rule 3 (规则3): dark-light-dark-dark-dark-light-dark with four light modules
  // directly before or after it, inside the symbol, scores 40 (once even when
  // both sides are light), in rows and in columns.
  static int FinderLikePatterns(const BitMatrix& symbol);
  // Rule 4 (规则4): 10 points per full 5 % that the dark share is off 50 %.
  static int DarkLightImbalance(const BitMatrix& symbol);
  // The sum of the four rules (罚分).
  static int Penalty(const BitMatrix& symbol) {
    return RunsOfSameColour(symbol) + SquaresOfSameColour(symbol) + FinderLikePatterns(symbol) +
           DarkLightImbalance(symbol);
  }
};

// The symbol of one set of data bits under each of the eight masks. The
// unmasked symbol is built once; each masked symbol is then that symbol with
// the mask pattern applied to its data modules and its own format information,
// the same symbol a full build with that mask gives.
class MaskScorer {
 public:
  MaskScorer(const BitVector& dataBits, const ErrorCorrectionLevel& level, int version);
  BitMatrix Symbol(int maskPattern) const;
  int Penalty(int maskPattern) const { return MaskRules::Penalty(Symbol(maskPattern)); }

 private:
  int size_;
  BitMatrix base_;  // data unmasked, format information for mask 0
  BitMatrix data_;  // data modules
  std::array<int, 8> formatBits_{};
};

}  // namespace lanxi
