#pragma once
// Things the simulator makes at start-up: the TLS identity of its HTTPS and
// mail services, the banner pictures and the default update package.
#include <openssl/ssl.h>

#include <string>
#include <utility>
#include <vector>

namespace lanxi::sim {

// A CA and a server certificate it signed (for 127.0.0.1 and localhost), made
// once per process with P-256 keys. The CA is written to a PEM file that
// lives until the process ends.
struct TlsIdentity {
  X509* cert = nullptr;
  EVP_PKEY* key = nullptr;
  std::string caFile;
  bool ok = false;
};
const TlsIdentity& ProcessTlsIdentity();

// A baseline JPEG of width x height (multiples of 8) in the colours of banner
// `index` (0..3): flat 8x8 blocks, so only DC coefficients are coded.
std::string MakeBannerJpeg(int index, int width = 448, int height = 136);

// A ZIP archive holding the given files (name -> bytes), built with minizip.
// Empty on failure.
std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& files);
// The files of the simulator's own update package, without its version entry.
std::vector<std::pair<std::string, std::string>> DefaultUpdateFiles();

// Ed25519 signing of update packages with a built-in test key (key 0, the
// demo key; key 1, a second key for "signed by someone else").
std::string SignPackage(const std::string& bytes, int key = 0);
std::string PackagePublicKeyHex(int key = 0);

}  // namespace lanxi::sim
