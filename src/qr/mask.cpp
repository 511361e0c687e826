/*
 * Computes the four mask penalty scores on a symbol packed into 64-bit words, and produces the
 * symbol each of the eight masks gives without rebuilding it. Each rule loads a row or column as a
 * fixed-width Line and compares it with shifted copies of itself, so one word operation tests 64
 * neighbouring positions. Dispatch picks the line width from the matrix's word count. MaskScorer
 * builds the unmasked symbol and a map of data cells once. Symbol then XORs in precomputed
 * per-residue mask lines and flips the format cells that differ from mask 0's.
 */
#include "qr/mask.h"

#include <string>

#include "qr/matrix_util.h"
#include "qr/qr_error.h"

namespace lanxi {
namespace {

constexpr int kMaxWords = 3;  // 177 modules per side at most

// Fixed-width bit lines; bit i of a line is bit i % 64 of word i / 64.
template <int W>
struct Line {
  uint64_t w[W];
};

template <int W>
Line<W> Load(const uint64_t* p) {
  Line<W> l;
  for (int i = 0; i < W; ++i) l.w[i] = p[i];
  return l;
}

// Bit i of the result is bit i + k of the line (0 < k < 64).
template <int W>
Line<W> Shr(const Line<W>& a, int k) {
  Line<W> r;
  for (int i = 0; i < W; ++i) {
    // The top word takes zeros from above, so positions past the line's end read as 0. k must stay
    // within 1-63 because a 64-bit shift is undefined.
    r.w[i] = a.w[i] >> k;
    if (i + 1 < W) r.w[i] |= a.w[i + 1] << (64 - k);
  }
  return r;
}

// Bit i of the result is bit i - k of the line (0 < k < 64).
template <int W>
Line<W> Shl(const Line<W>& a, int k) {
  Line<W> r;
  for (int i = W - 1; i >= 0; --i) {
    r.w[i] = a.w[i] << k;
    if (i > 0) r.w[i] |= a.w[i - 1] >> (64 - k);
  }
  return r;
}

// Bits 0 to n - 1 set.
template <int W>
Line<W> Valid(int n) {
  Line<W> r;
  for (int i = 0; i < W; ++i) {
    const int lo = i * 64;
    // Example: n = 100 with W = 2 gives word 0 all ones and word 1 with its low 36 bits set.
    r.w[i] = n >= lo + 64 ? ~uint64_t{0} : n <= lo ? 0 : (uint64_t{1} << (n - lo)) - 1;
  }
  return r;
}

#define LINE_OP(op)                                                  \
  template <int W>                                                   \
  Line<W> operator op(const Line<W>& a, const Line<W>& b) {          \
    Line<W> r;                                                       \
    for (int i = 0; i < W; ++i) r.w[i] = a.w[i] op b.w[i];           \
    return r;                                                        \
  }
LINE_OP(&)
LINE_OP(|)
LINE_OP(^)
#undef LINE_OP

template <int W>
Line<W> operator~(const Line<W>& a) {
  Line<W> r;
  for (int i = 0; i < W; ++i) r.w[i] = ~a.w[i];
  return r;
}

// Bit count without a library call (the baseline x86-64 target has no
// population-count instruction).
inline int PopCount(uint64_t x) {
  // Sums bits in pairs, then in nibbles, then in bytes. The multiply adds all eight byte counts
  // into the top byte, which the shift returns.
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

template <int W>
int Count(const Line<W>& a) {
  int n = 0;
  for (int i = 0; i < W; ++i) n += PopCount(a.w[i]);
  return n;
}

// Runs of five or more: each window of five equal modules counts 1 and each
// run that has one counts 2 more, which gives 3 + (length - 5) per run.
template <int W>
int RunPenalty(const Line<W>& l, int n) {
  // Bit i of same is set when modules i and i + 1 match. It is kept only for i < n - 1, because
  // bits past the symbol are zero and would otherwise match.
  const Line<W> same = ~(l ^ Shr(l, 1)) & Valid<W>(n - 1);
  // Bit i of five marks modules i to i + 4 as equal, and starts keeps the first window of each
  // run. A run of 7 has three windows and one start: 3 + 2 · 1 = 5 = 3 + (7 - 5).
  const Line<W> five = same & Shr(same, 1) & Shr(same, 2) & Shr(same, 3);
  const Line<W> starts = five & ~Shl(five, 1);
  return Count(five) + 2 * Count(starts);
}

template <int W>
int FinderPenalty(const Line<W>& l, int n) {
  // Bit i marks modules i to i + 6 reading dark, light, dark, dark, dark, light, dark. The final
  // dark at i + 6 must lie inside the symbol, since bits past it are zero.
  const Line<W> finder = l & ~Shr(l, 1) & Shr(l, 2) & Shr(l, 3) & Shr(l, 4) & ~Shr(l, 5) & Shr(l, 6);
  const Line<W> light = ~l & Valid<W>(n);
  // Bit j of light4 marks light modules j to j + 3. Shifted left by 4, it lines up with a pattern
  // starting at j + 4 (light before); shifted right by 7, with one starting at j - 7 (light
  // after). Only modules inside the symbol count as light.
  const Line<W> light4 = light & Shr(light, 1) & Shr(light, 2) & Shr(light, 3);
  return 40 * Count(finder & (Shl(light4, 4) | Shr(light4, 7)));
}

template <int W>
int Rule1(const BitMatrix& m) {
  int penalty = 0;
  // Row i and column i share one loop because the matrix is square.
  for (int i = 0; i < m.Size(); ++i)
    penalty += RunPenalty(Load<W>(m.Row(i)), m.Size()) + RunPenalty(Load<W>(m.Column(i)), m.Size());
  return penalty;
}

template <int W>
int Rule2(const BitMatrix& m) {
  const int n = m.Size();
  const Line<W> valid = Valid<W>(n - 1);
  int count = 0;
  Line<W> upper = Load<W>(m.Row(0));
  for (int y = 0; y + 1 < n; ++y) {
    const Line<W> lower = Load<W>(m.Row(y + 1));
    // Bit x is set when upper[x], lower[x], upper[x + 1] and lower[x + 1] are all equal. valid
    // drops x = n - 1, so each 2 × 2 square counts once, by its top-left module.
    count += Count(~(upper ^ lower) & ~(upper ^ Shr(upper, 1)) & ~(lower ^ Shr(lower, 1)) & valid);
    upper = lower;
  }
  return 3 * count;
}

template <int W>
int Rule3(const BitMatrix& m) {
  int penalty = 0;
  for (int i = 0; i < m.Size(); ++i)
    penalty += FinderPenalty(Load<W>(m.Row(i)), m.Size()) + FinderPenalty(Load<W>(m.Column(i)), m.Size());
  return penalty;
}

template <template <int> class F>
int Dispatch(const BitMatrix& m) {
  // With fewer than two modules no pair of neighbours exists. Returning early also keeps Rule2
  // from reading row 0 of an empty matrix.
  if (m.Size() < 2) return 0;
  switch (m.Words()) {
    case 1: return F<1>::Run(m);
    case 2: return F<2>::Run(m);
    default: return F<3>::Run(m);
  }
}
// Class wrappers let Dispatch take each rule as a template template parameter, since a function
// template cannot be passed that way.
template <int W>
struct R1 {
  static int Run(const BitMatrix& m) { return Rule1<W>(m); }
};
template <int W>
struct R2 {
  static int Run(const BitMatrix& m) { return Rule2<W>(m); }
};
template <int W>
struct R3 {
  static int Run(const BitMatrix& m) { return Rule3<W>(m); }
};

// Mask patterns repeat every 6 columns and every 12 rows (pattern 4 every 4
// rows, the others every 2, 3 or 6), so one line per row (or column) residue
// modulo 12 covers the whole symbol.
struct MaskLines {
  // Bit i of rows[m][r] says whether mask m inverts column i of a row whose index is r mod 12. Bit
  // i of columns[m][r] says whether it inverts row i of a column whose index is r mod 12. Both
  // cover all 192 bit positions.
  uint64_t rows[8][12][kMaxWords] = {};
  uint64_t columns[8][12][kMaxWords] = {};
  MaskLines() {
    for (int m = 0; m < 8; ++m)
      for (int r = 0; r < 12; ++r)
        for (int i = 0; i < kMaxWords * 64; ++i) {
          if (MaskRules::DataMaskBit(m, i, r)) rows[m][r][i >> 6] |= uint64_t{1} << (i & 63);
          if (MaskRules::DataMaskBit(m, r, i)) columns[m][r][i >> 6] |= uint64_t{1} << (i & 63);
        }
  }
};

// Built once on first use and shared by every MaskScorer.
const MaskLines& SharedMaskLines() {
  static const MaskLines lines;
  return lines;
}

}  // namespace

// Example: size 21 uses one word per line, 100 uses two and 177 uses three. Both arrays start all
// zero.
BitMatrix::BitMatrix(int size)
    : size_(size),
      words_(size <= 64 ? 1 : size <= 128 ? 2 : 3),
      rows_(static_cast<size_t>(size) * words_, 0),
      columns_(static_cast<size_t>(size) * words_, 0) {}

// Reads Width() rows and columns, so the ByteMatrix is taken as square. Each matching cell sets
// its bit in both the row copy and the column copy.
BitMatrix BitMatrix::FromByteMatrix(const ByteMatrix& matrix, int value) {
  BitMatrix bits(matrix.Width());
  const int n = bits.size_;
  const int8_t* cells = matrix.Data();
  for (int y = 0; y < n; ++y) {
    const int8_t* row = cells + static_cast<size_t>(y) * matrix.Width();
    uint64_t* rowWords = bits.Row(y);
    const uint64_t rowBit = uint64_t{1} << (y & 63);
    const int rowWord = y >> 6;
    for (int x = 0; x < n; ++x)
      if (row[x] == value) {
        rowWords[x >> 6] |= uint64_t{1} << (x & 63);
        bits.Column(x)[rowWord] |= rowBit;
      }
  }
  return bits;
}

// Toggles both copies so that rows_ and columns_ keep describing the same matrix; Get reads only
// rows_.
void BitMatrix::Flip(int x, int y) {
  Row(y)[x >> 6] ^= uint64_t{1} << (x & 63);
  Column(x)[y >> 6] ^= uint64_t{1} << (y & 63);
}

// Each pattern computes a value from column x and row y, and the module is inverted when that
// value is 0; pattern 1, for example, inverts every even row.
bool MaskRules::DataMaskBit(int maskPattern, int x, int y) {
  if (maskPattern < 0 || maskPattern > 7) RaiseQrError("掩码辅助类", "取数据掩码位", "无效的掩图。");
  int intermediate;
  switch (maskPattern) {
    case 0: intermediate = (y + x) & 1; break;
    case 1: intermediate = y & 1; break;
    case 2: intermediate = x % 3; break;
    case 3: intermediate = (y + x) % 3; break;
    case 4: intermediate = ((y >> 1) + (x / 3)) & 1; break;
    case 5: {
      const int t = y * x;
      intermediate = (t & 1) + (t % 3);
      break;
    }
    case 6: {
      const int t = y * x;
      intermediate = ((t & 1) + (t % 3)) & 1;
      break;
    }
    case 7: {
      const int t = y * x;
      intermediate = ((t % 3) + ((y + x) & 1)) & 1;
      break;
    }
    default: RaiseQrError("掩码辅助类", "取数据掩码位", "掩图无效。");
  }
  return intermediate == 0;
}

int MaskRules::RunsOfSameColour(const BitMatrix& symbol) { return Dispatch<R1>(symbol); }
int MaskRules::SquaresOfSameColour(const BitMatrix& symbol) { return Dispatch<R2>(symbol); }
int MaskRules::FinderLikePatterns(const BitMatrix& symbol) { return Dispatch<R3>(symbol); }

// Counts dark modules through the row words alone; bits past the edge are zero and add nothing.
int MaskRules::DarkLightImbalance(const BitMatrix& symbol) {
  long long dark = 0;
  for (int y = 0; y < symbol.Size(); ++y)
    for (int i = 0; i < symbol.Words(); ++i) dark += PopCount(symbol.Row(y)[i]);
  const long long total = static_cast<long long>(symbol.Size()) * symbol.Size();
  if (total == 0) return 0;
  // trunc(100 · dark / total - 50), exactly: integer division truncates toward zero.
  const long long p = (100 * dark - 50 * total) / total;
  return static_cast<int>(10 * ((p < 0 ? -p : p) / 5));
}

// Follows BuildMatrix's order so the data lands in the same cells. Function patterns, format
// information for mask 0 and version information go in first. data_ then records which cells are
// still empty, which are exactly the cells EmbedDataBits fills.
MaskScorer::MaskScorer(const BitVector& dataBits, const ErrorCorrectionLevel& level, int version) {
  const Version& info = QrCode::VersionByNumber(version);
  size_ = info.Dimension();
  ByteMatrix matrix(size_, size_);
  MatrixBuilder::ClearMatrix(matrix);
  MatrixBuilder::EmbedBasicPatterns(version, matrix);
  MatrixBuilder::EmbedFormatInfo(level, 0, matrix);
  MatrixBuilder::EmbedVersionInfo(version, matrix);
  data_ = BitMatrix::FromByteMatrix(matrix, ByteMatrix::kEmpty);
  // -1 places the data unmasked, so base_ holds the dark modules of the symbol with mask 0's
  // format bits.
  MatrixBuilder::EmbedDataBits(dataBits, -1, matrix);
  base_ = BitMatrix::FromByteMatrix(matrix, 1);
  for (int m = 0; m < 8; ++m) {
    BitVector bits;
    MatrixBuilder::MakeFormatInfoBits(level, m, bits);
    int value = 0;
    // The vector's first bit becomes the most significant, so bit i of value is format bit i
    // counted from the least significant end. That is the numbering FormatInfoPositions uses.
    for (int i = 0; i < bits.SizeInBits(); ++i) value = (value << 1) | bits.Get(i);
    formatBits_[static_cast<size_t>(m)] = value;
  }
}

BitMatrix MaskScorer::Symbol(int maskPattern) const {
  if (maskPattern < 0 || maskPattern > 7) RaiseQrError("掩码辅助类", "取数据掩码位", "无效的掩图。");
  const MaskLines& lines = SharedMaskLines();
  BitMatrix symbol(size_);
  const int words = symbol.Words();
  for (int i = 0; i < size_; ++i) {
    // Row i uses residue i % 12, which works because the patterns repeat every 12 rows and every 6
    // columns. ANDing with data_ limits the inversion to data modules.
    const uint64_t* rowMask = lines.rows[maskPattern][i % 12];
    const uint64_t* columnMask = lines.columns[maskPattern][i % 12];
    for (int w = 0; w < words; ++w) {
      symbol.Row(i)[w] = base_.Row(i)[w] ^ (rowMask[w] & data_.Row(i)[w]);
      symbol.Column(i)[w] = base_.Column(i)[w] ^ (columnMask[w] & data_.Column(i)[w]);
    }
  }
  // Format information differs from mask 0's where the two words differ.
  const int changed = formatBits_[static_cast<size_t>(maskPattern)] ^ formatBits_[0];
  for (int i = 0; i < 15; ++i) {
    if (!((changed >> i) & 1)) continue;
    int x1, y1, x2, y2;
    // Both copies of a changed bit flip, matching EmbedFormatInfo, which writes every bit twice.
    MatrixBuilder::FormatInfoPositions(i, size_, x1, y1, x2, y2);
    symbol.Flip(x1, y1);
    symbol.Flip(x2, y2);
  }
  return symbol;
}

}  // namespace lanxi
