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

// 编码类
class Encoder {
 public:
  Encoder();

  // Encodes `content` (GBK bytes, blanks kept) at `level` into `qr`.
  void Encode(std::string_view content, const ErrorCorrectionLevel& level, QrCode& qr);  // 编码

  // The first version whose data codewords at the level hold numInputBytes
  // plus three; fills the record's version, sizes, block count and width.
  void ChooseVersion(int numInputBytes, const ErrorCorrectionLevel& level, QrCode& qr);  // 初始化二维码
  // The content's data bits in `mode` (byte mode: its UTF-8 bytes).
  void AppendDataBits(std::string_view content, const Mode& mode, BitVector& bits);  // 按模式追加数据位
  void AppendNumericBytes(std::string_view content, BitVector& bits);                // 追加数字字节
  void AppendAlphanumericBytes(std::string_view content, BitVector& bits);           // 追加字母数字字节
  void AppendByteModeBytes(std::string_view content, BitVector& bits);               // 追加字节
  // Numeric for digits only, alphanumeric for the 45-character set, else byte.
  const Mode& ChooseMode(std::string_view content);  // 选择模式
  // Alphanumeric code of a character code, -1 outside the set.
  int AlphanumericCodeOf(int code);                                                       // 取字母数字编码
  void AppendModeInfo(const Mode& mode, BitVector& bits);                                 // 追加模式信息
  void AppendLengthInfo(int numLetters, int version, const Mode& mode, BitVector& bits);  // 追加长度信息
  // Terminator, bit padding to a whole byte and pad bytes 0xEC, 0x11, ... up
  // to numDataBytes.
  void TerminateBits(int numDataBytes, BitVector& bits);  // 结束数据位
  // Data codewords cut into RS blocks, EC codewords computed, both interleaved (交错容错字节).
  void InterleaveWithEcBytes(const BitVector& bits, int numTotalBytes, int numDataBytes, int numRSBlocks,
                             const EcBlocks& layout, BitVector& result);
  // Data and EC bytes of block `blockId` (根据块ID取数据字节数和容错字节数).
  void BlockByteCounts(const EcBlocks& layout, int blockId, int& numDataBytes, int& numEcBytes);
  std::vector<uint8_t> GenerateEcBytes(const std::vector<uint8_t>& dataBytes, int numEcBytes);  // 生成容错字节
  int MaskPenalty(const ByteMatrix& matrix);                                                    // 计算掩图罚分
  // The mask 0-7 with the lowest penalty; the lower number on a tie.
  int ChooseMaskPattern(const BitVector& bits, const ErrorCorrectionLevel& level, int version);  // 选择掩图

  // Penalties of the eight masks from the last ChooseMaskPattern.
  const std::vector<int>& MaskPenalties() const { return penalties_; }  // 掩图罚分

 private:
  ReedSolomonEncoder rs_;
  std::vector<int> penalties_;
};

}  // namespace lanxi
