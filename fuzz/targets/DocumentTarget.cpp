// Scene and template documents: read with every engine component type, placed into a world
// and run for a few frames, then torn down.
#include <nlohmann/json.hpp>

#include "engine/core/ResetRegistry.h"
#include "engine/document/Document.h"
#include "engine/scene/World.h"
#include "engine/types/EngineTypes.h"
#include "fuzz/FuzzSupport.h"

using namespace Engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  RegisterEngineTypes();
  try {
    auto roots = Document::ParseObjects(Fuzz::Text(data, size), "fuzz.json");
    for (auto& root : roots) World::Current().Adopt(std::move(root));
    World::Current().Run(3);
  } catch (const DocumentError&) {}
  ResetRegistry::ResetAll();
  return 0;
}
