/*
 * Stores bits packed eight to a byte, most significant bit first, with sizeInBits_ counting the
 * bits in use. A byte is pushed only when that count reaches a multiple of 8, so the unused low
 * bits of the last byte stay zero. Get reads through this packing and the append methods build on
 * it. Xor relies on it to combine two vectors of equal length byte by byte.
 */
#include "qr/bit_vector.h"

#include "qr/qr_error.h"

namespace lanxi {

int BitVector::Get(int index) const {
  if (index < 0 || index >= sizeInBits_) RaiseQrError("位向量类", "取位值", "索引超限");
  // Index 10 lies in byte 1 at position 2 from the top, so that byte is shifted right by 5.
  return (bytes_[static_cast<size_t>(index >> 3)] >> (7 - (index & 7))) & 1;
}

void BitVector::AppendBit(int bit) {
  if (bit != 0 && bit != 1) RaiseQrError("位向量类", "追加位", "位数据只能是0或1");
  if ((sizeInBits_ & 7) == 0) bytes_.push_back(0);
  if (bit) bytes_.back() |= static_cast<uint8_t>(0x80 >> (sizeInBits_ & 7));
  ++sizeInBits_;
}

void BitVector::AppendBits(uint32_t value, int numBits) {
  while (numBits > 0) {
    const int used = sizeInBits_ & 7;
    if (used == 0) bytes_.push_back(0);
    const int room = 8 - used;
    const int take = numBits < room ? numBits : room;
    // With 5 bits already used, appending 1011 first puts 101 into the last byte's low three bits,
    // then 1 as the top bit of a new byte.
    const uint32_t chunk = (value >> (numBits - take)) & ((1u << take) - 1u);
    bytes_.back() |= static_cast<uint8_t>(chunk << (room - take));
    sizeInBits_ += take;
    numBits -= take;
  }
}

void BitVector::AppendBitVector(const BitVector& other) {
  const int whole = other.sizeInBits_ >> 3;
  if ((sizeInBits_ & 7) == 0) {
    bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.begin() + whole);
    sizeInBits_ += whole * 8;
  } else {
    for (int i = 0; i < whole; ++i) AppendBits(other.bytes_[static_cast<size_t>(i)], 8);
  }
  // The tail bits are appended one at a time so that the zero padding in other's last byte is not
  // copied.
  for (int i = whole * 8; i < other.sizeInBits_; ++i) AppendBit(other.Get(i));
}

std::string BitVector::ToString() const {
  std::string text;
  text.reserve(static_cast<size_t>(sizeInBits_));
  for (int i = 0; i < sizeInBits_; ++i) {
    const int value = Get(i);
    if (value != 0 && value != 1)
      RaiseQrError("位向量类", "到字符串",
                   "当前索引位置值不为0或1。当前索引：" + std::to_string(i) + "；当前值：" + std::to_string(value));
    text += static_cast<char>('0' + value);
  }
  return text;
}

void XorableBitVector::Xor(const BitVector& other) {
  if (other.SizeInBits() != sizeInBits_) RaiseQrError("位向量子类", "异或", "两个位向量长度不同，不能做异或运算。");
  const auto& theirs = other.ToBytes();
  for (size_t i = 0; i < bytes_.size(); ++i) bytes_[i] ^= theirs[i];
}

}  // namespace lanxi
