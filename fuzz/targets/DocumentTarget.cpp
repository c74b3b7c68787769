// Scene and template documents: checked as the packer checks them, then read with every engine
// component type, placed into a world and run for a few frames, then torn down. The check and
// the read must stop at the same fault with the same message.
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/ResetRegistry.h"
#include "engine/document/Document.h"
#include "engine/scene/World.h"
#include "engine/types/EngineTypes.h"
#include "fuzz/FuzzSupport.h"

using namespace Engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  RegisterEngineTypes();
  const std::string_view text = Fuzz::Text(data, size);
  std::optional<std::string> checked;
  try {
    Document::Check(text, "fuzz.json", false);
  } catch (const DocumentError& e) {
    checked = e.what();
  }
  std::optional<std::string> read;
  try {
    auto roots = Document::ParseObjects(text, "fuzz.json");
    for (auto& root : roots) World::Current().Adopt(std::move(root));
    World::Current().Run(3);
  } catch (const DocumentError& e) {
    read = e.what();
  }
  if (checked != read) std::abort();
  ResetRegistry::ResetAll();
  return 0;
}
