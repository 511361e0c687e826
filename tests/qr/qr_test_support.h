#pragma once
// Reading back what the QR entry draws: the BMP file, and zbar's decoding of it.
#include <cstdint>
#include <string>
#include <vector>

namespace lanxi::qrtest {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // top-down rows, 3 bytes per pixel (R, G, B)
  uint8_t R(int x, int y) const { return rgb[(static_cast<size_t>(y) * width + x) * 3]; }
  uint8_t G(int x, int y) const { return rgb[(static_cast<size_t>(y) * width + x) * 3 + 1]; }
  uint8_t B(int x, int y) const { return rgb[(static_cast<size_t>(y) * width + x) * 3 + 2]; }
  bool White(int x, int y) const { return R(x, y) == 255 && G(x, y) == 255 && B(x, y) == 255; }
  bool Black(int x, int y) const { return R(x, y) == 0 && G(x, y) == 0 && B(x, y) == 0; }
};

// Parses a 24-bit BMP file, checking every header field; `error` says what is wrong.
bool ParseBmp(const std::string& file, Picture& picture, std::string& error);

// Every QR symbol zbar finds in the picture, as the bytes it decodes.
std::vector<std::string> ZbarDecode(const Picture& picture);

}  // namespace lanxi::qrtest
