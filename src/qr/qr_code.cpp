/*
 * Holds the QR constant tables (modes, error-correction levels, the 40 versions and the
 * alphanumeric character codes) in one Tables object. That object is built from kLayouts on first
 * use and shared by every QrCode lookup. The static accessors check their arguments and return
 * references into it, which stay valid until the program exits. The instance methods reset a
 * QrCode, check that all its fields are filled consistently, and read single modules of its
 * matrix.
 */
#include "qr/qr_code.h"

#include <string>

#include "core/text.h"
#include "qr/qr_error.h"

namespace lanxi {
namespace {

// One kLayouts row holds the version number, the alignment centres as comma-separated text, the
// total codeword count, and one block layout per level.
struct LayoutRow {
  int version;
  const char* alignment;
  int total;
  struct Level {
    int ec, count1, data1, count2, data2;
  } levels[4];
};

// The standard's block layout per version and level (L, M, Q, H): EC bytes
// per block, then block count and data bytes per block of each group.
constexpr LayoutRow kLayouts[40] = {
    {1, "", 26, {{7, 1, 19, 0, 0}, {10, 1, 16, 0, 0}, {13, 1, 13, 0, 0}, {17, 1, 9, 0, 0}}},
    {2, "6,18", 44, {{10, 1, 34, 0, 0}, {16, 1, 28, 0, 0}, {22, 1, 22, 0, 0}, {28, 1, 16, 0, 0}}},
    {3, "6,22", 70, {{15, 1, 55, 0, 0}, {26, 1, 44, 0, 0}, {18, 2, 17, 0, 0}, {22, 2, 13, 0, 0}}},
    {4, "6,26", 100, {{20, 1, 80, 0, 0}, {18, 2, 32, 0, 0}, {26, 2, 24, 0, 0}, {16, 4, 9, 0, 0}}},
    {5, "6,30", 134, {{26, 1, 108, 0, 0}, {24, 2, 43, 0, 0}, {18, 2, 15, 2, 16}, {22, 2, 11, 2, 12}}},
    {6, "6,34", 172, {{18, 2, 68, 0, 0}, {16, 4, 27, 0, 0}, {24, 4, 19, 0, 0}, {28, 4, 15, 0, 0}}},
    {7, "6,22,38", 196, {{20, 2, 78, 0, 0}, {18, 4, 31, 0, 0}, {18, 2, 14, 4, 15}, {26, 4, 13, 1, 14}}},
    {8, "6,24,42", 242, {{24, 2, 97, 0, 0}, {22, 2, 38, 2, 39}, {22, 4, 18, 2, 19}, {26, 4, 14, 2, 15}}},
    {9, "6,26,46", 292, {{30, 2, 116, 0, 0}, {22, 3, 36, 2, 37}, {20, 4, 16, 4, 17}, {24, 4, 12, 4, 13}}},
    {10, "6,28,50", 346, {{18, 2, 68, 2, 69}, {26, 4, 43, 1, 44}, {24, 6, 19, 2, 20}, {28, 6, 15, 2, 16}}},
    {11, "6,30,54", 404, {{20, 4, 81, 0, 0}, {30, 1, 50, 4, 51}, {28, 4, 22, 4, 23}, {24, 3, 12, 8, 13}}},
    {12, "6,32,58", 466, {{24, 2, 92, 2, 93}, {22, 6, 36, 2, 37}, {26, 4, 20, 6, 21}, {28, 7, 14, 4, 15}}},
    {13, "6,34,62", 532, {{26, 4, 107, 0, 0}, {22, 8, 37, 1, 38}, {24, 8, 20, 4, 21}, {22, 12, 11, 4, 12}}},
    {14, "6,26,46,66", 581, {{30, 3, 115, 1, 116}, {24, 4, 40, 5, 41}, {20, 11, 16, 5, 17}, {24, 11, 12, 5, 13}}},
    {15, "6,26,48,70", 655, {{22, 5, 87, 1, 88}, {24, 5, 41, 5, 42}, {30, 5, 24, 7, 25}, {24, 11, 12, 7, 13}}},
    {16, "6,26,50,74", 733, {{24, 5, 98, 1, 99}, {28, 7, 45, 3, 46}, {24, 15, 19, 2, 20}, {30, 3, 15, 13, 16}}},
    {17, "6,30,54,78", 815, {{28, 1, 107, 5, 108}, {28, 10, 46, 1, 47}, {28, 1, 22, 15, 23}, {28, 2, 14, 17, 15}}},
    {18, "6,30,56,82", 901, {{30, 5, 120, 1, 121}, {26, 9, 43, 4, 44}, {28, 17, 22, 1, 23}, {28, 2, 14, 19, 15}}},
    {19, "6,30,58,86", 991, {{28, 3, 113, 4, 114}, {26, 3, 44, 11, 45}, {26, 17, 21, 4, 22}, {26, 9, 13, 16, 14}}},
    {20, "6,34,62,90", 1085, {{28, 3, 107, 5, 108}, {26, 3, 41, 13, 42}, {30, 15, 24, 5, 25}, {28, 15, 15, 10, 16}}},
    {21, "6,28,50,72,94", 1156, {{28, 4, 116, 4, 117}, {26, 17, 42, 0, 0}, {28, 17, 22, 6, 23}, {30, 19, 16, 6, 17}}},
    {22, "6,26,50,74,98", 1258, {{28, 2, 111, 7, 112}, {28, 17, 46, 0, 0}, {30, 7, 24, 16, 25}, {24, 34, 13, 0, 0}}},
    {23, "6,30,54,78,102", 1364, {{30, 4, 121, 5, 122}, {28, 4, 47, 14, 48}, {30, 11, 24, 14, 25}, {30, 16, 15, 14, 16}}},
    {24, "6,28,54,80,106", 1474, {{30, 6, 117, 4, 118}, {28, 6, 45, 14, 46}, {30, 11, 24, 16, 25}, {30, 30, 16, 2, 17}}},
    {25, "6,32,58,84,110", 1588, {{26, 8, 106, 4, 107}, {28, 8, 47, 13, 48}, {30, 7, 24, 22, 25}, {30, 22, 15, 13, 16}}},
    {26, "6,30,58,86,114", 1706, {{28, 10, 114, 2, 115}, {28, 19, 46, 4, 47}, {28, 28, 22, 6, 23}, {30, 33, 16, 4, 17}}},
    {27, "6,34,62,90,118", 1828, {{30, 8, 122, 4, 123}, {28, 22, 45, 3, 46}, {30, 8, 23, 26, 24}, {30, 12, 15, 28, 16}}},
    {28, "6,26,50,74,98,122", 1921, {{30, 3, 117, 10, 118}, {28, 3, 45, 23, 46}, {30, 4, 24, 31, 25}, {30, 11, 15, 31, 16}}},
    {29, "6,30,54,78,102,126", 2051, {{30, 7, 116, 7, 117}, {28, 21, 45, 7, 46}, {30, 1, 23, 37, 24}, {30, 19, 15, 26, 16}}},
    {30, "6,26,52,78,104,130", 2185, {{30, 5, 115, 10, 116}, {28, 19, 47, 10, 48}, {30, 15, 24, 25, 25}, {30, 23, 15, 25, 16}}},
    {31, "6,30,56,82,108,134", 2323, {{30, 13, 115, 3, 116}, {28, 2, 46, 29, 47}, {30, 42, 24, 1, 25}, {30, 23, 15, 28, 16}}},
    {32, "6,34,60,86,112,138", 2465, {{30, 17, 115, 0, 0}, {28, 10, 46, 23, 47}, {30, 10, 24, 35, 25}, {30, 19, 15, 35, 16}}},
    {33, "6,30,58,86,114,142", 2611, {{30, 17, 115, 1, 116}, {28, 14, 46, 21, 47}, {30, 29, 24, 19, 25}, {30, 11, 15, 46, 16}}},
    {34, "6,34,62,90,118,146", 2761, {{30, 13, 115, 6, 116}, {28, 14, 46, 23, 47}, {30, 44, 24, 7, 25}, {30, 59, 16, 1, 17}}},
    {35, "6,30,54,78,102,126,150", 2876, {{30, 12, 121, 7, 122}, {28, 12, 47, 26, 48}, {30, 39, 24, 14, 25}, {30, 22, 15, 41, 16}}},
    {36, "6,24,50,76,102,128,154", 3034, {{30, 6, 121, 14, 122}, {28, 6, 47, 34, 48}, {30, 46, 24, 10, 25}, {30, 2, 15, 64, 16}}},
    {37, "6,28,54,80,106,132,158", 3196, {{30, 17, 122, 4, 123}, {28, 29, 46, 14, 47}, {30, 49, 24, 10, 25}, {30, 24, 15, 46, 16}}},
    {38, "6,32,58,84,110,136,162", 3362, {{30, 4, 122, 18, 123}, {28, 13, 46, 32, 47}, {30, 48, 24, 14, 25}, {30, 42, 15, 32, 16}}},
    {39, "6,26,54,82,110,138,166", 3532, {{30, 20, 117, 4, 118}, {28, 40, 47, 7, 48}, {30, 43, 24, 22, 25}, {30, 10, 15, 67, 16}}},
    {40, "6,30,58,86,114,142,170", 3706, {{30, 19, 118, 6, 119}, {28, 18, 47, 31, 48}, {30, 34, 24, 34, 25}, {30, 20, 15, 61, 16}}},
};

// Version information words of versions 7 to 40 (18 bits: version and its BCH code).
const char kVersionInfo[] =
    "31892,34236,39577,42195,48118,51042,55367,58893,63784,68472,70749,76311,79154,84390,87683,92361,96236,"
    "102084,102881,110507,110734,117786,119615,126325,127568,133589,136944,141498,145311,150283,152622,158308,"
    "161089,167017";

struct Tables {
  Mode numeric{"数字", 1, {10, 12, 14}};
  Mode alphanumeric{"字母数字", 2, {9, 11, 13}};
  Mode byte{"字节", 4, {8, 16, 16}};
  std::array<ErrorCorrectionLevel, 4> levels{{{'L', 1, 1}, {'M', 2, 0}, {'Q', 3, 3}, {'H', 4, 2}}};
  std::array<Version, 40> versions;
  std::array<int, 96> alphanumeric_codes;
  std::string versionInfo = kVersionInfo;

