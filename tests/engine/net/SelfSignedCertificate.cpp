/*
 * Makes a P-256 key and an X.509 certificate in memory, signs the certificate with that same key,
 * then writes both as PEM files. A checked step that fails throws std::runtime_error, and the
 * unique_ptr owners release the OpenSSL objects and the open files on that path too.
 */
#include "tests/engine/net/SelfSignedCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace Testing {

namespace {
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace

CertificateFiles WriteSelfSignedCertificate(const std::filesystem::path& folder) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
  if (!key || !cert) throw std::runtime_error("cannot make a test certificate");
  // The version field counts from zero, so 2 means X.509 version 3.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  // Offsets are seconds from now: valid since a minute ago, which tolerates small clock
  // differences, and for one more hour.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  // Signing comes last because the signature covers the fields set above.
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) throw std::runtime_error("cannot sign a test certificate");

  CertificateFiles files{folder / "cert.pem", folder / "key.pem"};
  File certOut(std::fopen(files.certificate.c_str(), "wb"));
  File keyOut(std::fopen(files.key.c_str(), "wb"));
  if (!certOut || !keyOut || !PEM_write_X509(certOut.get(), cert.get()) ||
      !PEM_write_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr)) {
    throw std::runtime_error("cannot write a test certificate");
  }
  return files;
}

}  // namespace Testing
