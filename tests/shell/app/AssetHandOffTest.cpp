/*
 * Checks that an asset returned to Lua lives as long as the script holds it, even when nothing in
 * C++ refers to it. The fixture builds a window, a screenshot component and a cached picture as
 * sources of assets, then loads Lua helpers that make an asset, use it and keep it for the next
 * frame. Between frames the test steps the world and sweeps unused assets, so each kept asset has
 * survived a sweep before it is used again.
 */
#include <gtest/gtest.h>

#include <lua.hpp>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/assets/Texture2D.h"
#include "engine/platform/Screen.h"
#include "engine/scene/World.h"
#include "engine/script/LuaValue.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptValue.h"
#include "shell/app/Register.h"
#include "shell/app/ShellBindings.h"
#include "shell/app/ShellTypes.h"
#include "shell/core/Loader.h"
#include "shell/support/Screenshot.h"
#include "shell/support/Window.h"
#include "tests/shell/support/SceneDrawing.h"
#include "tests/support/LuaQuoted.h"
#include "tests/support/store/StoreFixture.h"

namespace {

using Engine::Color;
using Engine::SceneObject;
using Engine::World;

// SetUp writes a picture to the path the loader derives from this address, so the load is met from
// that file and no server has to listen here.
constexpr const char* kWebPicture = "http://127.0.0.1:9/pictures/face.png";

// What the script does with each asset it is handed: reads it and passes it on to other
// bindings, so a handle whose asset is gone fails or is reported by the sanitizers.
constexpr const char* kUses = R"(
target = Engine.RenderTexture(4, 4, 0)
source = Engine.Texture2D(2, 2)
function UseTexture(t)
  t:GetPixel(0, 0)
  local tint = Engine.Material('Unlit/Texture')
  tint:SetTexture('_MainTex', t)
  Engine.Graphics.Blit(t, target, tint)
  return t.width .. 'x' .. t.height .. '>' .. Vestan.Utils.TextureUtil.ScaleTexture(t, 2, 1).width
end
function UseRenderTexture(r)
  Engine.Graphics.Blit(source, r)
  return r.width .. 'x' .. r.height
end
function UseMaterial(m)
  m:SetFloat('_Used', 1)
  Engine.Graphics.Blit(source, target, m)
  return m.shader
end
function UseSprite(s) return 'sprite ' .. s.name end
function WebPicture(uri)
  local got
  Vestan.Core.Loader.LoadTexture2DFromWeb(uri, function(t) got = t end, nil)
  return got
end
-- Each frame: a new asset, the script's garbage collected, then the new one and the one kept
-- from the frame before (a sweep ran in between) are used.
function Frame(make, use)
  local made = make()
  collectgarbage()
  local now = use(made)
  local before = kept and use(kept) or now
  kept = made
  return now .. ' | ' .. before
end
)";

// Every binding that hands the script an asset, called once a frame from the script: the
// script's handle alone must keep the asset, across its garbage collection and the engine's
// sweep of unused assets.
class AssetHandOffTest : public Testing::StoreTest {
 protected:
  // The scene comes before the bindings, and the helper script comes last: its first lines already
  // create a render texture and a texture through those bindings, so running it earlier would
  // fail.
  void SetUp() override {
    StoreTest::SetUp();
    App::ShellTypes::RegisterAll();
    Engine::Screen::SetSize(16, 8);
    MakeWindow();
    MakeScreenshot();
    App::Register::Base(domain);
    App::ShellBindings::Install(domain);
    // One 3x2 picture serves two cases: as the global "png" for the decoder and as the cached file
    // for the web load. That is why both expect "3x2>2".
    std::vector<uint8_t> png = Engine::Texture2D(3, 2).EncodeToPNG();
    WriteRaw(Vestan::Core::Loader::ToPath(kWebPicture), std::string(png.begin(), png.end()));
    lua_State* L = domain.State();
    Engine::ScriptValue<std::vector<uint8_t>>::Push(L, png);
    lua_setglobal(L, "png");
    domain.Run(kUses, "uses");
  }
  // The screen size is static and would otherwise carry over into later tests.
  void TearDown() override { Engine::Screen::SetSize(Engine::Screen::kDefaultWidth, Engine::Screen::kDefaultHeight); }

