#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "assets.h"

namespace lanxi::sim {

namespace {

EVP_PKEY* NewKey() { return EVP_EC_gen("P-256"); }

bool AddExt(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  // The context names both issuer and subject, so "hash" and "keyid:always" can read the keys of
  // those certificates.
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// With no issuer the certificate is self-signed: its issuer name is its own subject, and key signs
// it. Returns null when an extension or the signature fails.
X509* NewCert(EVP_PKEY* key, const char* cn, long serial, X509* issuer, EVP_PKEY* issuerKey, bool ca) {
  X509* cert = X509_new();
  // The value 2 selects X.509 version 3, which extensions require.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  // Validity begins an hour back, so small clock differences do not make the certificate not yet
  // valid, and it lasts five years.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 60L * 60 * 24 * 365 * 5);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("lanxi-sim"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  X509* iss = issuer ? issuer : cert;
  bool ok = true;
  if (ca) {
    ok &= AddExt(cert, iss, NID_basic_constraints, "critical,CA:TRUE");
    ok &= AddExt(cert, iss, NID_key_usage, "critical,keyCertSign,cRLSign");
    // The leaf's "keyid:always" authority key identifier copies this subject key identifier, so
    // the CA must be built before the leaf.
    ok &= AddExt(cert, iss, NID_subject_key_identifier, "hash");
  } else {
    ok &= AddExt(cert, iss, NID_basic_constraints, "critical,CA:FALSE");
    ok &= AddExt(cert, iss, NID_key_usage, "critical,digitalSignature,keyAgreement");
    ok &= AddExt(cert, iss, NID_ext_key_usage, "serverAuth");
    // Clients reach the services by the loopback address or by localhost, so the certificate must
    // match both names.
    ok &= AddExt(cert, iss, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    ok &= AddExt(cert, iss, NID_authority_key_identifier, "keyid:always");
  }
  if (!ok || X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256()) <= 0) {
    X509_free(cert);
    return nullptr;
  }
  return cert;
}

TlsIdentity* identity = nullptr;

void RemoveCaFile() {
  if (identity && !identity->caFile.empty()) std::remove(identity->caFile.c_str());
}

}  // namespace

const TlsIdentity& ProcessTlsIdentity() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The object exists before any step can fail, so the returned reference stays valid when
    // generation stops early; ok becomes true only at the end.
    identity = new TlsIdentity;
    EVP_PKEY* caKey = NewKey();
    EVP_PKEY* key = NewKey();
    if (!caKey || !key) return;
    X509* ca = NewCert(caKey, "lanxi-sim CA", 1, nullptr, nullptr, true);
    if (!ca) return;
    X509* cert = NewCert(key, "127.0.0.1", 2, ca, caKey, false);
    if (!cert) return;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lanxi-sim-ca-XXXXXX";
    // mkstemp replaces the X's with a unique name and creates the file, so concurrent processes do
    // not share one CA file.
    int fd = mkstemp(pattern.data());
    if (fd < 0) return;
    FILE* f = fdopen(fd, "w");
    if (!f) return;
    PEM_write_X509(f, ca);
    std::fclose(f);
    identity->cert = cert;
    identity->key = key;
    identity->caFile = pattern;
    identity->ok = true;
    std::atexit(RemoveCaFile);
    // The CA key is not needed once the leaf is signed; clients get only the CA certificate,
    // through caFile.
    X509_free(ca);
    EVP_PKEY_free(caKey);
  });
  return *identity;
}

}  // namespace lanxi::sim
