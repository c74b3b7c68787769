/*
 * Computes MD5 digests as hex text for byte spans, optional strings and files. The public
 * functions use a local Digest in a fixed order: construct it, call Update as often as needed,
 * then HexDigest once, which finishes the OpenSSL context. Hashing a file in pieces gives the same
 * digest as hashing it in one call, because the context carries the running state. OpenSSL
 * failures become Engine::Error, file failures Engine::IOError.
 */
#include "shell/utils/HashUtil.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/Error.h"

namespace Vestan::Utils {

namespace {

// Fetched once: an implicit fetch on every digest costs more than hashing a short text.
const EVP_MD* Md5() {
  // A failed fetch is remembered as well: md stays null and later calls throw without trying
  // again.
  static EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
  if (!md) throw Engine::Error("HashUtil: MD5 is not available from OpenSSL");
  return md;
}

class Digest {
 public:
  Digest() : ctx_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
    // ctx_ is already constructed here, so a throw from this body still frees the context.
    if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), Md5(), nullptr) != 1) throw Engine::Error("HashUtil: cannot start MD5");
  }
  void Update(const void* data, size_t size) {
    // An empty span may have a null data pointer, so zero bytes are not passed on.
    if (size > 0 && EVP_DigestUpdate(ctx_.get(), data, size) != 1) throw Engine::Error("HashUtil: MD5 update failed");
  }
  std::string HexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx_.get(), digest, &length) != 1) throw Engine::Error("HashUtil: MD5 final failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(length * 2, '0');
    for (unsigned int i = 0; i < length; ++i) {
      // High half first: the byte 0xAF becomes "af".
      out[2 * i] = kHex[digest[i] >> 4];
      out[2 * i + 1] = kHex[digest[i] & 15];
    }
    return out;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx_;
};

constexpr size_t kFileChunkBytes = 1 << 20;

// Closes the descriptor on each way out of the scope, including a throw in the middle of reading;
// a failed open leaves nothing to close.
struct OpenFile {
  explicit OpenFile(int fd) : fd(fd) {}
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

}  // namespace

std::string HashUtil::MD5Hash(std::span<const uint8_t> bytes) {
  Digest digest;
  digest.Update(bytes.data(), bytes.size());
  return digest.HexDigest();
}

std::optional<std::string> HashUtil::MD5Hash(const std::optional<std::string>& text) {
  // Unlike the span overload, which hashes zero bytes like other input, this returns early for
  // empty text.
  if (!text || text->empty()) return text;
  Digest digest;
  digest.Update(text->data(), text->size());
  return digest.HexDigest();
}

std::string HashUtil::MD5HashOfFile(const std::filesystem::path& path) {
  OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  int fd = file.fd;
  if (fd < 0) throw Engine::IOError("HashUtil: cannot read " + path.string() + ": " + std::strerror(errno));
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::vector<uint8_t> buffer(kFileChunkBytes);
  Digest digest;
  while (true) {
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      throw Engine::IOError("HashUtil: cannot read " + path.string() + ": " + std::strerror(errno));
    }
    // A read may fill only part of the buffer; the bytes beyond got are left over from earlier
    // rounds and must stay out of the digest.
    digest.Update(buffer.data(), static_cast<size_t>(got));
  }
  return digest.HexDigest();
}

}  // namespace Vestan::Utils
