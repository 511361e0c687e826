#pragma once
// A growable string of bits, most significant first within each byte.
#include <cstdint>
#include <string>
#include <vector>

namespace lanxi {

// 位向量类
class BitVector {
 public:
  BitVector() = default;

  // Bit at `index` (0 or 1).
  int Get(int index) const;  // 取位值
  // Appends one bit, which must be 0 or 1.
  void AppendBit(int bit);  // 追加位
  // Appends the low `numBits` bits of value (0 to 32), highest first.
  void AppendBits(uint32_t value, int numBits);  // 追加位串
  void AppendBitVector(const BitVector& other);  // 追加位向量

  int SizeInBits() const { return sizeInBits_; }  // 位数
  // Size in whole bytes, a partial byte counting as one.
  int SizeInBytes() const { return (sizeInBits_ + 7) >> 3; }  // 字节数
  // The bits packed into bytes (a partial last byte is padded with zero bits).
  const std::vector<uint8_t>& ToBytes() const { return bytes_; }  // 到字节
  // The bits as a text of "0" and "1".
  std::string ToString() const;  // 到字符串

 protected:
  std::vector<uint8_t> bytes_;
  int sizeInBits_ = 0;
};

// A bit string that can also be combined with another of the same length.
// 位向量子类
class XorableBitVector : public BitVector {
 public:
  XorableBitVector() = default;
  void Xor(const BitVector& other);  // 异或
};

}  // namespace lanxi
