#pragma once

#include <filesystem>

namespace Testing {

struct CertificateFiles {
  std::filesystem::path certificate;
  std::filesystem::path key;
};

// Writes a fresh self-signed certificate for 127.0.0.1 and its key as PEM files into the folder.
CertificateFiles WriteSelfSignedCertificate(const std::filesystem::path& folder);

}  // namespace Testing
