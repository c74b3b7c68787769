#include "shell/core/CoreBindings.h"

#include "engine/core/MemoryCharge.h"
#include "engine/platform/ContentFiles.h"
#include "engine/platform/Paths.h"
#include "engine/script/ClassBuilder.h"
#include "engine/script/LuaValue.h"
#include "engine/script/ScriptDomain.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/core/Loader.h"
#include "shell/core/ScriptAssets.h"

namespace Vestan::Core {

namespace {
using Engine::ContentFiles;
using Engine::SceneObject;
using Engine::Texture2D;
using Engine::Transform;
using TextCallback = std::function<void(std::string)>;

// The folders the store reads from, for the rule on script file names.
std::vector<std::filesystem::path> StoreFolders(const AssetBundleLoader& store) {
  return {store.downloadDir, store.dir};
}

// A web-cache address from the script: a web address, or a local one that maps to a cache file
// (a path after its first eight characters) and stays inside the content folders.
std::string WebCacheAddress(const std::string& uri) {
  if (ContentFiles::IsWebAddress(uri)) return uri;
  // The result is dropped; an exception from ToPath ends the call before ReadAddress, whose result
  // is the address the loader receives.
  Loader::ToPath(uri);
  return ContentFiles::ReadAddress(uri);
}

// Sets name = bundle in the script's table for each entry.
void AddBundles(const Engine::LuaValue& table, const AssetBundleLoader::BundleMap& bundles) {
  lua_State* L = table.State();
  // The loop holds the table, a name and a bundle on the stack at once, and Lua's push functions
  // do not make room by themselves.
  if (!lua_checkstack(L, 4)) throw Engine::ScriptError("Lua stack overflow");
  table.Push(L);
  for (const auto& [name, bundle] : bundles) {
    lua_pushlstring(L, name.data(), name.size());
    Engine::BindingRegistry::PushObject(L, bundle.Get());
    // Takes the name and bundle off the stack, leaving the table on top for the next round. The
    // raw form does not run a __newindex metamethod the script may have set.
    lua_rawset(L, -3);  // a none bundle (nil) leaves no entry
  }
  // Removes the table, so the stack is as high as before the call.
  lua_pop(L, 1);
}

}  // namespace

void CoreBindings::Install(Engine::ScriptDomain& domain) {
  // Pictures decoded at the script's request count against its memory cap while they live.
  std::shared_ptr<Engine::MemoryAccount> memory = domain.Budget().Memory();
  Engine::ClassBuilder<Loader> loader(domain, "Vestan.Core.Loader");
  loader.Base<Engine::Behaviour>().Fields();
  Loader::Settings([&loader](const char* name, std::string& setting, const char*) {
    // The cache folder is where LoadFromWeb writes: a folder inside the data folder only.
    if (std::string_view(name) == "WebCache")
      loader.StaticProperty(
          name, [] { return Loader::WebCache; },
          [charge = std::make_shared<Engine::MemoryCharge>()](const std::string& folder) {
            std::string checked = ContentFiles::DataSubfolder(folder);
            charge->Change(charge->Bytes(), checked.size(), "the setting 'WebCache'");
            Loader::WebCache = std::move(checked);
          });
    else
      loader.StaticField(name, &setting);
  });
  loader.StaticMethod("Init", &Loader::Init)
      .StaticMethod("GetPlatform", &Loader::GetPlatform)
      .StaticMethod("LoadText", &Loader::LoadText)
      .StaticMethod("LoadBinary", &Loader::LoadBinary)
      .StaticMethod("ToPath", &Loader::ToPath)
      .StaticMethod("Free", &Loader::Free)
      .StaticMethod("LoadPrefab", &Loader::LoadPrefab)
      .StaticMethod("LoadFont", &Loader::LoadFont)
      .StaticMethod("LoadAudio", &Loader::LoadAudio)
      .StaticMethod("LoadMaterial", &Loader::LoadMaterial)
      .StaticMethod("LoadSpriteAtlas", &Loader::LoadSpriteAtlas)
      .StaticMethod(
          "LoadTexture2D",
          [](const std::string& name, const std::string& extension) { return Loader::LoadTexture2D(name, extension); })
      .StaticMethod("LoadTexture2D",
                    [memory](const std::vector<uint8_t>& bytes) {
                      return ScriptAssets::Made(Loader::LoadTexture2D(bytes, memory));
                    })
      .StaticMethod("LoadGameObject", [](const std::string& name) { return Loader::LoadGameObject(name); })
      .StaticMethod("LoadGameObject",
                    [](const std::string& name, Transform* parent) { return Loader::LoadGameObject(name, parent); })
      .StaticMethod("LoadGameObject", [](const std::shared_ptr<Engine::ObjectTemplate>& prefab, const std::string& name,
                                         Transform* parent) { return Loader::LoadGameObject(prefab, name, parent); })
      .StaticMethod("LoadGameObjectAsync",
                    [](const std::string& name, Transform* parent, std::function<void(SceneObject*)> onLoaded) {
                      Loader::LoadGameObjectAsync(name, parent, std::move(onLoaded));
                    })
      .StaticMethod("LoadSprite", &Loader::LoadSprite)
      .StaticMethod("LoadEmptySprite", &Loader::LoadEmptySprite)
      .StaticMethod(
          "LoadTexture2DFromWeb",
          [memory](const std::string& uri, std::function<void(std::shared_ptr<Texture2D>)> success, TextCallback fail) {
            Loader::TextureCallback onTexture;
            if (success) onTexture = ScriptAssets::TextureHandOff(std::move(success), fail, memory);
            Loader::LoadTexture2DFromWeb(WebCacheAddress(uri), std::move(onTexture), std::move(fail), memory);
          })
      .StaticMethod("LoadFromWeb",
                    [memory](const std::string& uri, TextCallback success, TextCallback fail) {
                      return Loader::LoadFromWeb(WebCacheAddress(uri), std::move(success), std::move(fail), memory);
                    })
      // The bundle reaches the script through the callback shape of one untyped object.
      .StaticMethod("LoadFromWeb",
                    [memory](const std::string& uri, const std::string& bundleName,
                             std::function<void(Engine::Object*)> success, TextCallback fail) {
                      Loader::BundleCallback onBundle;
                      if (success) onBundle = [success](Engine::AssetBundle* bundle) { success(bundle); };
                      return Loader::LoadFromWeb(WebCacheAddress(uri), bundleName, std::move(onBundle), std::move(fail),
                                                 memory);
                    })
      .StaticMethod("LoadVideoURL",
                    [](const std::string& name, const std::string& extension) {
                      // Both folders' candidates are looked at, so both must stay inside.
                      std::string relative = "video/" + name + extension;
                      ContentFiles::ForRead(relative, {Engine::Paths::dataFolder()});
                      ContentFiles::ForRead(relative, {Engine::Paths::shippedFolder()});
                      return Loader::LoadVideoURL(name, extension);
                    })
      .Method("GC", &Loader::GC);

  Engine::ClassBuilder<AssetBundleLoader>(domain, "Vestan.Core.AssetBundleLoader")
      .StaticProperty("Instance", [] { return &AssetBundleLoader::Instance(); })
      .StaticField("IsUsing", &AssetBundleLoader::IsUsing)
      .StaticField("Platform", &AssetBundleLoader::Platform)
      .StaticField("Version", &AssetBundleLoader::Version)
      .StaticProperty("LoadTime", [] { return AssetBundleLoader::LoadTime(); })
      .Method("GetPath", &AssetBundleLoader::GetPath)
      .Method("SearchFile", &AssetBundleLoader::SearchFile)
      .Method("Startup",
              [](AssetBundleLoader& s, const std::vector<std::string>& files, std::function<void()> onLoaded) {
                std::vector<std::string> packs;
                for (const std::string& file : files) packs.push_back(ContentFiles::ForRead(file, StoreFolders(s)));
                s.Startup(packs, onLoaded);
              })
      .Method("Load", [](AssetBundleLoader& s, const std::string& name) { return s.Load(name).Get(); })
      .Method("Load",
              [](AssetBundleLoader& s, const std::string& name, bool force) { return s.Load(name, force).Get(); })
      // loads: a table that gets each bundle this call opened under its name (or nil).
      .Method("Load",
              [](AssetBundleLoader& s, const std::string& name, bool force, const Engine::LuaValue& loads) {
                if (loads && loads.Type() != LUA_TNIL && loads.Type() != LUA_TTABLE)
                  throw Engine::ScriptTypeError("loads must be a table or nil");
                AssetBundleLoader::BundleMap opened;
                bool wanted = loads && loads.Type() == LUA_TTABLE;
                Engine::Ref<Engine::AssetBundle> bundle = s.Load(name, force, wanted ? &opened : nullptr);
                if (wanted) AddBundles(loads, opened);
                return bundle.Get();
              })
      .Method("LoadFromFile",
              [](AssetBundleLoader& s, const std::string& name, const std::string& file) {
                return s.LoadFromFile(name, ContentFiles::ForRead(file, StoreFolders(s))).Get();
              })
      .Method("UnLoad", &AssetBundleLoader::UnLoad)
      .Method("UnLoadAll", &AssetBundleLoader::UnLoadAll);
}

}  // namespace Vestan::Core
