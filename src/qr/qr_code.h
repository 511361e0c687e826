#pragma once
// The QR code record and the shared tables of the encoder: modes, error
// correction levels, the forty versions with their block layouts, the
// alphanumeric code table and the version information words. The tables are
// built once, on first use, and are read-only afterwards, so any thread may
// read them.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "qr/byte_matrix.h"
#include "qr/gf256.h"

namespace lanxi {

// A data mode: its four-bit indicator and the width of its character-count
// field for versions 1-9, 10-26 and 27-40.
// 模式类
struct Mode {
  const char* name;                     // 名称
  int indicator;                        // 指示符
  std::array<int, 3> countBitsByRange;  // 长度位数
  // Width of the character-count field at `version` (取长度位数).
  int CountBits(int version) const { return countBitsByRange[version <= 9 ? 0 : version <= 26 ? 1 : 2]; }
};

// An error correction level: its ordinal (1 to 4 for L, M, Q, H) and its
// two-bit code in the format information.
// 容错级别类
struct ErrorCorrectionLevel {
  char name;       // 名称
  int ordinal;     // 序号
  int formatBits;  // 格式码
};

// The error correction block layout of one version at one level: EC bytes per
// block and one or two groups of blocks (block count, data bytes per block).
// 容错块类
struct EcBlocks {
  // 组
  struct Group {
    int count;         // 块数
    int numDataBytes;  // 数据字节数
  };
  int ecBytesPerBlock;        // 每块容错字节数
  std::vector<Group> groups;  // 组列表

  int NumBlocks() const;                                              // 块总数
  int TotalDataBytes() const;                                         // 数据字节总数
  int TotalEcBytes() const { return ecBytesPerBlock * NumBlocks(); }  // 容错字节总数
};

// One RS block during interleaving: its data bytes and error correction bytes.
// 块对类
struct BlockPair {
  std::vector<uint8_t> dataBytes;  // 数据字节
  std::vector<uint8_t> ecBytes;    // 容错字节
};

// One version: its number, alignment pattern centres (as held in the table,
// e.g. "6,26,46,66", and parsed), total codewords and the block layout per level.
// 版本类
struct Version {
  int number;                         // 版本号
  std::string alignmentText;          // 校正图形位置文本
  std::vector<int> alignmentCentres;  // 校正图形位置
  int numTotalBytes;                  // 总字节数
  std::array<EcBlocks, 4> ecBlocks;   // 容错块, by level ordinal - 1

  int Dimension() const { return 4 * number + 17; }  // 维长度
  // 取容错块
  const EcBlocks& EcBlocksFor(const ErrorCorrectionLevel& level) const {
    return ecBlocks[static_cast<size_t>(level.ordinal - 1)];
  }
};

// The record each encoding fills, plus access to the shared tables.
// 二维码类
class QrCode {
 public:
  // ---- shared tables ----
  static const GaloisField& Field() { return QrField(); }  // 域
  static const Mode& NumericMode();                        // 数字模式
  static const Mode& AlphanumericMode();                   // 字母数字模式
  static const Mode& ByteMode();                           // 字节模式
  // Levels by ordinal 1 to 4 (L, M, Q, H).
  static const ErrorCorrectionLevel& LevelByOrdinal(int index);  // 取容错级别_按索引
  // Level by upper-case letter; nullptr for any other letter.
  static const ErrorCorrectionLevel* LevelByName(char name);  // 取容错级别_按名称
  static const Version& VersionByNumber(int version);         // 取版本_通过版本号
  static const Version& VersionByDimension(int dimension);    // 取版本_通过维长度
  // Alphanumeric code of a character code (0-44), -1 outside the set.
  static int AlphanumericCode(int code);  // 取字母数字码
  // The version information words of versions 7 to 40, comma-separated.
  static const std::string& VersionInfoTable();  // 版本信息表

  // ---- the record of one encoding ----
  const Mode* mode = nullptr;                   // 模式
  const ErrorCorrectionLevel* level = nullptr;  // 容错级别
  int version = -1;                             // 版本
  int matrixWidth = -1;                         // 矩阵宽度
  int maskPattern = -1;                         // 掩图
  int numTotalBytes = -1;                       // 总字节数
  int numDataBytes = -1;                        // 数据字节数
  int numEcBytes = -1;                          // 容错字节数
  int numRSBlocks = -1;                         // RS块数
  std::optional<ByteMatrix> matrix;             // 矩阵

  void Reset();  // 重置
  // All seven numbers set, and the matrix present with the record's width.
  bool IsValid() const;  // 是否有效
  // Module at column x, row y of the finished matrix (0 or 1).
  int ModuleAt(int x, int y) const;  // 矩阵取值
};

}  // namespace lanxi
