#pragma once
// A rectangle of byte cells indexed by column x and row y. A module matrix
// holds 0 (light) and 1 (dark); while a symbol is being built a cell may also
// be empty (-1, not yet set).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lanxi {

// 字节矩阵类
class ByteMatrix {
 public:
  static constexpr int8_t kEmpty = -1;

  ByteMatrix() = default;
  ByteMatrix(int width, int height, int8_t value = 0);

  int Width() const { return width_; }                                                 // 宽
  int Height() const { return height_; }                                               // 高
  int Get(int x, int y) const { return cells_[static_cast<size_t>(y) * width_ + x]; }  // 取值
  // 置值
  void Set(int x, int y, int value) { cells_[static_cast<size_t>(y) * width_ + x] = static_cast<int8_t>(value); }
  void Fill(int8_t value);  // 清空
  // Replaces the whole matrix by rows of cells; every row must be as long as the first.
  void SetRows(const std::vector<std::vector<int8_t>>& rows);  // 置字节矩阵

  // Row-major cells, width × height.
  const int8_t* Data() const { return cells_.data(); }  // 数据
  int8_t* Data() { return cells_.data(); }              // 数据

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<int8_t> cells_;
};

}  // namespace lanxi
