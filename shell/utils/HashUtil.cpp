/*
 * Computes MD5 and SHA-256 digests of memory, text and files as lower-case hex. Everything runs
 * through Digest, which wraps one OpenSSL context: start, any number of updates, then one final
 * call. The file functions share DigestOfFile, which feeds a whole file or a byte range through a
 * fixed buffer and turns read failures into IOError, while OpenSSL failures surface as
 * Engine::Error.
 */
#include "shell/utils/HashUtil.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/Error.h"

namespace Vestan::Utils {

namespace {

// Fetched once: an implicit fetch on every digest costs more than hashing a short text.
const EVP_MD* Md5() {
  // Initialised once, even with several threads calling, and kept for the run. A failed fetch is
  // remembered as null, so later calls throw again without retrying.
  static EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
  if (!md) throw Engine::Error("HashUtil: MD5 is not available from OpenSSL");
  return md;
}

const EVP_MD* Sha256() {
  static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  if (!md) throw Engine::Error("HashUtil: SHA-256 is not available from OpenSSL");
  return md;
}

// Good for one digest: after HexDigest the context is finished and takes no more data.
class Digest {
 public:
  explicit Digest(const EVP_MD* md = Md5()) : ctx_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), md, nullptr) != 1)
      throw Engine::Error("HashUtil: cannot start a digest");
  }
  void Update(const void* data, size_t size) {
    // An empty span may carry a null pointer, so zero bytes never reach OpenSSL; the digest is
    // then that of empty input.
    if (size > 0 && EVP_DigestUpdate(ctx_.get(), data, size) != 1)
      throw Engine::Error("HashUtil: digest update failed");
  }
  std::string HexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx_.get(), digest, &length) != 1) throw Engine::Error("HashUtil: digest final failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(length * 2, '0');
    for (unsigned int i = 0; i < length; ++i) {
      // High half first: byte 0xAF gives index 10, 'a', then index 15, 'f'.
      out[2 * i] = kHex[digest[i] >> 4];
      out[2 * i + 1] = kHex[digest[i] & 15];
    }
    return out;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx_;
};

constexpr size_t kFileChunkBytes = 1 << 20;

// Closes the descriptor on every way out, including the throws in the read loop; a failed open
// leaves -1, which is not closed.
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
  // Unlike the span overload, which digests zero bytes, empty text yields no digest at all.
  if (!text || text->empty()) return text;
  Digest digest;
  digest.Update(text->data(), text->size());
  return digest.HexDigest();
}

namespace {

// The digest of `length` bytes of the file from `offset` (to its end when length is none).
std::string DigestOfFile(const EVP_MD* md, const std::filesystem::path& path, uint64_t offset,
                         std::optional<uint64_t> length) {
  OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  int fd = file.fd;
  // The error number comes in as an argument, so it is taken before building the message can
  // change errno.
  auto fail = [&](int code) {
    return Engine::IOError("HashUtil: cannot read " + path.string() + ": " + std::strerror(code));
  };
  if (fd < 0) throw fail(errno);
  ::posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(length.value_or(0)), POSIX_FADV_SEQUENTIAL);
  std::vector<uint8_t> buffer(kFileChunkBytes);
  Digest digest(md);
  uint64_t at = offset;
  // Compares bytes done with the length instead of adding offset and length, which could overflow.
  // With offset 100 and length 1500000, full reads take 1048576 bytes and then 451424. A length of
  // 0 reads nothing, though the file must still open.
  while (!length || at - offset < *length) {
    size_t want = buffer.size();
    if (length) want = static_cast<size_t>(std::min<uint64_t>(want, *length - (at - offset)));
    ssize_t got = ::pread(fd, buffer.data(), want, static_cast<off_t>(at));
    // End of file completes a whole-file digest but is an error for a range, whose digest would
    // otherwise cover fewer bytes than asked.
    if (got == 0) {
      if (length)
        throw Engine::IOError("HashUtil: " + path.string() + " ends before byte " + std::to_string(offset + *length));
      break;
    }
    if (got < 0) {
      // A signal interrupted the read before any data came; `at` is unchanged, so the same piece
      // is read again.
      if (errno == EINTR) continue;
      throw fail(errno);
    }
    digest.Update(buffer.data(), static_cast<size_t>(got));
    // Advances by what was read, so a short read just leads to another one.
    at += static_cast<uint64_t>(got);
  }
  return digest.HexDigest();
}

}  // namespace

std::string HashUtil::MD5HashOfFile(const std::filesystem::path& path) {
  return DigestOfFile(Md5(), path, 0, std::nullopt);
}

std::string HashUtil::SHA256HashOfFile(const std::filesystem::path& path) {
  return DigestOfFile(Sha256(), path, 0, std::nullopt);
}

std::string HashUtil::SHA256HashOfRange(const std::filesystem::path& path, uint64_t offset, uint64_t length) {
  return DigestOfFile(Sha256(), path, offset, length);
}

}  // namespace Vestan::Utils
