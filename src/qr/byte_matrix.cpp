/*
 * Keeps the cells in one row-major vector, so cell (x, y) sits at y × width + x. The constructor
 * sets every cell to one value, and SetRows rebuilds width, height and cells together from a list
 * of rows.
 */
#include "qr/byte_matrix.h"

#include <algorithm>

#include "qr/qr_error.h"

namespace lanxi {

ByteMatrix::ByteMatrix(int width, int height, int8_t value)
    : width_(width), height_(height), cells_(static_cast<size_t>(width) * static_cast<size_t>(height), value) {}

void ByteMatrix::Fill(int8_t value) { std::fill(cells_.begin(), cells_.end(), value); }

void ByteMatrix::SetRows(const std::vector<std::vector<int8_t>>& rows) {
  const size_t width = rows.empty() ? 0 : rows[0].size();
  // All rows are checked before any member changes; an empty list gives a 0 × 0 matrix.
  for (const auto& row : rows)
    if (row.size() != width) RaiseQrError("字节矩阵类", "置字节矩阵", "不是矩阵");
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(rows.size());
  cells_.clear();
  cells_.reserve(width * rows.size());
  for (const auto& row : rows) cells_.insert(cells_.end(), row.begin(), row.end());
}

}  // namespace lanxi
