#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "shell/manifest/UpdateData.h"

typedef struct evp_pkey_st EVP_PKEY;

namespace Vestan::Pack {

// Signs update manifests with an Ed25519 private key, so the app can tell the server's
// manifest from a forged one: the shipped manifest carries the public key, the server's
// manifest a signature over its canonical text.
class ManifestSigner {
 public:
  // Reads a PEM private key ("vestan-pack keygen" or "openssl genpkey -algorithm ed25519").
  // Throws PackError naming the file when it cannot be read or holds no Ed25519 key.
  static ManifestSigner FromKeyFile(const std::filesystem::path& file);

  // Makes a fresh pair: `out` gets the private key (PEM, readable by its owner only) and
  // `out`.pub the public key as Base64. Refuses to replace an existing file, so a key in use is
  // never lost. Returns the public key.
  static std::string MakeKeyPair(const std::filesystem::path& out);

  // 32 raw bytes in Base64, for the shipped manifest's "publicKey".
  std::string PublicKeyBase64() const;
  // Sets the manifest's "signature" over its canonical text.
  void Sign(App::UpdateData& manifest) const;

 private:
  explicit ManifestSigner(std::shared_ptr<EVP_PKEY> key) : key_(std::move(key)) {}
  std::shared_ptr<EVP_PKEY> key_;
};

}  // namespace Vestan::Pack
