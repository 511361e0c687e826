/*
 * Reads a picture drawn as a 24-bit BMP back into top-down RGB, and asks zbar to decode it.
 * ParseBmp checks each header field against the one layout it accepts: a 54-byte header, no
 * compression, and rows padded to four bytes. It then fills a Picture. ZbarDecode turns that
 * Picture to grey and returns the bytes of every QR symbol found. Run ParseBmp first, because
 * ZbarDecode reads width * height * 3 bytes of rgb.
 */
#include "qr_test_support.h"

#include <zbar.h>

namespace lanxi::qrtest {
namespace {

// Reads `bytes` bytes at `at` as a little-endian number, starting from the highest byte. Every
// offset ParseBmp reads lies below 54, and its size check guarantees at least 54 bytes.
uint32_t Le(const std::string& f, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(f[at + static_cast<size_t>(i)]);
  return v;
}

}  // namespace

bool ParseBmp(const std::string& f, Picture& p, std::string& error) {
  if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') {
    error = "no BMP file header";
    return false;
  }
  const uint32_t width = Le(f, 18, 4), height = Le(f, 22, 4);
  // Each stored row is padded to a multiple of four bytes. For example, width 5 gives 15 bytes,
  // and (15 + 3) & ~3 = 18.
  const uint32_t row = (width * 3 + 3) & ~3u;
  // Pairs each header value with the value this layout demands; the first mismatch is reported by
  // name with both numbers. The file size is compared twice, once with the real length and once
  // with 54 + row * height, so the pixel loop below never reads past the end.
  struct Field {
    const char* name;
    uint32_t got, want;
  } fields[] = {
      {"file size", Le(f, 2, 4), static_cast<uint32_t>(f.size())},
      {"file size vs pixels", Le(f, 2, 4), 54 + row * height},
      {"pixel offset", Le(f, 10, 4), 54},
      {"info header size", Le(f, 14, 4), 40},
      {"planes", Le(f, 26, 2), 1},
      {"bits per pixel", Le(f, 28, 2), 24},
      {"compression", Le(f, 30, 4), 0},
      {"image size", Le(f, 34, 4), row * height},
  };
  // Checks run in table order, so an error names the earliest field that differs.
  for (const auto& field : fields)
    if (field.got != field.want) {
      error = std::string(field.name) + " is " + std::to_string(field.got) + ", expected " + std::to_string(field.want);
      return false;
    }
  p.width = static_cast<int>(width);
  p.height = static_cast<int>(height);
  p.rgb.resize(static_cast<size_t>(width) * height * 3);
  for (uint32_t y = 0; y < height; ++y) {
    const size_t src = 54 + static_cast<size_t>(height - 1 - y) * row;  // bottom-up rows
    for (uint32_t x = 0; x < width; ++x) {
      const size_t dst = (static_cast<size_t>(y) * width + x) * 3;
      // Stored pixels are in B, G, R order, so the three bytes are swapped into R, G, B.
      p.rgb[dst] = static_cast<uint8_t>(f[src + x * 3 + 2]);
      p.rgb[dst + 1] = static_cast<uint8_t>(f[src + x * 3 + 1]);
      p.rgb[dst + 2] = static_cast<uint8_t>(f[src + x * 3]);
    }
    // The bytes between width * 3 and the padded row length must all be zero, or the file is
    // refused.
    for (uint32_t i = width * 3; i < row; ++i)
      if (f[src + i] != 0) {
        error = "row padding is not zero";
        return false;
      }
  }
  return true;
}

std::vector<std::string> ZbarDecode(const Picture& p) {
  using namespace zbar;  // the C interface lives in this namespace under C++
  // The weights 299, 587 and 114 sum to 1000, so pure white stays 255 and pure black stays 0. The
  // largest sum, 255 * 1000, fits easily in an int.
  std::vector<uint8_t> grey(static_cast<size_t>(p.width) * p.height);
  for (size_t i = 0; i < grey.size(); ++i)
    grey[i] = static_cast<uint8_t>((p.rgb[i * 3] * 299 + p.rgb[i * 3 + 1] * 587 + p.rgb[i * 3 + 2] * 114) / 1000);
  zbar_image_scanner_t* scanner = zbar_image_scanner_create();
  // Turns every symbology off and then enables QR alone, so other barcode types are never
  // reported.
  zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
  zbar_image_t* image = zbar_image_create();
  // Y800 is zbar's one-byte-per-pixel greyscale format, which matches the `grey` buffer.
  zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(image, static_cast<unsigned>(p.width), static_cast<unsigned>(p.height));
  // With no cleanup handler, the image does not free `grey`; the vector owns the buffer and
  // outlives the scan.
  zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
  zbar_scan_image(scanner, image);
  std::vector<std::string> found;
  // Each symbol belongs to `image`, so its data is copied with its explicit length, keeping
  // embedded zero bytes, before the image is destroyed.
  for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s != nullptr; s = zbar_symbol_next(s))
    found.emplace_back(zbar_symbol_get_data(s), zbar_symbol_get_data_length(s));
  zbar_image_destroy(image);
  zbar_image_scanner_destroy(scanner);
  return found;
}

}  // namespace lanxi::qrtest
