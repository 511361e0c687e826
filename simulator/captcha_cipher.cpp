// The registration captcha cipher, enciphering for tests and deciphering for
// the "ZC" check. DES in ECB mode over a length-prefixed frame.
#include <nettle/base64.h>
#include <nettle/des.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/gbk.h"
#include "simulator.h"

namespace lanxi::sim {

namespace {

// Folds key text of any length into the 8-byte DES key by XOR, byte i landing on position i mod 8;
// a 10-byte text puts its bytes 8 and 9 onto positions 0 and 1.
des_ctx KeyFrom(const std::string& keyText) {
  uint8_t key[8] = {0};
  for (size_t i = 0; i < keyText.size(); ++i) key[i % 8] ^= static_cast<uint8_t>(keyText[i]);
  des_ctx ctx;
  des_set_key(&ctx, key);  // a weak key still yields a usable schedule
  return ctx;
}

}  // namespace

std::string EncipherCaptcha(const std::string& utf8Text, const std::string& keyText) {
  const std::string bytes = gbk::FromUtf8(utf8Text);
  const uint32_t n = static_cast<uint32_t>(bytes.size());
  // The frame is the GBK byte count as four little-endian bytes, then the bytes, zero-padded to
  // whole 8-byte DES blocks; 5 GBK bytes give 4 + 5 = 9, padded to 16.
  std::vector<uint8_t> frame = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                                static_cast<uint8_t>(n >> 24)};
  frame.insert(frame.end(), bytes.begin(), bytes.end());
  while (frame.size() % 8) frame.push_back(0);
  des_ctx ctx = KeyFrom(keyText);
  std::vector<uint8_t> cipher(frame.size());
  des_encrypt(&ctx, frame.size(), cipher.data(), frame.data());
  std::string out(BASE64_ENCODE_RAW_LENGTH(cipher.size()), '\0');
  base64_encode_raw(out.data(), cipher.size(), cipher.data());
  return out;
}

bool DecipherCaptcha(const std::string& base64, const std::string& keyText, std::string* utf8Text) {
  // Input over 4096 characters is refused before any decoding work.
  if (base64.empty() || base64.size() > 4096) return false;
  std::vector<uint8_t> cipher(BASE64_DECODE_LENGTH(base64.size()) + 1);
  base64_decode_ctx b64;
  base64_decode_init(&b64);
  size_t len = cipher.size();
  if (!base64_decode_update(&b64, &len, cipher.data(), base64.size(), base64.data()) || !base64_decode_final(&b64))
    return false;
  // ECB decryption needs whole 8-byte blocks.
  if (len == 0 || len % 8) return false;
  des_ctx ctx = KeyFrom(keyText);
  std::vector<uint8_t> frame(len);
  des_decrypt(&ctx, len, frame.data(), cipher.data());
  const uint32_t n = frame[0] | (frame[1] << 8) | (frame[2] << 16) | (static_cast<uint32_t>(frame[3]) << 24);
  // The length must fit and the size must equal what EncipherCaptcha would produce: n = 9 requires
  // len 16, so a 24-byte frame claiming 9 bytes is refused.
  if (n > len - 4 || (n + 4 + 7) / 8 * 8 != len) return false;
  // Padding must be all zero, so a wrong key rarely passes as some other text.
  for (size_t i = 4 + n; i < len; ++i)
    if (frame[i] != 0) return false;
  *utf8Text = gbk::ToUtf8(std::string(reinterpret_cast<const char*>(frame.data()) + 4, n));
  return true;
}

}  // namespace lanxi::sim
