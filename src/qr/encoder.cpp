/*
 * Turns content into a QR symbol in a fixed order. Encode picks a mode, packs the data bits and
 * picks the smallest version that fits. It then adds the mode indicator and character count and
 * pads the bits to the version's data capacity. Next it cuts them into Reed–Solomon blocks, adds
 * error correction bytes and interleaves them. Finally it picks the mask with the lowest penalty
 * and builds the module matrix into the QrCode record. The steps after ChooseVersion read the
 * sizes it writes into the record, so it must run first.
 */
#include "qr/encoder.h"

#include <algorithm>
#include <string>

#include "core/gbk.h"
#include "qr/mask.h"
#include "qr/matrix_util.h"
#include "qr/qr_error.h"

namespace lanxi {
namespace {
constexpr const char* kClass = "编码类";
}

// The Reed–Solomon encoder works over the field that QrCode supplies, and GenerateEcBytes uses it
// for every block.
Encoder::Encoder() : rs_(QrCode::Field()) {}

void Encoder::Encode(std::string_view content, const ErrorCorrectionLevel& level, QrCode& qr) {
  // Resetting first keeps values from an earlier encoding out of this record.
  qr.Reset();
  const Mode& mode = ChooseMode(content);
  BitVector dataBits;
  AppendDataBits(content, mode, dataBits);
  qr.mode = &mode;
  qr.level = &level;
  // The version is sized from the packed data bits alone; the three spare bytes that ChooseVersion
  // demands cover the header and terminator that are added next.
  ChooseVersion(dataBits.SizeInBytes(), level, qr);

  BitVector headerAndData;
  AppendModeInfo(mode, headerAndData);
  // Character count: characters for numeric and alphanumeric (all single
  // bytes), bytes after conversion for byte mode.
  const int numLetters = &mode == &QrCode::ByteMode() ? dataBits.SizeInBytes() : static_cast<int>(content.size());
  AppendLengthInfo(numLetters, qr.version, mode, headerAndData);
  headerAndData.AppendBitVector(dataBits);
  TerminateBits(qr.numDataBytes, headerAndData);

  BitVector finalBits;
  const EcBlocks& layout = QrCode::VersionByNumber(qr.version).EcBlocksFor(level);
  InterleaveWithEcBytes(headerAndData, qr.numTotalBytes, qr.numDataBytes, qr.numRSBlocks, layout, finalBits);

  // The mask is chosen from the final interleaved bits, and the matrix is then built with that
  // mask into a local before being moved into the record.
  qr.maskPattern = ChooseMaskPattern(finalBits, level, qr.version);
  ByteMatrix matrix(qr.matrixWidth, qr.matrixWidth);
  MatrixBuilder::BuildMatrix(finalBits, level, qr.version, qr.maskPattern, matrix);
  qr.matrix = std::move(matrix);
  if (!qr.IsValid()) RaiseQrError(kClass, "编码", "无效的二维码");
}

void Encoder::ChooseVersion(int numInputBytes, const ErrorCorrectionLevel& level, QrCode& qr) {
  qr.level = &level;
  // Versions are tried from 1 upward, so the first that fits is the smallest; if none up to 40
  // fits, an error is raised.
  for (int v = 1; v <= 40; ++v) {
    const Version& version = QrCode::VersionByNumber(v);
    const EcBlocks& blocks = version.EcBlocksFor(level);
    const int numEcBytes = blocks.TotalEcBytes();
    const int numDataBytes = version.numTotalBytes - numEcBytes;
    // Three bytes to spare always hold the mode indicator, the longest count
    // field and the terminator.
    if (numDataBytes >= numInputBytes + 3) {
      qr.version = v;
      qr.numTotalBytes = version.numTotalBytes;
      qr.numDataBytes = numDataBytes;
      qr.numEcBytes = numEcBytes;
      qr.numRSBlocks = blocks.NumBlocks();
      qr.matrixWidth = version.Dimension();
      return;
    }
  }
  RaiseQrError(kClass, "初始化二维码", "");
}

void Encoder::AppendDataBits(std::string_view content, const Mode& mode, BitVector& bits) {
  if (&mode == &QrCode::NumericMode())
    AppendNumericBytes(content, bits);
  else if (&mode == &QrCode::AlphanumericMode())
    AppendAlphanumericBytes(content, bits);
  else
    AppendByteModeBytes(content, bits);
}

void Encoder::AppendNumericBytes(std::string_view content, BitVector& bits) {
  const size_t n = content.size();
  size_t i = 0;
  while (i < n) {
    // Digits go in groups of three as 10-bit values, a trailing pair as 7 bits and a lone digit as
    // 4 bits: "01234567" gives 12 and 345 in 10 bits each, then 67 in 7 bits, 27 bits in all.
    const int d1 = content[i] - '0';
    if (i + 2 < n) {
      const int d2 = content[i + 1] - '0';
      const int d3 = content[i + 2] - '0';
      bits.AppendBits(static_cast<uint32_t>(d1 * 100 + d2 * 10 + d3), 10);
      i += 3;
    } else if (i + 1 < n) {
      const int d2 = content[i + 1] - '0';
      bits.AppendBits(static_cast<uint32_t>(d1 * 10 + d2), 7);
      i += 2;
    } else {
      bits.AppendBits(static_cast<uint32_t>(d1), 4);
      ++i;
    }
  }
}

void Encoder::AppendAlphanumericBytes(std::string_view content, BitVector& bits) {
  const size_t n = content.size();
  size_t i = 0;
  while (i < n) {
    // Characters are paired as first code × 45 + second code in 11 bits, and an odd last character
    // takes 6 bits; a character outside the set raises an error.
    const int code1 = AlphanumericCodeOf(static_cast<unsigned char>(content[i]));
    if (code1 == -1) RaiseQrError(kClass, "追加字母数字字节", "无效值");
    if (i + 1 < n) {
      const int code2 = AlphanumericCodeOf(static_cast<unsigned char>(content[i + 1]));
      if (code2 == -1) RaiseQrError(kClass, "追加字母数字字节", "无效值");
      bits.AppendBits(static_cast<uint32_t>(code1 * 45 + code2), 11);
      i += 2;
    } else {
      bits.AppendBits(static_cast<uint32_t>(code1), 6);
      ++i;
    }
  }
}

void Encoder::AppendByteModeBytes(std::string_view content, BitVector& bits) {
  // The converted UTF-8 bytes are appended, which is why Encode takes byte mode's count from the
  // data bits rather than from content.size().
  const std::string utf8 = gbk::ToUtf8(content);
  for (unsigned char b : utf8) bits.AppendBits(b, 8);
}

const Mode& Encoder::ChooseMode(std::string_view content) {
  bool hasNumeric = false;
  bool hasAlphanumeric = false;
  // One character outside the set ends the scan with byte mode; otherwise the two flags record
  // which kinds were seen.
  for (unsigned char c : content) {
    if (c >= '0' && c <= '9') {
      hasNumeric = true;
    } else if (AlphanumericCodeOf(c) != -1) {
      hasAlphanumeric = true;
    } else {
      // A character outside the set; for a double-byte character its first
      // byte (0x81 or above) is never in the table.
      return QrCode::ByteMode();
    }
  }
  // A digit mixed with other set characters gives alphanumeric and digits alone give numeric;
  // empty content falls through to byte mode.
  if (hasAlphanumeric) return QrCode::AlphanumericMode();
  if (hasNumeric) return QrCode::NumericMode();
  return QrCode::ByteMode();
}

int Encoder::AlphanumericCodeOf(int code) { return QrCode::AlphanumericCode(code); }

void Encoder::AppendModeInfo(const Mode& mode, BitVector& bits) {
  bits.AppendBits(static_cast<uint32_t>(mode.indicator), 4);
}

void Encoder::AppendLengthInfo(int numLetters, int version, const Mode& mode, BitVector& bits) {
  const int numBits = mode.CountBits(QrCode::VersionByNumber(version).number);
  // The count must fit the field width the mode gives for this version; with a 10-bit field, 1023
  // is the largest count accepted.
  if (numLetters >= (1 << numBits))
    RaiseQrError(kClass, "追加长度信息", "要添加信息过多");
  bits.AppendBits(static_cast<uint32_t>(numLetters), numBits);
}

void Encoder::TerminateBits(int numDataBytes, BitVector& bits) {
  const int capacity = numDataBytes * 8;
  if (bits.SizeInBits() > capacity) RaiseQrError(kClass, "结束数据位", "数据无法填充");
  // Up to four zero terminator bits are added, fewer near capacity, then zeros up to the byte
  // boundary. Example: 19 data bytes hold 152 bits, and 100 bits become 104, which is 13 bytes, so
  // six pad bytes EC 11 EC 11 EC 11 fill the rest.
  for (int i = 0; i < 4 && bits.SizeInBits() < capacity; ++i) bits.AppendBit(0);
  const int partial = bits.SizeInBits() % 8;
  if (partial > 0)
    for (int i = partial; i < 8; ++i) bits.AppendBit(0);
  if (bits.SizeInBits() % 8 != 0) RaiseQrError(kClass, "结束数据位", "位数不是8的倍数");
  const int numPaddingBytes = numDataBytes - bits.SizeInBytes();
  for (int i = 0; i < numPaddingBytes; ++i) bits.AppendBits(i % 2 == 0 ? 0xEC : 0x11, 8);
  if (bits.SizeInBits() != capacity) RaiseQrError(kClass, "结束数据位", "位长度不等于容量");
}

// Blocks are numbered group after group. With 2 blocks of 15 data bytes followed by 2 of 16, block
// 2 is the first of the second group and gets 16. Every block has the layout's same EC count, and
// an id past the last group raises an error.
void Encoder::BlockByteCounts(const EcBlocks& layout, int blockId, int& numDataBytes, int& numEcBytes) {
  int first = 0;
  for (const auto& group : layout.groups) {
    if (blockId >= first && blockId < first + group.count) {
      numDataBytes = group.numDataBytes;
      numEcBytes = layout.ecBytesPerBlock;
      return;
    }
    first += group.count;
  }
  RaiseQrError(kClass, "根据块ID取数据字节数和容错字节数", "无效值");
}

std::vector<uint8_t> Encoder::GenerateEcBytes(const std::vector<uint8_t>& dataBytes, int numEcBytes) {
  std::vector<uint8_t> block(dataBytes);
  // The data is followed by numEcBytes zero bytes for the encoder to fill in place, with none
  // added for a negative count; only that tail is returned.
  block.resize(dataBytes.size() + static_cast<size_t>(numEcBytes > 0 ? numEcBytes : 0), 0);
  rs_.Encode(block, numEcBytes);
  return std::vector<uint8_t>(block.begin() + static_cast<std::ptrdiff_t>(dataBytes.size()), block.end());
}

void Encoder::InterleaveWithEcBytes(const BitVector& bits, int numTotalBytes, int numDataBytes, int numRSBlocks,
                                    const EcBlocks& layout, BitVector& result) {
  if (bits.SizeInBytes() != numDataBytes) RaiseQrError(kClass, "交错容错字节", "位数和数据字节数不匹配");
  const std::vector<uint8_t>& data = bits.ToBytes();
  int dataBytesOffset = 0;
  size_t maxNumDataBytes = 0;
  size_t maxNumEcBytes = 0;
  std::vector<BlockPair> blocks;
  blocks.reserve(static_cast<size_t>(numRSBlocks));
  for (int i = 0; i < numRSBlocks; ++i) {
    int numDataInBlock = 0;
    int numEcInBlock = 0;
    BlockByteCounts(layout, i, numDataInBlock, numEcInBlock);
    BlockPair pair;
    // Each block takes the next slice of the data, and the clamps to data.size() keep the slice
    // inside the buffer.
    const size_t end = std::min(data.size(), static_cast<size_t>(dataBytesOffset + numDataInBlock));
    pair.dataBytes.assign(data.begin() + std::min<size_t>(static_cast<size_t>(dataBytesOffset), data.size()),
                          data.begin() + static_cast<std::ptrdiff_t>(end));
    pair.ecBytes = GenerateEcBytes(pair.dataBytes, numEcInBlock);
    maxNumDataBytes = std::max(maxNumDataBytes, pair.dataBytes.size());
    maxNumEcBytes = std::max(maxNumEcBytes, pair.ecBytes.size());
    blocks.push_back(std::move(pair));
    dataBytesOffset += numDataInBlock;
  }
  if (dataBytesOffset != numDataBytes) RaiseQrError(kClass, "交错容错字节", "数据字节数写偏移量不匹配");
  // The bytes are interleaved column by column: byte 0 of every block, then byte 1, and so on.
  // Blocks drop out once they run out, so with blocks of 15 and 16 bytes the sixteenth round takes
  // bytes only from the longer ones. The EC bytes follow in the same way.
  for (size_t i = 0; i < maxNumDataBytes; ++i)
    for (const auto& block : blocks)
      if (i < block.dataBytes.size()) result.AppendBits(block.dataBytes[i], 8);
  for (size_t i = 0; i < maxNumEcBytes; ++i)
    for (const auto& block : blocks)
      if (i < block.ecBytes.size()) result.AppendBits(block.ecBytes[i], 8);
  // The result must fill exactly the version's total codewords.
  if (numTotalBytes != result.SizeInBytes()) RaiseQrError(kClass, "交错容错字节", "交错出错");
}

// Scores an already built matrix through MaskRules after turning it into a BitMatrix;
// ChooseMaskPattern uses MaskScorer instead.
int Encoder::MaskPenalty(const ByteMatrix& matrix) { return MaskRules::Penalty(BitMatrix::FromByteMatrix(matrix, 1)); }

int Encoder::ChooseMaskPattern(const BitVector& bits, const ErrorCorrectionLevel& level, int version) {
  const MaskScorer scorer(bits, level, version);
  // The list is overwritten on every call, so MaskPenalties reports only the latest choice.
  penalties_.assign(8, 0);
  int best = -1;
  int bestPenalty = 0;
  for (int m = 0; m < 8; ++m) {
    const int penalty = scorer.Penalty(m);
    penalties_[static_cast<size_t>(m)] = penalty;
    // Only a strictly lower penalty replaces the best so far.
    if (best == -1 || penalty < bestPenalty) {
      best = m;
      bestPenalty = penalty;
    }
  }
  return best;
}

}  // namespace lanxi
