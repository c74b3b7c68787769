#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/manifest/UpdateData.h"

namespace App {

// Ed25519 signatures of update manifests. The signed text is the manifest's canonical text:
// the compact JSON of its record without "signature", so whitespace, key order and unknown
// keys of the file do not matter. Keys and signatures travel as Base64.
class ManifestSignature {
 public:
  static std::string CanonicalText(const UpdateData& manifest);

  // True when the manifest's signature verifies with the public key (32 raw bytes in Base64).
  // Otherwise false, with the reason in `reason` (no signature, a malformed key or signature,
  // a signature that does not match).
  static bool Verify(const UpdateData& manifest, std::string_view publicKeyBase64, std::string& reason);

  // Strict Base64 (with padding); none for anything else.
  static std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text);
  static std::string EncodeBase64(const std::vector<uint8_t>& bytes);

  static constexpr size_t kPublicKeyBytes = 32;
  static constexpr size_t kSignatureBytes = 64;
};

}  // namespace App
