// Zip archives unpacked into a fresh folder: whatever the archive holds, nothing may land
// outside that folder, and a damaged entry is an IOError, never a crash or a leak.
#include <cstdlib>
#include <filesystem>

#include "engine/core/Error.h"
#include "fuzz/FuzzSupport.h"
#include "shell/utils/UnzipEnumerator.h"
#include "shell/utils/ZipUtil.h"

using namespace Vestan;

namespace fs = std::filesystem;

namespace {
// Every entry below root, links included, counted; a link is never followed.
size_t CountEntries(const fs::path& root) {
  size_t count = 0;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) ++count;
  return count;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  const fs::path root = Fuzz::FreshFolder("zip");
  const fs::path archive = root / "in.zip";
  const fs::path output = root / "out";
  Fuzz::WriteFile(archive, {data, size});
  std::vector<std::string> written;
  try {
    // Inputs of even size are opened with a password, so encrypted entries are read too.
    Utils::ZipUtil::UnzipFile(archive.string(), output.string(), size % 2 == 0 ? "fuzz" : "", &written);
  } catch (const Engine::IOError&) {}
  // The root holds only the archive and the output folder.
  for (const auto& entry : fs::directory_iterator(root))
    if (entry.path() != archive && entry.path() != output) std::abort();
  if (fs::is_symlink(output)) std::abort();
  for (const auto& name : written)
    if (!Utils::UnzipEnumerator::StaysInside(name)) std::abort();
  if (fs::exists(output)) CountEntries(output);
  return 0;
}
