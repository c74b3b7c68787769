// The preference file as a new run finds it: read on first use, entries read by every type,
// then a change written back, which must read again.
#include <cstdlib>

#include "engine/core/ResetRegistry.h"
#include "engine/platform/Paths.h"
#include "engine/platform/PreferenceStore.h"
#include "fuzz/FuzzSupport.h"

using namespace Engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  const auto home = Fuzz::FreshFolder("home");
  Fuzz::WriteFile(home / PreferenceStore::kFileName, {data, size});
  ResetRegistry::ResetAll();
  Fuzz::Quiet();
  Paths::SetHome(home);
  for (const char* key : {"a", "volume", "name", ""}) {
    PreferenceStore::GetString(key);
    PreferenceStore::GetInt(key);
    PreferenceStore::GetFloat(key);
    PreferenceStore::HasKey(key);
  }
  PreferenceStore::SetInt("fuzz", 7);
  if (!PreferenceStore::Save()) std::abort();
  ResetRegistry::ResetAll();
  Fuzz::Quiet();
  Paths::SetHome(home);
  if (PreferenceStore::GetInt("fuzz") != 7) std::abort();
  ResetRegistry::ResetAll();
  return 0;
}
