#include "shell/core/CoreBindings.h"

#include "engine/script/ClassBuilder.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/core/Loader.h"

namespace Vestan::Core {

void CoreBindings::Install(Engine::ScriptDomain& domain) {
  Engine::ClassBuilder<Loader>(domain, "Vestan.Core.Loader")
      .Base<Engine::Behaviour>()
      .Fields()
      .StaticField("AssetBundlePrefix", &Loader::AssetBundlePrefix)
      .StaticField("AssetRoot", &Loader::AssetRoot)
      .StaticField("PathOfPrefab", &Loader::PathOfPrefab)
      .StaticField("PathOfText", &Loader::PathOfText)
      .StaticField("PathOfBinary", &Loader::PathOfBinary)
      .StaticField("PathOfFont", &Loader::PathOfFont)
      .StaticField("PathOfAudio", &Loader::PathOfAudio)
      .StaticField("PathOfMaterial", &Loader::PathOfMaterial)
      .StaticField("PathOfSpriteAtlas", &Loader::PathOfSpriteAtlas)
      .StaticField("PathOfSprite", &Loader::PathOfSprite)
      .StaticField("PathOfTexture2D", &Loader::PathOfTexture2D)
      .StaticField("WebCache", &Loader::WebCache)
      .StaticMethod("Init", &Loader::Init)
      .StaticMethod("GetPlatform", &Loader::GetPlatform)
      .StaticMethod("LoadText", &Loader::LoadText)
      .StaticMethod("LoadBinary", &Loader::LoadBinary)
      .StaticMethod("ToPath", &Loader::ToPath)
      .StaticMethod("Free", &Loader::Free)
      .Method("GC", &Loader::GC);

  Engine::ClassBuilder<AssetBundleLoader>(domain, "Vestan.Core.AssetBundleLoader")
      .StaticProperty("Instance", [] { return &AssetBundleLoader::Instance(); })
      .StaticField("IsUsing", &AssetBundleLoader::IsUsing)
      .StaticField("Platform", &AssetBundleLoader::Platform)
      .StaticField("Version", &AssetBundleLoader::Version)
      .StaticProperty("LoadTime", [] { return AssetBundleLoader::LoadTime(); })
      .Method("GetPath", &AssetBundleLoader::GetPath)
      .Method("SearchFile", &AssetBundleLoader::SearchFile)
      .Method("Startup", [](AssetBundleLoader& s, const std::vector<std::string>& files, std::function<void()> onLoaded) {
        s.Startup(files, onLoaded);
      })
      .Method("Load", [](AssetBundleLoader& s, const std::string& name) { return s.Load(name).Get(); })
      .Method("Load", [](AssetBundleLoader& s, const std::string& name, bool force) { return s.Load(name, force).Get(); })
      .Method("LoadFromFile", [](AssetBundleLoader& s, const std::string& name, const std::string& file) {
        return s.LoadFromFile(name, file).Get();
      })
      .Method("UnLoad", &AssetBundleLoader::UnLoad)
      .Method("UnLoadAll", &AssetBundleLoader::UnLoadAll);
}

}  // namespace Vestan::Core
