#pragma once
// A growable string of bits, most significant first within each byte.
#include <cstdint>
#include <string>
#include <vector>

namespace lanxi {

class 位向量类 {
 public:
  位向量类() = default;

  // Bit at `index` (0 or 1).
  int 取位值(int index) const;
  // Appends one bit, which must be 0 or 1.
  void 追加位(int bit);
  // Appends the low `numBits` bits of value (0 to 32), highest first.
  void 追加位串(uint32_t value, int numBits);
  void 追加位向量(const 位向量类& other);

  int 位数() const { return sizeInBits_; }
  // Size in whole bytes, a partial byte counting as one.
  int 字节数() const { return (sizeInBits_ + 7) >> 3; }
  // The bits packed into bytes (a partial last byte is padded with zero bits).
  const std::vector<uint8_t>& 到字节() const { return bytes_; }
  // The bits as a text of "0" and "1".
  std::string 到字符串() const;

 protected:
  std::vector<uint8_t> bytes_;
  int sizeInBits_ = 0;
};

// A bit string that can also be combined with another of the same length.
class 位向量子类 : public 位向量类 {
 public:
  位向量子类() = default;
  void 异或(const 位向量类& other);
};

}  // namespace lanxi
