// The registration captcha value against DES-ECB frames made by OpenSSL:
//   frame | openssl enc -des-ecb -nopad -provider legacy -provider default -K <derived key> | base64
#include <gtest/gtest.h>

#include "core/gbk.h"
#include "net/captcha_cipher.h"

using namespace lanxi;

namespace {

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace

TEST(CaptchaCipher, KeyTextFoldsIntoEightBytes) {
  struct Case {
    std::string keyText;
    std::array<uint8_t, 8> key;
  };
  const Case cases[] = {
      {"lxk", {0x6c, 0x78, 0x6b, 0, 0, 0, 0, 0}},
      {"", {0, 0, 0, 0, 0, 0, 0, 0}},
      // The ninth byte and beyond wrap round and are XORed over the first ones.
      {"abcdefghijk", {'a' ^ 'i', 'b' ^ 'j', 'c' ^ 'k', 'd', 'e', 'f', 'g', 'h'}},
      {"aaaaaaaaaa", {0, 0, 'a', 'a', 'a', 'a', 'a', 'a'}},
  };
  for (const Case& c : cases) EXPECT_EQ(captcha::DeriveKey(c.keyText), c.key) << "key text \"" << c.keyText << "\"";
}

TEST(CaptchaCipher, FrameIsLengthBytesAndZeroPadding) {
  struct Case {
    std::string bytes;
    std::string frameHex;
  };
  const Case cases[] = {
      {"", "0000000000000000"},
      {"aB3d", "0400000061423364"},                    // 4 bytes: one block exactly
      {"aB3dE", "0500000061423364" "4500000000000000"},  // 5 bytes: two blocks
      {std::string(260, 'z'), ""},                      // checked below: length over one byte
  };
  for (const Case& c : cases) {
    const std::string frame = captcha::Frame(c.bytes);
    EXPECT_EQ(frame.size() % 8, 0u) << c.bytes.size() << " bytes";
    EXPECT_GE(frame.size(), c.bytes.size() + 4);
    EXPECT_LT(frame.size(), c.bytes.size() + 12) << "padding never adds a whole block";
    if (!c.frameHex.empty()) {
      EXPECT_EQ(Hex(frame), c.frameHex);
    }
  }
  EXPECT_EQ(Hex(captcha::Frame(std::string(260, 'z')).substr(0, 4)), "04010000") << "260 = 0x104, little-endian";
}

TEST(CaptchaCipher, MatchesOpenSslDesEcbVectors) {
  struct Case {
    std::string text, keyText, base64;
  };
  const Case cases[] = {
      {"", "lxk", "NO1HFudDUkc="},          // 0 characters: the length alone, one block
      {"aB3d", "lxk", "eOEQA6sCmT0="},      // 4 characters: one block, 12 Base64 characters
      {"aB3dE", "lxk", "qrGdngpN9W2Qg5bHzUkkbw=="},  // 5 characters: two blocks, 24 characters
      {"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX", "lxk",
       "JJnt3ShxRfixuQeHYQ5uauQxWc6wP3wP8Olim12P11pJ/Ivip9VmQteEsNVE5pj/WL4RwDQ4Fk+TMCj9nhaCTw=="},  // 60
      {"验证码", "lxk", "gzA8HXp/dL8oYFG+nj1BsQ=="},  // GBK bytes: 6, not the 9 of UTF-8
      {"云汐", "lxk", "grVvPa3yCkM="},
      {"a b", "lxk", "23YQqmNbCaU="},        // blanks are kept as typed
      {"Hk9p", "abcdefghijk", "ui1EDusKLQM="},  // key text longer than 8 bytes
      {"", "", "jKZN6cGxI6c="},             // an all-zero key still enciphers
  };
  for (const Case& c : cases) {
    const std::string value = captcha::Encipher(c.text, c.keyText);
    EXPECT_EQ(value, c.base64) << "text \"" << c.text << "\" key \"" << c.keyText << "\"";
    const auto back = captcha::Decipher(c.base64, c.keyText);
    ASSERT_TRUE(back.has_value()) << c.base64;
    EXPECT_EQ(*back, c.text);
  }
}

TEST(CaptchaCipher, DecipherRefusesWhatIsNoFrame) {
  const std::string good = captcha::Encipher("aB3d", "lxk");
  struct Case {
    std::string value, keyText, why;
  };
  const Case cases[] = {
      {"", "lxk", "empty value"},
      {"not base64!", "lxk", "not Base64"},
      {"eOEQA6sCmQ==", "lxk", "five bytes: not whole DES blocks"},
      {good, "abc", "another key gives no valid frame"},
      {std::string(5000, 'A'), "lxk", "longer than any captcha value"},
      // A frame claiming more bytes than it carries.
      {captcha::Encipher("aB3dE", "lxk").substr(0, 12), "lxk", "length beyond the data"},
  };
  for (const Case& c : cases) EXPECT_FALSE(captcha::Decipher(c.value, c.keyText).has_value()) << c.why;
}
