#include "shell/manifest/ManifestSignature.h"

#include <openssl/evp.h>

#include <memory>

namespace App {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string ManifestSignature::CanonicalText(const UpdateData& manifest) {
  UpdateData unsigned_ = manifest;
  unsigned_.signature.reset();
  return unsigned_.ToJson();
}

std::optional<std::vector<uint8_t>> ManifestSignature::DecodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  if (!text.empty() && text.back() == '=') ++padding;
  if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    uint32_t group = 0;
    for (size_t k = 0; k < 4; ++k) {
      char c = text[i + k];
      int value = 0;
      if (c == '=' && last && k >= 4 - padding) {
        value = 0;
      } else {
        value = SextetOf(c);
        if (value < 0) return std::nullopt;
      }
      group = (group << 6) | static_cast<uint32_t>(value);
    }
    // The bits under the padding must be zero, or two texts would read as the same bytes.
    if (last && padding == 2 && (group & 0xFFFF) != 0) return std::nullopt;
    if (last && padding == 1 && (group & 0xFF) != 0) return std::nullopt;
    out.push_back(static_cast<uint8_t>(group >> 16));
    if (!(last && padding == 2)) out.push_back(static_cast<uint8_t>(group >> 8));
    if (!(last && padding >= 1)) out.push_back(static_cast<uint8_t>(group));
  }
  return out;
}

std::string ManifestSignature::EncodeBase64(const std::vector<uint8_t>& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    size_t left = bytes.size() - i;
    uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
    if (left > 1) group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (left > 2) group |= bytes[i + 2];
    out.push_back(kAlphabet[(group >> 18) & 63]);
    out.push_back(kAlphabet[(group >> 12) & 63]);
    out.push_back(left > 1 ? kAlphabet[(group >> 6) & 63] : '=');
    out.push_back(left > 2 ? kAlphabet[group & 63] : '=');
  }
  return out;
}

bool ManifestSignature::Verify(const UpdateData& manifest, std::string_view publicKeyBase64, std::string& reason) {
  auto key = DecodeBase64(publicKeyBase64);
  if (!key || key->size() != kPublicKeyBytes) {
    reason = "the shipped \"publicKey\" is not a Base64 Ed25519 public key of 32 bytes";
    return false;
  }
  if (!manifest.signature) {
    reason = "the manifest carries no \"signature\"";
    return false;
  }
  auto signature = DecodeBase64(*manifest.signature);
  if (!signature || signature->size() != kSignatureBytes) {
    reason = "the \"signature\" is not a Base64 Ed25519 signature of 64 bytes";
    return false;
  }

  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key->data(), key->size()), EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
    reason = "cannot set up the Ed25519 check";
    return false;
  }
  std::string text = CanonicalText(manifest);
  if (EVP_DigestVerify(ctx.get(), signature->data(), signature->size(),
                       reinterpret_cast<const unsigned char*>(text.data()), text.size()) != 1) {
    reason = "the \"signature\" does not match the manifest";
    return false;
  }
  return true;
}

}  // namespace App
