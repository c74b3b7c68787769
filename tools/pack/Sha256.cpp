/*
 * Computes SHA-256 in steps over an OpenSSL context and writes the result as hex. Of and OfFile
 * run the same sequence as an outside caller: construct, Update any number of times, Finish once.
 */
#include "tools/pack/Sha256.h"

// OpenSSL's plain digest functions, not EVP: the first EVP digest loads the library's
// configuration and providers, about a millisecond that every run of the packer would pay.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <fstream>
#include <vector>

#include "tools/pack/PackError.h"

namespace Vestan::Pack {

// Defined here so that the header needs no OpenSSL include.
struct Sha256::State {
  SHA256_CTX ctx;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  if (SHA256_Init(&state_->ctx) != 1) throw PackError("cannot start a SHA-256 digest");
}

// The unique_ptr can delete State only where the type is complete, so the destructor cannot move
// to the header.
Sha256::~Sha256() = default;

void Sha256::Update(std::string_view bytes) { SHA256_Update(&state_->ctx, bytes.data(), bytes.size()); }

std::string Sha256::Finish() {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256_Final(digest, &state_->ctx);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : digest) {
    // High half first: byte 0xA7 becomes "a7", and 32 bytes become 64 digits.
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 15]);
  }
  return out;
}

std::string Sha256::Of(std::string_view bytes) {
  Sha256 digest;
  digest.Update(bytes);
  return digest.Finish();
}

std::string Sha256::OfFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw PackError(file.string() + ": cannot read the file to digest it");
  Sha256 digest;
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last read usually falls short and fails the stream, yet its bytes count: a 70000-byte
    // file comes as 65536 and then 4464.
    if (in.gcount() > 0) digest.Update(std::string_view(buffer.data(), static_cast<size_t>(in.gcount())));
  }
  // The loop ends on a read error as well as at the end of the file; bad() tells them apart.
  if (in.bad()) throw PackError(file.string() + ": cannot read the file to digest it");
  return digest.Finish();
}

}  // namespace Vestan::Pack
