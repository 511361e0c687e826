#pragma once
// The update package is signed: the web host serves a detached Ed25519
// signature (64 raw bytes) beside the package, and the client checks it
// against its public key before anything of the package is extracted.
#include <optional>
#include <string>

namespace lanxi::update {

// A public key as written in the configuration: 64 hex digits or the Base64
// form of its 32 bytes (blanks around it are ignored). Nothing for any other text.
std::optional<std::string> ParsePublicKey(const std::string& text);

enum class SignatureCheck { Good, Missing, Malformed, Wrong, BadKey };
// Checks `signature` (64 raw bytes) over `package` with the key text.
// Missing: empty signature; Malformed: not 64 bytes; BadKey: a key text that
// is no key; Wrong: a signature that does not verify.
SignatureCheck CheckSignature(const std::string& package, const std::string& signature, const std::string& keyText);

}  // namespace lanxi::update
