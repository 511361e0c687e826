#include "qr/qr_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "core/gbk.h"
#include "core/text.h"
#include "qr/encoder.h"
#include "qr/qr_error.h"

namespace lanxi {
namespace {

constexpr const char* kModule = "二维码模块";
constexpr int kDefaultSize = 100;

// One encoding at a time: the module-level record is refilled by each call.
std::mutex& EntryLock() {
  static std::mutex lock;
  return lock;
}

QrCode& ModuleRecord() {
  static QrCode record;
  return record;
}

// True when the GBK text holds nothing but ASCII spaces and full-width spaces (A1 A1).
bool OnlyBlanks(std::string_view gbk) {
  for (size_t i = 0; i < gbk.size(); ++i) {
    const auto c = static_cast<unsigned char>(gbk[i]);
    if (c == ' ') continue;
    if (c >= 0x81 && i + 1 < gbk.size()) {
      if (c == 0xA1 && static_cast<unsigned char>(gbk[i + 1]) == 0xA1) {
        ++i;
        continue;
      }
    }
    return false;
  }
  return true;
}

void PutLe(std::string& out, size_t at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint8_t Clamp(double value) {
  const double t = std::trunc(value);
  return static_cast<uint8_t>(t < 0 ? 0 : t > 255 ? 255 : t);
}

// Largest BMP this writer produces: the file size field is 32 bits.
constexpr uint64_t kMaxBmpBytes = 0xFFFFFFFFull;

uint64_t BmpRowBytes(int64_t width) { return (static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3}; }

}  // namespace

ByteMatrix ScaleToOutput(const ByteMatrix& symbol, int64_t width, int64_t height) {
  const int n = symbol.Width();
  const int64_t qr = n + 4;  // two modules of quiet zone on each side
  const int64_t columns = std::max(width, qr);
  const int64_t rows = std::max(height, qr);
  ByteMatrix output(static_cast<int>(columns), static_cast<int>(rows), 0);
  const int64_t scale = std::min(columns / qr, rows / qr);
  const int64_t left = (columns - n * scale) / 2;
  const int64_t top = (rows - n * scale) / 2;
  int8_t* cells = output.Data();
  for (int y = 0; y < n; ++y) {
    int8_t* first = cells + (top + y * scale) * columns;
    for (int x = 0; x < n; ++x) {
      const int value = symbol.Get(x, y);
      if (value != 0 && value != 1)
        RaiseQrError("二维码类", "矩阵取值", "值异常，当前值为：" + std::to_string(value));
      if (value) std::memset(first + left + x * scale, 1, static_cast<size_t>(scale));
    }
    // The other rows of this module row are copies of the first.
    for (int64_t r = 1; r < scale; ++r) std::memcpy(first + r * columns, first, static_cast<size_t>(columns));
  }
  return output;
}

std::string DrawBitmap(const ByteMatrix& output, int64_t width, int64_t height, int red, int green, int blue,
                       int holeSize) {
  const uint64_t rowBytes = BmpRowBytes(width);
  const uint64_t imageBytes = rowBytes * static_cast<uint64_t>(height);
  std::string file(54 + imageBytes, '\xFF');  // every pixel white
  // File header and the 40-byte information header.
  file[0] = 'B';
  file[1] = 'M';
  PutLe(file, 2, static_cast<uint32_t>(54 + imageBytes), 4);
  PutLe(file, 6, 0, 4);
  PutLe(file, 10, 54, 4);
  PutLe(file, 14, 40, 4);
  PutLe(file, 18, static_cast<uint32_t>(width), 4);
  PutLe(file, 22, static_cast<uint32_t>(height), 4);
  PutLe(file, 26, 1, 2);
  PutLe(file, 28, 24, 2);
  PutLe(file, 30, 0, 4);
  PutLe(file, 34, static_cast<uint32_t>(imageBytes), 4);
  PutLe(file, 38, 2835, 4);  // 72 dpi
  PutLe(file, 42, 2835, 4);
  PutLe(file, 46, 0, 4);
  PutLe(file, 50, 0, 4);
  // Row padding bytes are zero.
  const uint64_t pad = rowBytes - static_cast<uint64_t>(width) * 3;
  if (pad > 0)
    for (int64_t y = 0; y < height; ++y)
      std::memset(&file[54 + static_cast<uint64_t>(y) * rowBytes + static_cast<uint64_t>(width) * 3], 0, pad);

  // The centre square [lo, hi] in both directions stays white.
  const int64_t lo = static_cast<int64_t>(std::trunc(static_cast<double>(width) / 2.0 - holeSize));
  const int64_t hi = static_cast<int64_t>(std::trunc(holeSize + static_cast<double>(height) / 2.0));
  const bool black = red == 255 && green == 255 && blue == 255;
  const int64_t columns = output.Width();
  const int8_t* cells = output.Data();
  for (int64_t y = 0; y < height; ++y) {
    const int8_t* cell = cells + y * columns;
    // Bottom-up rows: picture row y is stored as file row height - 1 - y.
    auto* pixel = reinterpret_cast<uint8_t*>(&file[54 + static_cast<uint64_t>(height - 1 - y) * rowBytes]);
    const bool rowInHole = y >= lo && y <= hi;
    // In black the rows of one module row come out the same: copy the one drawn before.
    if (black && y > 0 && !rowInHole && !(y - 1 >= lo && y - 1 <= hi) &&
        std::memcmp(cell, cell - columns, static_cast<size_t>(width)) == 0) {
      std::memcpy(pixel, pixel + rowBytes, static_cast<size_t>(width) * 3);
      continue;
    }
    uint8_t b = 0, g = 0, r = 0;
    if (!black) {
      const double step = static_cast<double>(y + 1);
      r = Clamp(red - step / 4.0);
      g = Clamp(green - step / 2.0);
      b = Clamp(blue - step);
    }
    for (int64_t x = 0; x < width; ++x, pixel += 3) {
      if (!cell[x]) continue;
      if (rowInHole && x >= lo && x <= hi) continue;
      pixel[0] = b;
      pixel[1] = g;
      pixel[2] = r;
    }
  }
  return file;
}

QrResult CreateQrBmp(std::string_view content, std::string_view level, int64_t width, int height, int red, int green,
                     int blue, int holeSize) {
  QrResult result;
  try {
    // The program's texts end at their first zero byte.
    std::string gbk = gbk::FromUtf8(content.substr(0, std::min(content.find('\0'), content.size())));
    if (OnlyBlanks(gbk)) RaiseQrError(kModule, "编码", "没有编码内容");
    const std::string upper = ToUpperAscii(level);
    const ErrorCorrectionLevel* ecLevel = upper.size() == 1 ? QrCode::LevelByName(upper[0]) : nullptr;
    if (ecLevel == nullptr) RaiseQrError(kModule, "创建二维码", "容错等级必须为L、M、Q、H四个之一。");
    if (width <= 0) width = kDefaultSize;
    if (height <= 0) height = kDefaultSize;
    // A picture whose BMP file cannot state its own size (over 4 GiB) is refused.
    if (width > INT32_MAX || 54 + BmpRowBytes(width) * static_cast<uint64_t>(height) > kMaxBmpBytes)
      RaiseQrError(kModule, "创建二维码", "图片尺寸过大");

    std::lock_guard<std::mutex> guard(EntryLock());
    QrCode& record = ModuleRecord();
    Encoder encoder;
    encoder.Encode(gbk, *ecLevel, record);
    const ByteMatrix output = ScaleToOutput(*record.matrix, width, height);
    result.bmp = DrawBitmap(output, width, height, red, green, blue, holeSize);
    result.ok = true;
  } catch (const QrError& e) {
    const QrErrorPromptText prompt = QrErrorPrompt(e.Source(), e.Method(), e.Message());
    result.bmp.clear();
    result.errorTitle = prompt.title;
    result.errorText = prompt.text;
  } catch (const std::bad_alloc&) {
    const QrErrorPromptText prompt = QrErrorPrompt(kModule, "创建二维码", "内存不足");
    result.bmp.clear();
    result.errorTitle = prompt.title;
    result.errorText = prompt.text;
  }
  return result;
}

void InitQrModule() {
  // A one-character encoding touches every shared table once.
  QrCode scratch;
  Encoder().Encode("0", *QrCode::LevelByName('L'), scratch);
}

QrCode LastQrCode() {
  std::lock_guard<std::mutex> guard(EntryLock());
  return ModuleRecord();
}

}  // namespace lanxi
