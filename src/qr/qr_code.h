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
struct 模式类 {
  const char* 名称;
  int 指示符;
  std::array<int, 3> 长度位数;
  int 取长度位数(int version) const { return 长度位数[version <= 9 ? 0 : version <= 26 ? 1 : 2]; }
};

// An error correction level: its ordinal (1 to 4 for L, M, Q, H) and its
// two-bit code in the format information.
struct 容错级别类 {
  char 名称;
  int 序号;
  int 格式码;
};

// The error correction block layout of one version at one level: EC bytes per
// block and one or two groups of blocks (block count, data bytes per block).
struct 容错块类 {
  struct 组 {
    int 块数;
    int 数据字节数;
  };
  int 每块容错字节数;
  std::vector<组> 组列表;

  int 块总数() const;
  int 数据字节总数() const;
  int 容错字节总数() const { return 每块容错字节数 * 块总数(); }
};

// One RS block during interleaving: its data bytes and error correction bytes.
struct 块对类 {
  std::vector<uint8_t> 数据字节;
  std::vector<uint8_t> 容错字节;
};

// One version: its number, alignment pattern centres (as held in the table,
// e.g. "6,26,46,66", and parsed), total codewords and the block layout per level.
struct 版本类 {
  int 版本号;
  std::string 校正图形位置文本;
  std::vector<int> 校正图形位置;
  int 总字节数;
  std::array<容错块类, 4> 容错块;  // by level ordinal - 1

  int 维长度() const { return 4 * 版本号 + 17; }
  const 容错块类& 取容错块(const 容错级别类& level) const { return 容错块[static_cast<size_t>(level.序号 - 1)]; }
};

// The record each encoding fills, plus access to the shared tables.
class 二维码类 {
 public:
  // ---- shared tables ----
  static const GF256& 域() { return QrField(); }
  static const 模式类& 数字模式();
  static const 模式类& 字母数字模式();
  static const 模式类& 字节模式();
  // Levels by ordinal 1 to 4 (L, M, Q, H).
  static const 容错级别类& 取容错级别_按索引(int index);
  // Level by upper-case letter; nullptr for any other letter.
  static const 容错级别类* 取容错级别_按名称(char name);
  static const 版本类& 取版本_通过版本号(int version);
  static const 版本类& 取版本_通过维长度(int dimension);
  // Alphanumeric code of a character code (0-44), -1 outside the set.
  static int 取字母数字码(int code);
  // The version information words of versions 7 to 40, comma-separated.
  static const std::string& 版本信息表();

  // ---- the record of one encoding ----
  const 模式类* 模式 = nullptr;
  const 容错级别类* 容错级别 = nullptr;
  int 版本 = -1;
  int 矩阵宽度 = -1;
  int 掩图 = -1;
  int 总字节数 = -1;
  int 数据字节数 = -1;
  int 容错字节数 = -1;
  int RS块数 = -1;
  std::optional<字节矩阵类> 矩阵;

  void 重置();
  // All seven numbers set, and the matrix present with the record's width.
  bool 是否有效() const;
  // Module at column x, row y of the finished matrix (0 or 1).
  int 矩阵取值(int x, int y) const;
};

}  // namespace lanxi