  // A window on a quad showing a red square, drawn once so that it has its own texture.
  void MakeWindow() {
    SceneObject* global = SceneObject::Create("Global");
    Testing::MakeOrthoCamera("RenderCamera", {0, 0, -10}, 1 << 13, nullptr, global->GetTransform())->SetEnabled(false);
    auto screen = SceneObject::CreateDetached("Screen");
    screen->AddComponent<Engine::MeshFilter>()->SetBuiltInMesh("Quad");
    screen->AddComponent<Engine::MeshRenderer>();
    auto* window = screen->AddComponent<Vestan::Support::Window>();
    window->renderTexture = std::make_shared<Engine::RenderTexture>(8, 8, 24);
    window->material = Testing::Flat(Color(1, 1, 1, 1), "Unlit/Texture");
    // The object is built detached so that its render texture and material are set before it
    // enters the world. Moving the owning pointer leaves the object where it is, so "window" stays
    // usable afterwards.
    World::Current().Adopt(std::move(screen));
    window->Monitoring(Testing::MakeShape("Red", {0, 0, 0}, 1, Testing::Flat(Color(1, 0, 0, 1)), 11)->GetSceneObject(),
                       false);
    World::Current().Step();
    // A fatal assertion leaves only this helper. SetUp carries on, and GoogleTest then skips the
    // test body.
    ASSERT_NE(window->GetTextureCopy(), nullptr);
  }
  void MakeScreenshot() {
    Engine::Camera* eye = Testing::MakeOrthoCamera("Eye", {0, 0, -10}, 1, nullptr);
    SceneObject::Create("Shot")->AddComponent<Vestan::Support::Screenshot>()->cameras = {eye};
  }

  Engine::ScriptDomain domain;
};

TEST_F(AssetHandOffTest, EveryAssetABindingHandsOverStaysWithTheScriptAcrossFramesAndSweeps) {
  domain.Run(
      "screen = Engine.SceneObject.Find('Screen'):GetComponent('Window')\n"
      "shot = Engine.SceneObject.Find('Shot'):GetComponent('Screenshot')\n",
      "scene");
  // For a texture the expected text is its size and then the width of a copy scaled to 2x1: a 4x4
  // snapshot gives "4x4>2". The screenshot gives "16x8>2" because SetUp made the screen 16 by 8.
  struct Case {
    const char* name;
    std::string make;  // a Lua expression giving the asset
    const char* use;   // the function that uses it
    const char* used;  // what the use gives
  } cases[] = {
      {"a window's snapshot", "screen:GenerateSnapshot(Engine.Rect(2, 2, 4, 4))", "UseTexture", "4x4>2"},
      {"a window's own material", "screen:GetMaterial()", "UseMaterial", "Unlit/Texture"},
      {"a screenshot", "shot:GetTexture()", "UseTexture", "16x8>2"},
      {"a screenshot as a sprite", "shot:GetSprite()", "UseSprite", "sprite "},
      {"a scaled copy", "Vestan.Utils.TextureUtil.ScaleTexture(source, 6, 3)", "UseTexture", "6x3>2"},
      {"the stamp", "Vestan.Core.Stamp.Load()", "UseTexture", "128x128>2"},
      {"a new texture", "Engine.Texture2D(5, 7)", "UseTexture", "5x7>2"},
      {"a decoded picture", "Vestan.Core.Loader.LoadTexture2D(png)", "UseTexture", "3x2>2"},
      {"a web picture from the cache", "WebPicture(" + Testing::LuaQuoted(kWebPicture) + ")", "UseTexture", "3x2>2"},
      {"a new render texture", "Engine.RenderTexture(4, 2, 0)", "UseRenderTexture", "4x2"},
      {"a new material", "Engine.Material('Unlit/Color')", "UseMaterial", "Unlit/Color"},
      {"the placeholder sprite", "Vestan.Core.Loader.LoadEmptySprite()", "UseSprite", "sprite empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing "kept" stops an asset of the previous case from being used with this case's
    // function. In frame 0 there is then no older asset, and Frame repeats the new result, so the
    // text has the same two halves in every frame.
    domain.Run("kept = nil\nmake = function() return " + c.make + " end\nuse = " + c.use, "case");
    const std::string used = std::string(c.used) + " | " + c.used;
    for (int frame = 0; frame < 3; ++frame) {
      // A script error arrives as an exception. Catching it here records the frame and lets the
      // remaining frames and cases run.
      try {
        EXPECT_EQ(domain.Run("return Frame(make, use)", "frame").As<std::string>(), used) << "frame " << frame;
      } catch (const std::exception& e) {
        ADD_FAILURE() << "frame " << frame << ": " << e.what();
      }
      // The sweep follows the script's frame, when "kept" is what still holds the new asset in
      // Lua. Frames 1 and 2 then use an asset that has been through it.
      World::Current().Step();
      Engine::Resources::UnloadUnusedAssets();
    }
  }
}

}  // namespace
