#include "net/captcha_cipher.h"

#include <nettle/base64.h>
#include <nettle/des.h>

#include <vector>

#include "core/gbk.h"

namespace lanxi::captcha {
namespace {

// The longest value Decipher looks at: far above any captcha a person types.
constexpr size_t kMaxValueLength = 4096;

des_ctx Schedule(std::string_view keyText) {
  const std::array<uint8_t, 8> key = DeriveKey(keyText);
  des_ctx ctx;
  // des_set_key reports weak keys (a short or empty key text may give one)
  // but fills the schedule all the same; the server uses such keys as they are.
  des_set_key(&ctx, key.data());
  return ctx;
}

}  // namespace

std::array<uint8_t, 8> DeriveKey(std::string_view keyText) {
  std::array<uint8_t, 8> key{};
  for (size_t i = 0; i < keyText.size(); ++i) key[i % 8] ^= static_cast<uint8_t>(keyText[i]);
  return key;
}

std::string Frame(std::string_view gbkBytes) {
  const auto n = static_cast<uint32_t>(gbkBytes.size());
  std::string frame;
  frame.reserve(gbkBytes.size() + 12);
  for (int shift = 0; shift < 32; shift += 8) frame += static_cast<char>((n >> shift) & 0xFF);
  frame.append(gbkBytes);
  frame.append((8 - frame.size() % 8) % 8, '\0');
  return frame;
}

std::string Encipher(std::string_view utf8Text, std::string_view keyText) {
  const std::string frame = Frame(gbk::FromUtf8(utf8Text));
  des_ctx ctx = Schedule(keyText);
  std::vector<uint8_t> cipher(frame.size());
  des_encrypt(&ctx, frame.size(), cipher.data(), reinterpret_cast<const uint8_t*>(frame.data()));
  std::string out(BASE64_ENCODE_RAW_LENGTH(cipher.size()), '\0');
  base64_encode_raw(out.data(), cipher.size(), cipher.data());
  return out;
}

std::optional<std::string> Decipher(std::string_view base64, std::string_view keyText) {
  if (base64.empty() || base64.size() > kMaxValueLength) return std::nullopt;
  std::vector<uint8_t> cipher(BASE64_DECODE_LENGTH(base64.size()) + 1);
  base64_decode_ctx b64;
  base64_decode_init(&b64);
  size_t len = cipher.size();
  if (!base64_decode_update(&b64, &len, cipher.data(), base64.size(), base64.data()) || !base64_decode_final(&b64))
    return std::nullopt;
  if (len == 0 || len % 8 != 0) return std::nullopt;
  des_ctx ctx = Schedule(keyText);
  std::vector<uint8_t> frame(len);
  des_decrypt(&ctx, len, frame.data(), cipher.data());
  const uint32_t n = frame[0] | (frame[1] << 8) | (frame[2] << 16) | (static_cast<uint32_t>(frame[3]) << 24);
  if (n > len - 4 || (static_cast<size_t>(n) + 4 + 7) / 8 * 8 != len) return std::nullopt;
  for (size_t i = 4 + n; i < len; ++i)
    if (frame[i] != 0) return std::nullopt;
  return gbk::ToUtf8(std::string(reinterpret_cast<const char*>(frame.data()) + 4, n));
}

}  // namespace lanxi::captcha
