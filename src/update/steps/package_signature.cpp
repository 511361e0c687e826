/*
 * Turns a configured Ed25519 public key from hex or Base64 text into its raw bytes, then checks a
 * detached signature over a whole package held in memory with nettle's ed25519_sha512_verify.
 * CheckSignature parses the key first, so a broken key is reported as BadKey even when the
 * signature is empty or has the wrong length.
 */
#include "update/steps/package_signature.h"

#include <nettle/eddsa.h>

#include <cctype>

namespace lanxi::update {

namespace {

// Strips leading and trailing whitespace; an all-blank text gives an empty string, which neither
// key form accepts.
std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The standard Base64 alphabet; '=' and any other character give -1, so padding is only accepted
// where ParsePublicKey checks for it.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<std::string> ParsePublicKey(const std::string& text) {
  const std::string t = Trim(text);
  std::string key;
  // The hex form takes two digits per byte, high digit first, so 64 digits give the 32 key bytes;
  // one non-hex digit refuses the whole text.
  if (t.size() == 2 * ED25519_KEY_SIZE) {
    for (size_t i = 0; i < t.size(); i += 2) {
      int hi = HexValue(t[i]), lo = HexValue(t[i + 1]);
      if (hi < 0 || lo < 0) return std::nullopt;
      key += static_cast<char>(hi * 16 + lo);
    }
    return key;
  }
  // Base64 of 32 bytes: 43 characters and one "=".
  if (t.size() == 44 && t[43] == '=') {
    unsigned acc = 0;
    int bits = 0;
    for (size_t i = 0; i < 43; ++i) {
      int v = Base64Value(t[i]);
      if (v < 0) return std::nullopt;
      acc = (acc << 6) | static_cast<unsigned>(v);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        key += static_cast<char>((acc >> bits) & 0xFF);
      }
    }
    // 43 characters carry 43 × 6 = 258 bits. The 32 bytes take 256 of them, so bits ends at 2, and
    // those two leftover bits must be zero.
    if (key.size() == ED25519_KEY_SIZE && (acc & ((1u << bits) - 1)) == 0) return key;
  }
  return std::nullopt;
}

SignatureCheck CheckSignature(const std::string& package, const std::string& signature, const std::string& keyText) {
  auto key = ParsePublicKey(keyText);
  if (!key) return SignatureCheck::BadKey;
  if (signature.empty()) return SignatureCheck::Missing;
  if (signature.size() != ED25519_SIGNATURE_SIZE) return SignatureCheck::Malformed;
  int ok = ed25519_sha512_verify(reinterpret_cast<const uint8_t*>(key->data()), package.size(),
                                 reinterpret_cast<const uint8_t*>(package.data()),
                                 reinterpret_cast<const uint8_t*>(signature.data()));
  return ok ? SignatureCheck::Good : SignatureCheck::Wrong;
}

}  // namespace lanxi::update
