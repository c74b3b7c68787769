#include "shell/core/ShellRegistration.h"

#include "engine/scene/ComponentRegistry.h"
#include "shell/core/AssetDescribeList.h"
#include "shell/core/Autoloader.h"
#include "shell/core/Loader.h"
#include "shell/utils/JsonMapper.h"

namespace Vestan {

void RegisterComponentTypes() {
  Engine::ComponentRegistry::Register<Core::Loader>();
  Engine::ComponentRegistry::Register<Core::Autoloader>();
}

void RegisterJsonTypes() {
  Utils::JsonMapper::Register<Core::AssetDescribeList>(
      &Core::AssetDescribeList::FromJson, [](const Core::AssetDescribeList& list) { return list.ToJson(); });
}

}  // namespace Vestan
