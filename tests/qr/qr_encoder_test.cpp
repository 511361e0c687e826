// The encoder's steps against the standard's published facts, the penalty
// rules against a plain cell-by-cell reading of them, and the module's
// consistency errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/gbk.h"
#include "core/text.h"
#include "qr/encoder.h"
#include "qr/mask.h"
#include "qr/matrix_util.h"
#include "qr/qr_error.h"

namespace lanxi {
namespace {

// Dereferences the lookup directly, and every call in this file passes one of L, M, Q or H.
const ErrorCorrectionLevel& Level(char name) { return *QrCode::LevelByName(name); }

// Renders bytes as upper-case two-digit hex separated by single spaces. buf holds two digits, the
// space and the terminator. The last trailing space is dropped, and no bytes gives "".
std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string s;
  char buf[4];
  for (uint8_t b : bytes) {
    snprintf(buf, sizeof buf, "%02X ", b);
    s += buf;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

// Numeric mode is chosen only when every character is a digit, and alphanumeric when every
// character is in the 45-character set of digits, capitals, space and $%*+-./:. One lower-case
// letter, or a GBK byte from "中", forces byte mode, and empty content also gets byte mode.
TEST(QrEncoder, ModeChoice) {
  struct Case {
    std::string content;
    const Mode& mode;
  } cases[] = {
      {"01234567", QrCode::NumericMode()},
      {"HELLO WORLD", QrCode::AlphanumericMode()},
      {"12AB $%*+-./:", QrCode::AlphanumericMode()},
      {"hello", QrCode::ByteMode()},
      {"HELLO world", QrCode::ByteMode()},
      {gbk::FromUtf8("中1"), QrCode::ByteMode()},
      {"", QrCode::ByteMode()},
  };
  for (const auto& c : cases) {
    Encoder encoder;
    EXPECT_STREQ(encoder.ChooseMode(c.content).name, c.mode.name) << "content '" << c.content << "'";
  }
}

// Numeric packs three digits into 10 bits, two into 7 and one into 4: "012"→0000001100,
// "345"→0101011001, "67"→1000011, and "0123" ends with "3" as 0011. Alphanumeric packs each pair
// as 45·a+b into 11 bits: "AC" is 10·45+12=462, "-4" is 41·45+4=1849, and the lone "2" takes 6
// bits.
TEST(QrEncoder, DataBitsOfNumericAndAlphanumeric) {
  // The standard's own examples.
  struct Case {
    std::string content;
    const Mode& mode;
    std::string bits;
  } cases[] = {
      {"01234567", QrCode::NumericMode(),
       "0000001100"
       "0101011001"
       "1000011"},
      {"0123", QrCode::NumericMode(),
       "0000001100"
       "0011"},
      {"AC-42", QrCode::AlphanumericMode(),
       "00111001110"
       "11100111001"
       "000010"},
  };
  for (const auto& c : cases) {
    Encoder encoder;
    BitVector bits;
    encoder.AppendDataBits(c.content, c.mode, bits);
    EXPECT_EQ(bits.ToString(), c.bits) << c.content;
  }
}

// "01234567" at 1-M, the standard's worked example: header, data, terminator,
// pad bytes and the ten Reed-Solomon bytes.
TEST(QrEncoder, CodewordsOfTheStandardExample) {
  // Bit count: mode 4, count 10 (eight digits) and data 27 make 41 bits. Adding the 4 terminator
  // bits gives 45, which pads to 48 bits: the six bytes before the first EC. Ten pad bytes then
  // fill the 16 data bytes.
  Encoder encoder;
  QrCode qr;
  const std::string content = "01234567";
  const Mode& mode = encoder.ChooseMode(content);
  BitVector data;
  encoder.AppendDataBits(content, mode, data);
  // ChooseVersion fills version, numDataBytes, numEcBytes, numTotalBytes and numRSBlocks of qr
  // from the data's byte size and the level. All later steps read those fields.
  encoder.ChooseVersion(data.SizeInBytes(), Level('M'), qr);
  ASSERT_EQ(qr.version, 1);
  EXPECT_EQ(qr.numDataBytes, 16);
  EXPECT_EQ(qr.numEcBytes, 10);
  BitVector bits;
  encoder.AppendModeInfo(mode, bits);
  encoder.AppendLengthInfo(static_cast<int>(content.size()), qr.version, mode, bits);
  bits.AppendBitVector(data);
  encoder.TerminateBits(qr.numDataBytes, bits);
  EXPECT_EQ(Hex(bits.ToBytes()), "10 20 0C 56 61 80 EC 11 EC 11 EC 11 EC 11 EC 11");
  BitVector final;
  // At 1-M the 26 bytes form a single block, so interleaving leaves the data bytes in order and
  // appends the ten correction bytes after them.
  encoder.InterleaveWithEcBytes(bits, qr.numTotalBytes, qr.numDataBytes, qr.numRSBlocks,
                                QrCode::VersionByNumber(1).EcBlocksFor(Level('M')), final);
  EXPECT_EQ(Hex(final.ToBytes()), "10 20 0C 56 61 80 EC 11 EC 11 EC 11 EC 11 EC 11 A5 24 D4 C1 ED 36 C7 87 2C 55");
}

TEST(QrEncoder, TerminatorAndPadBytes) {
  struct Case {
    int bits;          // '1' bits already present
    int dataBytes;     // capacity in bytes
    std::string tail;  // bytes after the ones written
  } cases[] = {
      {8, 6, "00 EC 11 EC 11"},  // full terminator, then pads starting with 0xEC
      {13, 4, "F8 00 EC"},       // terminator then zero bits to the byte boundary
      {30, 4, "FC"},             // only two terminator bits fit, no pad
      {32, 4, ""},               // exactly full
  };
  for (const auto& c : cases) {
    Encoder encoder;
    BitVector bits;
    for (int i = 0; i < c.bits; ++i) bits.AppendBit(1);
    encoder.TerminateBits(c.dataBytes, bits);
    std::vector<uint8_t> bytes = bits.ToBytes();
    // Whole bytes of ones are dropped, so the tail starts at the partly filled byte. For 13 bits,
    // for example, the tail starts with 11111 plus three terminator zeros (F8), then the fourth
    // zero and padding (00), then one pad (EC).
    bytes.erase(bytes.begin(), bytes.begin() + c.bits / 8);
    EXPECT_EQ(Hex(bytes), c.tail) << c.bits << " bits into " << c.dataBytes << " bytes";
  }
}

// Format words are 15 bits for a level and mask pair, and the version word is 18 bits. Beyond the
// spot check for version 7, every one of the 34 table entries for versions 7–40 must equal the
// version shifted left 12 bits OR its BCH remainder under the generator passed here.
TEST(QrEncoder, FormatAndVersionInformation) {
  struct Format {
    char level;
    int mask;
    const char* bits;
  } formats[] = {
      {'L', 0, "111011111000100"}, {'L', 7, "110100101110110"},
      {'M', 0, "101010000010010"}, {'H', 7, "000100000111011"},
  };
  for (const auto& f : formats) {
    BitVector bits;
    MatrixBuilder::MakeFormatInfoBits(Level(f.level), f.mask, bits);
    EXPECT_EQ(bits.ToString(), f.bits) << f.level << f.mask;
  }
  BitVector v7;
  MatrixBuilder::MakeVersionInfoBits(7, v7);
  EXPECT_EQ(v7.ToString(), "000111110010010100");  // 0x07C94
  // The held table of version words agrees with the BCH code for every version.
  const std::vector<std::string> words = SplitText(QrCode::VersionInfoTable(), ",");
  ASSERT_EQ(words.size(), 34u);
  for (int v = 7; v <= 40; ++v)
    EXPECT_EQ(ToInt(words[static_cast<size_t>(v - 7)]), (v << 12) | MatrixBuilder::CalculateBchCode(v, 0x1F25))
        << "version " << v;
}

// ---- penalty rules, read plainly from their statement ----

int PlainPenalty(const ByteMatrix& m) {
  // Rows are scanned first and then columns, through at(), which swaps the coordinates for
  // columns. Rule 1 scores 3 for a run reaching five equal modules and 1 for each module beyond
  // that. Rule 3 scores 40 for a 1011101 pattern with four light modules on either side, counted
  // once even if both sides qualify.
  const int n = m.Width();
  auto at = [&](int x, int y, bool columns) { return columns ? m.Get(y, x) : m.Get(x, y); };
  int penalty = 0;
  for (int columns = 0; columns < 2; ++columns)
    for (int line = 0; line < n; ++line) {
      int run = 0;
      for (int i = 0; i < n; ++i) {
        run = (i > 0 && at(i, line, columns) == at(i - 1, line, columns)) ? run + 1 : 1;
        if (run == 5) penalty += 3;
        if (run > 5) penalty += 1;
      }
      for (int i = 0; i + 6 < n; ++i) {
        static const int finder[7] = {1, 0, 1, 1, 1, 0, 1};
        bool match = true;
        for (int k = 0; k < 7; ++k) match = match && at(i + k, line, columns) == finder[k];
        if (!match) continue;
        bool after = i + 10 < n, before = i - 4 >= 0;
        for (int k = 7; k <= 10 && after; ++k) after = at(i + k, line, columns) == 0;
        for (int k = 1; k <= 4 && before; ++k) before = at(i - k, line, columns) == 0;
        if (after || before) penalty += 40;
      }
    }
  // Rule 2 scores 3 for every 2×2 block of one colour, and overlapping blocks each count. The same
  // pass counts dark modules for rule 4.
  int dark = 0;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      dark += m.Get(x, y);
      if (x + 1 < n && y + 1 < n) {
        const int v = m.Get(x, y);
        if (m.Get(x + 1, y) == v && m.Get(x, y + 1) == v && m.Get(x + 1, y + 1) == v) penalty += 3;
      }
    }
  // The deviation of the dark percentage from 50 is truncated toward zero, and each full 5 points
  // adds 10. For example, 0 dark of 441 gives −22050/441 = −50, then 50/5 = 10 steps and 100
  // points.
  const long long p = (100LL * dark - 50LL * n * n) / (static_cast<long long>(n) * n);
  return penalty + static_cast<int>(10 * (std::abs(p) / 5));
}

// Runs the encoder's steps in the same order as Encode to obtain the interleaved codewords. The
// length field gets the data's byte count in byte mode and the content's character count
// otherwise. qr receives the chosen version and block sizes.
BitVector FinalBits(const std::string& gbkContent, const ErrorCorrectionLevel& level, QrCode& qr) {
  Encoder encoder;
  const Mode& mode = encoder.ChooseMode(gbkContent);
  BitVector data;
  encoder.AppendDataBits(gbkContent, mode, data);
  encoder.ChooseVersion(data.SizeInBytes(), level, qr);
  BitVector bits;
  encoder.AppendModeInfo(mode, bits);
  encoder.AppendLengthInfo(&mode == &QrCode::ByteMode() ? data.SizeInBytes() : static_cast<int>(gbkContent.size()),
                           qr.version, mode, bits);
  bits.AppendBitVector(data);
  encoder.TerminateBits(qr.numDataBytes, bits);
  BitVector final;
  encoder.InterleaveWithEcBytes(bits, qr.numTotalBytes, qr.numDataBytes, qr.numRSBlocks,
                                QrCode::VersionByNumber(qr.version).EcBlocksFor(level), final);
  return final;
}

TEST(QrMask, PenaltyOfAPlainMatrix) {
  // All light, 21 × 21: 42 lines of one 21-module run (3 + 16 each), 400
  // squares of 3, no finder pattern, 0 % dark (|−50| div 5 = 10 → 100).
  ByteMatrix light(21, 21, 0);
  EXPECT_EQ(PlainPenalty(light), 42 * 19 + 400 * 3 + 100);
  EXPECT_EQ(MaskRules::Penalty(BitMatrix::FromByteMatrix(light)), 42 * 19 + 400 * 3 + 100);
}

// Every mask of real symbols of one, two and three words per line: the symbol
// the scorer assembles equals the full build with that mask, and its penalty
// equals the plain reading of the rules.
TEST(QrMask, ScorerMatchesFullBuildsAndPlainRules) {
  struct Case {
    std::string content;
    char level;
  } cases[] = {{"HELLO WORLD", 'Q'}, {std::string(300, 'x'), 'M'}, {std::string(1500, '7') + "abc", 'L'},
               {std::string(2000, 'z'), 'L'}};
  for (const auto& c : cases) {
    QrCode qr;
    const BitVector bits = FinalBits(c.content, Level(c.level), qr);
    // One scorer is built from the codewords and answers for all eight masks. Each of its symbols
    // is compared against an independent full build, so a shortcut in its assembly cannot drift
    // from BuildMatrix unnoticed.
    const MaskScorer scorer(bits, Level(c.level), qr.version);
    for (int mask = 0; mask < 8; ++mask) {
      ByteMatrix full(qr.matrixWidth, qr.matrixWidth);
      MatrixBuilder::BuildMatrix(bits, Level(c.level), qr.version, mask, full);
      EXPECT_TRUE(scorer.Symbol(mask) == BitMatrix::FromByteMatrix(full))
          << "version " << qr.version << " mask " << mask;
      EXPECT_EQ(scorer.Penalty(mask), PlainPenalty(full)) << "version " << qr.version << " mask " << mask;
    }
  }
}

// Masks 2 and 5 tie for the lowest penalty, and the encoder must keep 2, the lower number.
// MaskPenalties must list the eight scores from the last Encode in mask order, matching the plain
// scores computed here.
TEST(QrMask, EqualPenaltiesKeepTheLowerMask) {
  // "15751" at L: masks 2 and 5 share the lowest penalty.
  QrCode qr;
  const BitVector bits = FinalBits("15751", Level('L'), qr);
  std::vector<int> plain;
  for (int mask = 0; mask < 8; ++mask) {
    ByteMatrix full(qr.matrixWidth, qr.matrixWidth);
    MatrixBuilder::BuildMatrix(bits, Level('L'), qr.version, mask, full);
    plain.push_back(PlainPenalty(full));
  }
  const int lowest = *std::min_element(plain.begin(), plain.end());
  ASSERT_EQ(plain[2], lowest);
  ASSERT_EQ(plain[5], lowest);
  Encoder encoder;
  QrCode encoded;
  encoder.Encode("15751", Level('L'), encoded);
  EXPECT_EQ(encoded.maskPattern, 2);
  EXPECT_EQ(encoder.MaskPenalties(), plain);
}

// Each lambda must throw a QrError whose source, method and message match the row exactly.
// ADD_FAILURE records any call that returns normally, while an exception of another type escapes
// the catch and fails the test.
TEST(QrErrors, ConsistencyChecksRaiseTheirPrompt) {
  struct Case {
    std::function<void()> raise;
    std::string source, method, message;
  } cases[] = {
      {[] { QrCode::VersionByNumber(41); }, "二维码类", "取版本_通过版本号", "版本号不在0到40之间。当前版本号：41"},
      {[] { QrCode::VersionByDimension(23); }, "二维码类", "取版本_通过维长度", "维长度不为4的位数加1。当前维数：23"},
      {[] { QrCode::LevelByOrdinal(5); }, "二维码类", "取容错级别_按索引", "索引异常。当前索引：5"},
      {[] { BitVector().Get(0); }, "位向量类", "取位值", "索引超限"},
      {[] { BitVector().AppendBit(2); }, "位向量类", "追加位", "位数据只能是0或1"},
      {[] {
         XorableBitVector a;
         a.AppendBit(1);
         a.Xor(BitVector());
       },
       "位向量子类", "异或", "两个位向量长度不同，不能做异或运算。"},
      {[] { MaskRules::DataMaskBit(8, 0, 0); }, "掩码辅助类", "取数据掩码位", "无效的掩图。"},
      {[] {
         // The divisor polynomial is the zero polynomial.
         const GfPolynomial one(QrField(), {1});
         one.Divide(GfPolynomial(QrField(), {0}));
       },
       "多项式类", "分离", "除数为0"},
      {[] { ReedSolomonEncoder(GaloisField(0x11B)); }, "RS编码器类", "RS编码器", "GF标识不相同"},
      {[] {
         // All three bytes of the block are requested as correction bytes, which leaves no data
         // bytes.
         std::vector<uint8_t> block(3);
         ReedSolomonEncoder(QrField()).Encode(block, 3);
       },
       "RS编码器类", "编码", "未提供数据字节"},
      {[] {
         // 30 bits cannot be terminated within 3 bytes (24 bits).
         BitVector bits;
         bits.AppendBits(0, 30);
         Encoder().TerminateBits(3, bits);
       },
       "编码类", "结束数据位", "数据无法填充"},
      {[] {
         // An all-zero matrix makes the embedding report at row 0, column 0, the first cell it
         // checks, as the expected message shows.
         ByteMatrix m(21, 21, 0);
         MatrixBuilder::EmbedBasicPatterns(1, m);
       },
       "矩阵应用类", "插入位置探测图", "方位检测标识异常，当前位置有空值。当前行索引：0；列索引：0"},
      {[] {
         // Rows of lengths 2 and 1 do not form a rectangle.
         ByteMatrix m;
         m.SetRows({{0, 1}, {1}});
       },
       "字节矩阵类", "置字节矩阵", "不是矩阵"},
  };
  for (const auto& c : cases) {
    try {
      c.raise();
      ADD_FAILURE() << "no error for " << c.method << " / " << c.message;
    } catch (const QrError& e) {
      EXPECT_EQ(e.Source(), c.source) << c.message;
      EXPECT_EQ(e.Method(), c.method) << c.message;
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

// With no error recorded, every field of the prompt reads 无. The three lines are joined with
// "\r\n".
TEST(QrErrors, PromptWithoutDetailsReadsNone) {
  const QrErrorPromptText prompt = QrErrorPrompt();
  EXPECT_EQ(prompt.title, "程序运行异常提示");
  EXPECT_EQ(prompt.text, "异常来源：[无]\r\n方法名称：无()\r\n异常信息：无");
}

}  // namespace
}  // namespace lanxi
