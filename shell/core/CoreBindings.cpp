#include "shell/core/CoreBindings.h"

#include "engine/script/ClassBuilder.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/core/Loader.h"
#include "shell/core/ScriptAssets.h"

namespace Vestan::Core {

namespace {
using Engine::SceneObject;
using Engine::Texture2D;
using Engine::Transform;
using TextCallback = std::function<void(std::string)>;

}  // namespace

void CoreBindings::Install(Engine::ScriptDomain& domain) {
  Engine::ClassBuilder<Loader> loader(domain, "Vestan.Core.Loader");
  loader.Base<Engine::Behaviour>().Fields();
  Loader::Settings(
      [&loader](const char* name, std::string& setting, const char*) { loader.StaticField(name, &setting); });
  loader.StaticMethod("Init", &Loader::Init)
      .StaticMethod("GetPlatform", &Loader::GetPlatform)
      .StaticMethod("LoadText", &Loader::LoadText)
      .StaticMethod("LoadBinary", &Loader::LoadBinary)
      .StaticMethod("ToPath", &Loader::ToPath)
      .StaticMethod("Free", &Loader::Free)
      .StaticMethod("LoadPrefab", [](const std::string& name) { return ScriptAssets::Give(Loader::LoadPrefab(name)); })
      .StaticMethod("LoadFont", [](const std::string& name, const std::string& extension) {
        return ScriptAssets::Give(Loader::LoadFont(name, extension));
      })
      .StaticMethod("LoadAudio", [](const std::string& name, const std::string& extension) {
        return ScriptAssets::Give(Loader::LoadAudio(name, extension));
      })
      .StaticMethod("LoadMaterial", [](const std::string& name) { return ScriptAssets::Give(Loader::LoadMaterial(name)); })
      .StaticMethod("LoadSpriteAtlas",
                    [](const std::string& name) { return ScriptAssets::Give(Loader::LoadSpriteAtlas(name)); })
      .StaticMethod("LoadTexture2D", [](const std::string& name, const std::string& extension) {
        return ScriptAssets::Give(Loader::LoadTexture2D(name, extension));
      })
      .StaticMethod("LoadTexture2D",
                    [](const std::vector<uint8_t>& bytes) {
                      return ScriptAssets::Give(Loader::LoadTexture2D(bytes), ScriptAssets::HeldBy::Engine);
                    })
      .StaticMethod("LoadGameObject", [](const std::string& name) { return Loader::LoadGameObject(name); })
      .StaticMethod("LoadGameObject",
                    [](const std::string& name, Transform* parent) { return Loader::LoadGameObject(name, parent); })
      .StaticMethod("LoadGameObject",
                    [](const Engine::ObjectTemplate* prefab, const std::string& name, Transform* parent) {
                      return Loader::LoadGameObject(ScriptAssets::Take(prefab), name, parent);
                    })
      .StaticMethod("LoadGameObjectAsync",
                    [](const std::string& name, Transform* parent, std::function<void(SceneObject*)> onLoaded) {
                      Loader::LoadGameObjectAsync(name, parent, std::move(onLoaded));
                    })
      .StaticMethod("LoadSprite", [](const std::string& name, const std::string& extension) {
        return ScriptAssets::Give(Loader::LoadSprite(name, extension));
      })
      .StaticMethod("LoadEmptySprite", [] { return ScriptAssets::Give(Loader::LoadEmptySprite()); })
      .StaticMethod("LoadTexture2DFromWeb",
                    [](const std::string& uri, std::function<void(Texture2D*)> success, TextCallback fail) {
                      Loader::TextureCallback onTexture;
                      if (success)
                        onTexture = [success](std::shared_ptr<Texture2D> texture) {
                          success(ScriptAssets::Give(texture, ScriptAssets::HeldBy::Engine));
                        };
                      Loader::LoadTexture2DFromWeb(uri, std::move(onTexture), std::move(fail));
                    })
      .StaticMethod("LoadFromWeb",
                    [](const std::string& uri, TextCallback success, TextCallback fail) {
                      return Loader::LoadFromWeb(uri, std::move(success), std::move(fail));
                    })
      // The bundle reaches the script through the callback shape of one untyped object.
      .StaticMethod("LoadFromWeb",
                    [](const std::string& uri, const std::string& bundleName,
                       std::function<void(Engine::Object*)> success, TextCallback fail) {
                      Loader::BundleCallback onBundle;
                      if (success) onBundle = [success](Engine::AssetBundle* bundle) { success(bundle); };
                      return Loader::LoadFromWeb(uri, bundleName, std::move(onBundle), std::move(fail));
                    })
      .StaticMethod("LoadVideoURL", &Loader::LoadVideoURL)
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
