#pragma once
// The QR encoder: turns GBK content into a finished QR code record (mode,
// level, version, mask and module matrix). One instance per encoding.
#include <string>
#include <string_view>
#include <vector>

#include "qr/bit_vector.h"
#include "qr/byte_matrix.h"
#include "qr/gf256.h"
#include "qr/qr_code.h"

namespace lanxi {

class 编码类 {
 public:
  编码类();

  // Encodes `content` (GBK bytes, blanks kept) at `level` into `qr`.
  void 编码(std::string_view content, const 容错级别类& level, 二维码类& qr);

  // The first version whose data codewords at the level hold numInputBytes
  // plus three; fills the record's version, sizes, block count and width.
  void 初始化二维码(int numInputBytes, const 容错级别类& level, 二维码类& qr);
  // The content's data bits in `mode` (byte mode: its UTF-8 bytes).
  void 按模式追加数据位(std::string_view content, const 模式类& mode, 位向量类& bits);
  void 追加数字字节(std::string_view content, 位向量类& bits);
  void 追加字母数字字节(std::string_view content, 位向量类& bits);
  void 追加字节(std::string_view content, 位向量类& bits);
  // Numeric for digits only, alphanumeric for the 45-character set, else byte.
  const 模式类& 选择模式(std::string_view content);
  // Alphanumeric code of a character code, -1 outside the set.
  int 取字母数字编码(int code);
  void 追加模式信息(const 模式类& mode, 位向量类& bits);
  void 追加长度信息(int numLetters, int version, const 模式类& mode, 位向量类& bits);
  // Terminator, bit padding to a whole byte and pad bytes 0xEC, 0x11, ... up
  // to numDataBytes.
  void 结束数据位(int numDataBytes, 位向量类& bits);
  // Data codewords cut into RS blocks, EC codewords computed, both interleaved.
  void 交错容错字节(const 位向量类& bits, int numTotalBytes, int numDataBytes, int numRSBlocks,
                    const 容错块类& layout, 位向量类& result);
  void 根据块ID取数据字节数和容错字节数(const 容错块类& layout, int blockId, int& numDataBytes, int& numEcBytes);
  std::vector<uint8_t> 生成容错字节(const std::vector<uint8_t>& dataBytes, int numEcBytes);
  int 计算掩图罚分(const 字节矩阵类& matrix);
  // The mask 0-7 with the lowest penalty; the lower number on a tie.
  int 选择掩图(const 位向量类& bits, const 容错级别类& level, int version);

  // Penalties of the eight masks from the last 选择掩图.
  const std::vector<int>& 掩图罚分() const { return penalties_; }

 private:
  RS编码器类 rs_;
  std::vector<int> penalties_;
};

}  // namespace lanxi
