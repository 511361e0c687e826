#pragma once
// The QR module's entry (创建二维码): a text to a QR code picture (24-bit BMP
// file bytes).
//
//   QrResult r = CreateQrBmp(content, "L", 300, 300);
//   if (r.ok) show r.bmp; else message box titled r.errorTitle with r.errorText.
//
// Errors are reported to the caller instead of ending the program: errorTitle
// is "程序运行异常提示" and errorText reads
// "异常来源：[<source>]\r\n方法名称：<method>()\r\n异常信息：<message>".
// Any thread may call the entry; calls are serialised, one encoding at a time.
#include <cstdint>
#include <string>
#include <string_view>

#include "qr/byte_matrix.h"
#include "qr/qr_code.h"

namespace lanxi {

struct QrResult {
  bool ok = false;
  std::string bmp;         // the BMP file when ok
  std::string errorTitle;  // the prompt's title when not ok
  std::string errorText;   // the prompt's text when not ok
};

// content: UTF-8 text, converted to GBK bytes here. level: "L", "M", "Q" or
// "H" in either case. A width or height of zero or less becomes 100. Red,
// green and blue 255 draw black modules, other values a colour that darkens
// towards the bottom. holeSize leaves a white square in the centre. Error
// prompts name this entry by its design name, "创建二维码".
QrResult CreateQrBmp(std::string_view content, std::string_view level = "L", int64_t width = 100, int height = 100,
                     int red = 255, int green = 255, int blue = 255, int holeSize = 0);

// Builds the shared tables (field, modes, levels, versions, mask lines) now
// instead of on first use; the program calls it once at start-up.
void InitQrModule();

// The record of the last encoding done by CreateQrBmp (a copy, taken under the
// entry's lock).
QrCode LastQrCode();  // 最近二维码

// The symbol of n modules placed in an output matrix of max(width, n + 4)
// columns and max(height, n + 4) rows: integer scale, centred, light around.
ByteMatrix ScaleToOutput(const ByteMatrix& symbol, int64_t width, int64_t height);

// The top-left width × height cells of the output matrix drawn as a 24-bit BMP
// file (bottom-up rows padded to four bytes).
std::string DrawBitmap(const ByteMatrix& output, int64_t width, int64_t height, int red, int green, int blue,
                       int holeSize);

}  // namespace lanxi
