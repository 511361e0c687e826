#include <minizip/zip.h>
#include <nettle/eddsa.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "assets.h"

namespace lanxi::sim {

namespace {

// Writes the entropy-coded segment bit by bit, stuffing a zero after 0xFF.
class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}
  void Put(unsigned code, int length) {
    for (int i = length - 1; i >= 0; --i) {
      acc_ = (acc_ << 1) | ((code >> i) & 1);
      if (++n_ == 8) Flush();
    }
  }
  void Finish() {
    while (n_ != 0) Put(1, 1);  // pad with one bits
  }

 private:
  void Flush() {
    out_ += static_cast<char>(acc_);
    if (acc_ == 0xFF) out_ += '\0';
    acc_ = 0;
    n_ = 0;
  }
  std::string& out_;
  unsigned acc_ = 0;
  int n_ = 0;
};

void Put16(std::string& out, int v) {
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}

// The usual luminance DC table; it covers every difference category.
const unsigned char kDcBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
const unsigned char kDcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

void Colour(int index, int x, int y, int w, int h, double* r, double* g, double* b) {
  static const double base[4][2][3] = {{{30, 90, 200}, {120, 200, 255}},
                                       {{200, 60, 60}, {255, 190, 90}},
                                       {{30, 150, 90}, {180, 240, 160}},
                                       {{110, 50, 170}, {240, 150, 220}}};
  double t = (static_cast<double>(x) / w + static_cast<double>(y) / h) / 2;
  const double(*c)[3] = base[index & 3];
  *r = c[0][0] + (c[1][0] - c[0][0]) * t;
  *g = c[0][1] + (c[1][1] - c[0][1]) * t;
  *b = c[0][2] + (c[1][2] - c[0][2]) * t;
  // A light disc so that the four pictures are told apart at a glance.
  double cx = w * (0.2 + 0.2 * index), cy = h / 2.0, rad = h / 3.0;
  if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < rad * rad) {
    *r = 255 - (255 - *r) / 4;
    *g = 255 - (255 - *g) / 4;
    *b = 255 - (255 - *b) / 4;
  }
}

}  // namespace

std::string MakeBannerJpeg(int index, int width, int height) {
  width = width / 8 * 8;
  height = height / 8 * 8;
  std::string out;
  out += "\xFF\xD8";
  // JFIF header.
  out += "\xFF\xE0";
  Put16(out, 16);
  out += std::string("JFIF\0", 5);
  out += "\x01\x01";
  out += '\0';
  Put16(out, 1);
  Put16(out, 1);
  out += std::string("\0\0", 2);
  // One quantisation table, every step 8: a block's DC value is its mean.
  out += "\xFF\xDB";
  Put16(out, 67);
  out += '\0';
  out += std::string(64, '\x08');
  // Frame: baseline, 8-bit, three components without subsampling.
  out += "\xFF\xC0";
  Put16(out, 17);
  out += '\x08';
  Put16(out, height);
  Put16(out, width);
  out += '\x03';
  for (int c = 1; c <= 3; ++c) {
    out += static_cast<char>(c);
    out += '\x11';
    out += '\0';
  }
  // Huffman tables: DC (class 0) and an AC table (class 1) holding only the
  // end-of-block symbol as the one-bit code "0".
  out += "\xFF\xC4";
  Put16(out, 2 + 17 + 12 + 17 + 1);
  out += '\x00';
  out.append(reinterpret_cast<const char*>(kDcBits), 16);
  out.append(reinterpret_cast<const char*>(kDcValues), 12);
  out += '\x10';
  out += '\x01';
  out += std::string(15, '\0');
  out += '\0';
  // Scan header.
  out += "\xFF\xDA";
  Put16(out, 12);
  out += '\x03';
  for (int c = 1; c <= 3; ++c) {
    out += static_cast<char>(c);
    out += '\0';
  }
  out += '\0';
  out += '\x3F';
  out += '\0';

  // Canonical codes of the DC table.
  unsigned codes[12];
  int lengths[12];
  {
    unsigned code = 0;
    int k = 0;
    for (int len = 1; len <= 16; ++len) {
      for (int i = 0; i < kDcBits[len - 1]; ++i) {
        codes[kDcValues[k]] = code++;
        lengths[kDcValues[k]] = len;
        ++k;
      }
      code <<= 1;
    }
  }
  BitWriter bits(out);
  int previous[3] = {0, 0, 0};
  for (int by = 0; by < height; by += 8) {
    for (int bx = 0; bx < width; bx += 8) {
      double sum[3] = {0, 0, 0};
      for (int y = by; y < by + 8; ++y) {
        for (int x = bx; x < bx + 8; ++x) {
          double r, g, b;
          Colour(index, x, y, width, height, &r, &g, &b);
          sum[0] += 0.299 * r + 0.587 * g + 0.114 * b;
          sum[1] += -0.168736 * r - 0.331264 * g + 0.5 * b + 128;
          sum[2] += 0.5 * r - 0.418688 * g - 0.081312 * b + 128;
        }
      }
      for (int c = 0; c < 3; ++c) {
        int dc = static_cast<int>(std::lround(sum[c] / 64 - 128));
        int diff = dc - previous[c];
        previous[c] = dc;
        int magnitude = std::abs(diff), category = 0;
        while (magnitude >> category) ++category;
        bits.Put(codes[category], lengths[category]);
        if (category) bits.Put(diff > 0 ? diff : diff + (1 << category) - 1, category);
        bits.Put(0, 1);  // end of block
      }
    }
  }
  bits.Finish();
  out += "\xFF\xD9";
  return out;
}

