/*
 * Drives the render types from a Lua script and checks the pixels it reads back. The script
 * renders a camera into a texture, copies the result into a picture, then draws over the same
 * target with a material and reads again. Results are left in Lua globals, which later probe
 * chunks return to C++.
 */
#include <gtest/gtest.h>

#include "engine/render/RenderTypes.h"
#include "engine/scene/SceneObject.h"
#include "engine/script/LuaValue.h"
#include "engine/script/ScriptDomain.h"
#include "shell/app/RenderBindings.h"

namespace {

TEST(RenderBindings, TheScriptDrawsACameraIntoATargetAndReadsItBack) {
  // Comes before the script runs, because the script adds the Camera component by its type name.
  Engine::RegisterRenderTypes();
  Engine::ScriptDomain domain;
  App::RenderBindings::Install(domain);
  Engine::SceneObject::Create("Eye");
  domain.Run(
      "local target = Engine.RenderTexture(4, 4, 24)\n"
      "local camera = Engine.SceneObject.Find('Eye'):AddComponent('Camera')\n"
      "camera.backgroundColor = Engine.Color(0, 1, 0, 1)\n"
      "camera.targetTexture = target\n"
      "camera:Render()\n"
      "Engine.RenderTexture.active = target\n"
      "local picture = Engine.Texture2D(4, 4)\n"
      "picture:ReadPixels(Engine.Rect(0, 0, 4, 4), 0, 0)\n"
      "picture:Apply()\n"
      "green = picture:GetPixel(1, 1).g\n"
      "png = #picture:EncodeToPNG()\n"
      "local tint = Engine.Material('Unlit/Color')\n"
      "tint.color = Engine.Color(1, 0, 0, 1)\n"
      "Engine.Graphics.Blit(picture, target, tint)\n"
      "picture:ReadPixels(Engine.Rect(0, 0, 4, 4), 0, 0)\n"
      "red = picture:GetPixel(2, 2).r\n"
      "sameTarget = camera.targetTexture == target\n",
      "test");
  EXPECT_FLOAT_EQ(domain.Run("return green", "probe").As<float>(), 1);
  // A PNG file opens with an 8-byte signature, so more than 8 bytes means that something follows
  // it.
  EXPECT_GT(domain.Run("return png", "probe").As<int>(), 8);
  // The target and the picture were both green, with red at 0, so a red of 1 can only come from
  // the draw with the red material. The target is still the active texture, which is why the
  // second ReadPixels sees that draw.
  EXPECT_FLOAT_EQ(domain.Run("return red", "probe").As<float>(), 1);
  EXPECT_TRUE(domain.Run("return sameTarget", "probe").As<bool>());
}

TEST(RenderBindings, ARenderTextureOfNoSizeIsAScriptError) {
  Engine::ScriptDomain domain;
  App::RenderBindings::Install(domain);
  EXPECT_THROW(domain.Run("Engine.RenderTexture(0, 4, 0)", "test"), std::exception);
}

}  // namespace