  // Every character outside the set maps to -1. Digits give 0 to 9 and letters A to Z give 10 to
  // 35; the nine symbols follow in the listed order, so ' ' is 36 and ':' is 44.
  Tables() {
    alphanumeric_codes.fill(-1);
    for (int c = '0'; c <= '9'; ++c) alphanumeric_codes[static_cast<size_t>(c)] = c - '0';
    for (int c = 'A'; c <= 'Z'; ++c) alphanumeric_codes[static_cast<size_t>(c)] = c - 'A' + 10;
    const char symbols[] = " $%*+-./:";
    for (int i = 0; symbols[i]; ++i) alphanumeric_codes[static_cast<size_t>(symbols[i])] = 36 + i;
    // Versions are stored at index number - 1, which VersionByNumber relies on.
    for (size_t v = 0; v < 40; ++v) {
      const LayoutRow& row = kLayouts[v];
      Version& version = versions[v];
      version.number = row.version;
      version.alignmentText = row.alignment;
      // Centres come from splitting the text on commas and converting each piece, in the listed
      // order.
      for (const std::string& piece : SplitText(row.alignment, ",")) version.alignmentCentres.push_back(ToInt(piece));
      version.numTotalBytes = row.total;
      for (size_t l = 0; l < 4; ++l) {
        const auto& level = row.levels[l];
        EcBlocks& blocks = version.ecBlocks[l];
        blocks.ecBytesPerBlock = level.ec;
        // The second group is added only when its count is positive. Version 5 Q, for example,
        // gets 2 blocks of 15 and 2 blocks of 16.
        blocks.groups.push_back({level.count1, level.data1});
        if (level.count2 > 0) blocks.groups.push_back({level.count2, level.data2});
      }
    }
  }
};

// Built on first call and kept until the program exits.
const Tables& Shared() {
  static const Tables tables;
  return tables;
}

}  // namespace

// Sums the block counts over the groups: version 5 Q gives 2 + 2 = 4.
int EcBlocks::NumBlocks() const {
  int n = 0;
  for (const auto& group : groups) n += group.count;
  return n;
}

// Version 5 Q gives 2 · 15 + 2 · 16 = 62 data bytes. With 18 EC bytes per block, 62 + 4 · 18 =
// 134, which is that version's total.
int EcBlocks::TotalDataBytes() const {
  int n = 0;
  for (const auto& group : groups) n += group.count * group.numDataBytes;
  return n;
}

const Mode& QrCode::NumericMode() { return Shared().numeric; }
const Mode& QrCode::AlphanumericMode() { return Shared().alphanumeric; }
const Mode& QrCode::ByteMode() { return Shared().byte; }

// Ordinals are 1-based in table order: 1 is L, 2 is M, 3 is Q and 4 is H.
const ErrorCorrectionLevel& QrCode::LevelByOrdinal(int index) {
  if (index < 1 || index > 4)
    RaiseQrError("二维码类", "取容错级别_按索引", "索引异常。当前索引：" + std::to_string(index));
  return Shared().levels[static_cast<size_t>(index - 1)];
}

// Matches the name exactly, so 'l' finds nothing. An unknown name gives nullptr rather than
// raising.
const ErrorCorrectionLevel* QrCode::LevelByName(char name) {
  for (const auto& level : Shared().levels)
    if (level.name == name) return &level;
  return nullptr;
}

const Version& QrCode::VersionByNumber(int version) {
  if (version < 1 || version > 40)
    RaiseQrError("二维码类", "取版本_通过版本号", "版本号不在0到40之间。当前版本号：" + std::to_string(version));
  return Shared().versions[static_cast<size_t>(version - 1)];
}

// The width is 4 · version + 17, so 21 maps to 1 and 177 to 40. Widths such as 17 or 181 pass the
// residue test and then fail the range check in VersionByNumber.
const Version& QrCode::VersionByDimension(int dimension) {
  if (dimension % 4 != 1)
    RaiseQrError("二维码类", "取版本_通过维长度", "维长度不为4的位数加1。当前维数：" + std::to_string(dimension));
  return VersionByNumber((dimension - 17) / 4);
}

// Codes outside 0-95 also return -1, so callers need to test for -1 only.
int QrCode::AlphanumericCode(int code) {
  if (code < 0 || code >= 96) return -1;
  return Shared().alphanumeric_codes[static_cast<size_t>(code)];
}

// Returns the raw comma-separated text of kVersionInfo, unparsed.
const std::string& QrCode::VersionInfoTable() { return Shared().versionInfo; }

// Replaces every field with that of a default-constructed QrCode.
void QrCode::Reset() { *this = QrCode(); }

// Complete only when no field is left at its unset marker (-1 or null) and the matrix is square
// with side 4 · version + 17, for example 21 for version 1.
bool QrCode::IsValid() const {
  return mode != nullptr && level != nullptr && version != -1 && matrixWidth != -1 && maskPattern != -1 &&
         numTotalBytes != -1 && numDataBytes != -1 && numEcBytes != -1 && numRSBlocks != -1 && matrix.has_value() &&
         matrix->Width() == matrixWidth && matrix->Height() == matrixWidth && matrixWidth == 4 * version + 17;
}

// Returns 0 or 1. A missing matrix yields -1 and raises, as does a cell holding any other value,
// such as an empty cell.
int QrCode::ModuleAt(int x, int y) const {
  const int value = matrix ? matrix->Get(x, y) : -1;
  if (value != 0 && value != 1) RaiseQrError("二维码类", "矩阵取值", "值异常，当前值为：" + std::to_string(value));
  return value;
}

}  // namespace lanxi
