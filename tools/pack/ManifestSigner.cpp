/*
 * Makes, loads and uses Ed25519 keys for signing update manifests through OpenSSL. A signer comes
 * from FromKeyFile, or is made inside MakeKeyPair, which writes the private key as PEM and the
 * public key as Base64 text beside it. Sign puts the Base64 signature over the manifest's
 * canonical text into the manifest itself. OpenSSL objects sit in smart pointers, so that the
 * PackError thrown on failure still releases them.
 */
#include "tools/pack/ManifestSigner.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "shell/manifest/ManifestSignature.h"
#include "tools/pack/PackError.h"

namespace Vestan::Pack {

namespace {

// Reports the oldest queued error and empties the queue, so that a later failure is not explained
// by a leftover from this one.
std::string OpenSslReason() {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (!code) return "unknown reason";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// Creates the file for the owner only; fails when it exists.
void WriteNew(const std::filesystem::path& path, const std::string& bytes, mode_t mode) {
  // O_EXCL makes the check and the creation one step, so a file that appears after MakeKeyPair has
  // looked is still not overwritten.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) throw PackError(path.string() + ": cannot write the key: " + std::strerror(errno));
  size_t done = 0;
  while (done < bytes.size()) {
    // write may take only part of the bytes, so the loop goes on from done; an interrupted call is
    // repeated.
    ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // Saved first, since close and unlink can change errno.
      int error = errno;
      ::close(fd);
      ::unlink(path.c_str());
      throw PackError(path.string() + ": cannot write the key: " + std::strerror(error));
    }
    done += static_cast<size_t>(wrote);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int error = errno;
    ::unlink(path.c_str());
    throw PackError(path.string() + ": cannot write the key: " + std::strerror(error));
  }
}

}  // namespace

ManifestSigner ManifestSigner::FromKeyFile(const std::filesystem::path& file) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(file.c_str(), "r"), BIO_free);
  if (!bio) throw PackError(file.string() + ": cannot read the signing key: " + std::strerror(errno));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
  if (!key) throw PackError(file.string() + ": not a PEM private key: " + OpenSslReason());
  // Ownership is taken before the type check, so a key of another type is freed when that check
  // throws.
  std::shared_ptr<EVP_PKEY> owned(key, EVP_PKEY_free);
  if (EVP_PKEY_id(key) != EVP_PKEY_ED25519) throw PackError(file.string() + ": the signing key must be an Ed25519 key");
  return ManifestSigner(std::move(owned));
}

std::string ManifestSigner::MakeKeyPair(const std::filesystem::path& out) {
  std::filesystem::path publicFile = out;
  // Appends to the whole name instead of replacing the extension: "sign.pem" gives "sign.pem.pub".
  publicFile += ".pub";
  std::error_code ec;
  // Both names are checked before a key is made, so a leftover public file stops the run before a
  // private key is written.
  for (const auto& path : {out, publicFile})
    if (std::filesystem::exists(path, ec)) throw PackError(path.string() + ": exists already; a key is never replaced");

  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                  EVP_PKEY_CTX_free);
  EVP_PKEY* made = nullptr;
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &made) != 1)
    throw PackError("cannot make an Ed25519 key: " + OpenSslReason());
  // The signer owns the key from here; made is still used below and stays valid as long as signer
  // lives.
  ManifestSigner signer(std::shared_ptr<EVP_PKEY>(made, EVP_PKEY_free));

  std::unique_ptr<BIO, decltype(&BIO_free)> pem(BIO_new(BIO_s_mem()), BIO_free);
  // No cipher is given, so the PEM text is unencrypted and the file's 0600 mode is what limits who
  // can read it.
  if (!pem || PEM_write_bio_PrivateKey(pem.get(), made, nullptr, nullptr, 0, nullptr, nullptr) != 1)
    throw PackError("cannot write the key as PEM: " + OpenSslReason());
  char* data = nullptr;
  // data points into the BIO's own memory and is copied into a string below while pem still
  // exists.
  long length = BIO_get_mem_data(pem.get(), &data);
  // Worked out before the first write, so a failure here leaves no files behind.
  std::string publicKey = signer.PublicKeyBase64();
  WriteNew(out, std::string(data, static_cast<size_t>(length)), 0600);
  WriteNew(publicFile, publicKey + "\n", 0644);
  return publicKey;
}

std::string ManifestSigner::PublicKeyBase64() const {
  std::vector<uint8_t> raw(App::ManifestSignature::kPublicKeyBytes);
  // Goes in as the buffer's size and comes back as the number of bytes written; a different count
  // is treated as a failure.
  size_t length = raw.size();
  if (EVP_PKEY_get_raw_public_key(key_.get(), raw.data(), &length) != 1 || length != raw.size())
    throw PackError("cannot read the public key: " + OpenSslReason());
  return App::ManifestSignature::EncodeBase64(raw);
}

void ManifestSigner::Sign(App::UpdateData& manifest) const {
  // Cleared before the text is made, so that signing a manifest again does not start from its old
  // signature. If signing then fails, the manifest is left without one.
  manifest.signature.reset();
  std::string text = App::ManifestSignature::CanonicalText(manifest);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  std::vector<uint8_t> signature(App::ManifestSignature::kSignatureBytes);
  size_t length = signature.size();
  // The digest argument stays null because Ed25519 does its own hashing. It also takes the message
  // in one call, hence EVP_DigestSign rather than repeated updates.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
      EVP_DigestSign(ctx.get(), signature.data(), &length, reinterpret_cast<const unsigned char*>(text.data()),
                     text.size()) != 1)
    throw PackError("cannot sign the update manifest: " + OpenSslReason());
  signature.resize(length);
  manifest.signature = App::ManifestSignature::EncodeBase64(signature);
}

}  // namespace Vestan::Pack
