#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "shell/core/DescriptionFileCodec.h"
#include "shell/manifest/UpdateData.h"

namespace Vestan::Pack {

// The release an update build is made against: the remote folder an earlier run wrote (its
// update.txt, packs and description files), and each bundle's digest as that release serves it.
class PreviousRelease {
 public:
  // Throws PackError naming the file that is missing or does not read.
  static PreviousRelease Load(const std::filesystem::path& remoteDir, const Core::DescriptionFileCodec& codec);

  const std::filesystem::path& Dir() const { return dir_; }
  const App::UpdateData& Manifest() const { return manifest_; }
  const std::vector<App::UpdateDataItem>& Entries() const { return *manifest_.list; }
  // The entry of that pack file; none when the release has no such pack.
  const App::UpdateDataItem* Find(const std::string& file) const;
  // SHA-256 of a bundle's bytes in the pack that serves it (the last that lists it); empty when
  // the release has no such bundle.
  std::string BundleDigest(const std::string& bundle) const;

 private:
  std::filesystem::path dir_;
  App::UpdateData manifest_;
  std::map<std::string, std::string> bundleDigests_;
};

}  // namespace Vestan::Pack
