#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "shell/manifest/ManifestSignature.h"
#include "shell/manifest/UpdateData.h"
#include "tests/tools/pack/ContentFixture.h"
#include "tools/pack/ManifestSigner.h"
#include "tools/pack/PackError.h"
#include "tools/pack/Packer.h"

namespace fs = std::filesystem;
using App::ManifestSignature;
using App::UpdateData;
using Vestan::Pack::ManifestSigner;
using Vestan::Pack::PackError;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ManifestSigner, KeyGenMakesAnOwnerOnlyPrivateKeyAndNeverReplacesOne) {
  Testing::TempDir dir;
  fs::path key = dir / "signing.pem";
  std::string publicKey = ManifestSigner::MakeKeyPair(key);
  EXPECT_EQ(ReadAll(key.string() + ".pub"), publicKey + "\n");
  EXPECT_TRUE(ReadAll(key).starts_with("-----BEGIN PRIVATE KEY-----"));
  struct stat info {};
  ASSERT_EQ(::stat(key.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(ManifestSigner::FromKeyFile(key).PublicKeyBase64(), publicKey);
  EXPECT_EQ(ManifestSignature::DecodeBase64(publicKey)->size(), 32u);

  std::string before = ReadAll(key);
  EXPECT_THROW(ManifestSigner::MakeKeyPair(key), PackError);
  EXPECT_EQ(ReadAll(key), before);
}

TEST(ManifestSigner, RefusesFilesThatHoldNoEd25519PrivateKey) {
  Testing::TempDir dir;
  auto text = dir.Write("not-a-key.pem", "hello");
  EXPECT_THROW(ManifestSigner::FromKeyFile(text), PackError);
  EXPECT_THROW(ManifestSigner::FromKeyFile(dir / "missing.pem"), PackError);
  // A PEM key of another kind.
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr),
                                                                  EVP_PKEY_CTX_free);
  EVP_PKEY* other = nullptr;
  ASSERT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
  ASSERT_EQ(EVP_PKEY_keygen(ctx.get(), &other), 1);
  {
    std::unique_ptr<FILE, decltype(&fclose)> out(fopen((dir / "x25519.pem").c_str(), "w"), fclose);
    PEM_write_PrivateKey(out.get(), other, nullptr, nullptr, 0, nullptr, nullptr);
  }
  EVP_PKEY_free(other);
  try {
    ManifestSigner::FromKeyFile(dir / "x25519.pem");
    FAIL() << "an X25519 key signed";
  } catch (const PackError& e) {
    EXPECT_NE(std::string(e.what()).find("must be an Ed25519 key"), std::string::npos) << e.what();
  }
}

TEST(ManifestSigner, APackRunWithAKeySignsTheRemoteManifestForTheShippedKey) {
  Testing::ContentFixture content;
  fs::path key = content.dir() / "signing.pem";
  std::string publicKey = ManifestSigner::MakeKeyPair(key);
  content.WriteConfig();
  auto options = content.Options();
  options.signKeyFile = key;
  Vestan::Pack::Packer(options).Run();

  UpdateData shipped = UpdateData::Parse(ReadAll(content.output() / "shipped" / "update.txt"));
  UpdateData remote = UpdateData::Parse(ReadAll(content.output() / "remote" / "update.txt"));
  EXPECT_EQ(shipped.publicKey, publicKey);
  EXPECT_FALSE(shipped.signature);
  ASSERT_TRUE(remote.signature);
  EXPECT_FALSE(remote.publicKey);
  std::string reason;
  EXPECT_TRUE(ManifestSignature::Verify(remote, *shipped.publicKey, reason)) << reason;
  for (const auto& item : *remote.list) EXPECT_TRUE(item.sha256 && item.desSha256 && item.desSize > 0) << *item.file;

  // Any change to what the app reads breaks the signature.
  UpdateData changed = remote;
  (*changed.list)[0].sha256 = std::string(64, '0');
  EXPECT_FALSE(ManifestSignature::Verify(changed, *shipped.publicKey, reason));
  EXPECT_EQ(reason, "the \"signature\" does not match the manifest");
  changed = remote;
  (*changed.list)[0].desSha256 = std::string(64, '0');
  EXPECT_FALSE(ManifestSignature::Verify(changed, *shipped.publicKey, reason));

  // Without a key nothing is signed.
  Vestan::Pack::Packer(content.Options()).Run();
  EXPECT_FALSE(UpdateData::Parse(ReadAll(content.output() / "shipped" / "update.txt")).publicKey);
  EXPECT_FALSE(UpdateData::Parse(ReadAll(content.output() / "remote" / "update.txt")).signature);
}

TEST(ManifestSigner, ABadKeyStopsThePackRunBeforeTheOutputIsTouched) {
  Testing::ContentFixture content;
  content.WriteConfig();
  auto options = content.Options();
  options.signKeyFile =
      content.dir().Write("bad.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
  EXPECT_THROW(Vestan::Pack::Packer(options).Run(), PackError);
  EXPECT_FALSE(fs::exists(content.output()));
}

TEST(ManifestSignature, Base64IsStrict) {
  const std::vector<std::pair<std::string, std::optional<std::vector<uint8_t>>>> cases = {
      {"", std::vector<uint8_t>{}},
      {"TQ==", std::vector<uint8_t>{'M'}},
      {"TWE=", std::vector<uint8_t>{'M', 'a'}},
      {"TWFu", std::vector<uint8_t>{'M', 'a', 'n'}},
      {"TWF", std::nullopt},
      {"TW=u", std::nullopt},
      {"T===", std::nullopt},
      {"TW E", std::nullopt},
      {"TWFu\n", std::nullopt},
      // Non-zero bits under the padding: another spelling of "AA==" / "TWE=".
      {"AB==", std::nullopt},
      {"TWF=", std::nullopt},
      {"AA==", std::vector<uint8_t>{0}},
  };
  for (const auto& [text, bytes] : cases) {
    EXPECT_EQ(ManifestSignature::DecodeBase64(text), bytes) << text;
    if (bytes) {
      EXPECT_EQ(ManifestSignature::EncodeBase64(*bytes), text);
    }
  }
}

}  // namespace
