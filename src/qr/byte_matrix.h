#pragma once
// A rectangle of byte cells indexed by column x and row y. A module matrix
// holds 0 (light) and 1 (dark); while a symbol is being built a cell may also
// be empty (-1, not yet set).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lanxi {

class 字节矩阵类 {
 public:
  static constexpr int8_t kEmpty = -1;

  字节矩阵类() = default;
  字节矩阵类(int width, int height, int8_t value = 0);

  int 宽() const { return width_; }
  int 高() const { return height_; }
  int 取值(int x, int y) const { return cells_[static_cast<size_t>(y) * width_ + x]; }
  void 置值(int x, int y, int value) { cells_[static_cast<size_t>(y) * width_ + x] = static_cast<int8_t>(value); }
  void 清空(int8_t value);
  // Replaces the whole matrix by rows of cells; every row must be as long as the first.
  void 置字节矩阵(const std::vector<std::vector<int8_t>>& rows);

  // Row-major cells, width × height.
  const int8_t* 数据() const { return cells_.data(); }
  int8_t* 数据() { return cells_.data(); }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<int8_t> cells_;
};

}  // namespace lanxi