std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& files) {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/lanxi-sim-zip-XXXXXX";
  int fd = mkstemp(path.data());
  if (fd < 0) return {};
  close(fd);
  std::string bytes;
  zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  bool ok = zf != nullptr;
  for (const auto& [name, content] : files) {
    if (!ok) break;
    zip_fileinfo info{};
    info.external_fa = 0100755u << 16;  // unix mode: an executable file
    ok = zipOpenNewFileInZip4(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                              (3 << 8) | 20 /* made on unix, version 2.0 */, 1 << 11 /* names are UTF-8 */) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zf, content.data(), static_cast<unsigned>(content.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
  }
  if (zf && zipClose(zf, nullptr) != ZIP_OK) ok = false;
  if (ok) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::remove(path.c_str());
  return bytes;
}

std::vector<std::pair<std::string, std::string>> DefaultUpdateFiles() {
  const std::string program = "#!/bin/sh\necho \"岚汐短信验证码平台 update placeholder\"\n";
  return {{"lanxi-client", program}, {"岚汐客户端.exe", program}};
}

namespace {

// Private keys of test keys only: key 0 is the demo platform's signing key,
// whose public half the demo client is configured with; a real deployment
// signs with its own key and builds or configures its public half.
const unsigned char kTestKeys[2][ED25519_KEY_SIZE] = {
    {0x8c, 0x4c, 0xf6, 0x86, 0xfe, 0xd2, 0x40, 0x10, 0x70, 0x5c, 0x2c, 0x8d, 0xe3, 0x02, 0x51, 0x5e,
     0xbd, 0xd7, 0x0a, 0xae, 0xec, 0x0b, 0x58, 0x86, 0x76, 0x95, 0x74, 0x3a, 0x8c, 0x6f, 0xc3, 0x40},
    {0x5e, 0x21, 0x93, 0x0a, 0x47, 0xc8, 0x1d, 0x66, 0xb2, 0x0f, 0x9e, 0x38, 0x74, 0xa1, 0x5c, 0xe2,
     0x13, 0x8d, 0x6b, 0xf0, 0x29, 0x44, 0xd7, 0x81, 0x0c, 0x6a, 0xbe, 0x95, 0x32, 0xf7, 0x08, 0x4d}};

const unsigned char* TestKey(int key) { return kTestKeys[key == 1 ? 1 : 0]; }

}  // namespace

std::string SignPackage(const std::string& bytes, int key) {
  uint8_t pub[ED25519_KEY_SIZE], sig[ED25519_SIGNATURE_SIZE];
  ed25519_sha512_public_key(pub, TestKey(key));
  ed25519_sha512_sign(pub, TestKey(key), bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()), sig);
  return std::string(reinterpret_cast<const char*>(sig), sizeof sig);
}

std::string PackagePublicKeyHex(int key) {
  uint8_t pub[ED25519_KEY_SIZE];
  ed25519_sha512_public_key(pub, TestKey(key));
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : pub) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

}  // namespace lanxi::sim
