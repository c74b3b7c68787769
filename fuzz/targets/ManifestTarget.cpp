// Update manifests: read, checked against the key they carry and a fixed one, merged into a
// base list the way the update flow merges, and written back to a text that reads the same.
#include <nlohmann/json.hpp>

#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "shell/app/AutoUpdate.h"
#include "shell/app/ManifestSignature.h"
#include "shell/app/UpdateData.h"

using namespace App;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  UpdateData remote;
  try {
    remote = UpdateData::Parse(Fuzz::Text(data, size), "fuzz.txt");
  } catch (const UpdateDataError&) {
    return 0;
  }
  std::string reason;
  if (remote.publicKey) ManifestSignature::Verify(remote, *remote.publicKey, reason);
  ManifestSignature::Verify(remote, "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=", reason);
  if (remote.signature)
    if (auto bytes = ManifestSignature::DecodeBase64(*remote.signature))
      if (ManifestSignature::EncodeBase64(*bytes) != *remote.signature) std::abort();  // strict: one text per bytes

  UpdateData base;
  base.version = "1.0.0";
  base.list = std::vector<UpdateDataItem>{UpdateDataItem{"base.pack", 10, "1.0.0", std::nullopt}};
  std::vector<UpdateDataItem> merged = *base.list;
  const int32_t current = AutoUpdate::_VerToInt(base.version);
  for (const auto& item : remote.list.value_or(std::vector<UpdateDataItem>{}))
    if (AutoUpdate::_VerToInt(item.ver) > current) merged.push_back(item);
  remote.list = std::move(merged);
  remote.signature.reset();
  if (UpdateData::Parse(remote.ToJson()) != remote) std::abort();
  if (UpdateData::Parse(remote.ToJson(2)) != remote) std::abort();
  return 0;
}
