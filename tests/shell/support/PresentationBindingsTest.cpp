/*
 * Runs Lua scripts against the presentation components and checks that calls and fields reach the
 * C++ objects and that results come back. Each test builds objects in C++, lets Run execute a
 * script that finds them by name, and compares both sides, after some frames where tweens are
 * involved: Global evaluates a Lua expression, while kept pointers read the components directly.
 * Scripts leave in globals whatever a later Run or Global needs, as locals end with their chunk.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/script/LuaValue.h"
#include "engine/script/ScriptDomain.h"
#include "engine/types/EngineTypes.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRect.h"
#include "shell/core/CoreBindings.h"
#include "shell/script/ScriptBindings.h"
#include "shell/support/CameraBlur.h"
#include "shell/support/MaterialSetter.h"
#include "shell/support/MobileLowEnd.h"
#include "shell/support/Moving3D.h"
#include "shell/support/MovingLayer.h"
#include "shell/support/Point2D.h"
#include "shell/support/SupportBindings.h"
#include "shell/support/SupportTypes.h"
#include "shell/support/Window.h"

namespace {

using Engine::World;
using namespace Vestan::Support;

// The script drives the presentation helpers through their bindings.
class PresentationBindingsTest : public testing::Test {
 protected:
  // Runs again for each test with a fresh domain, while the types may already be registered by an
  // earlier test in the same process, so registering has to bear repetition.
  void SetUp() override {
    Engine::RegisterEngineTypes();
    RegisterSupportTypes();
    Vestan::Core::CoreBindings::Install(domain);
    Vestan::ScriptBindings::Install(domain);  // the tween handles
    SupportBindings::Install(domain);
  }
  void Run(const std::string& code) { domain.Run(code, "test"); }
  // Takes any Lua expression, not just a name: "jumpTween == nil" is put after a return and read
  // as a bool.
  template <class T>
  T Global(const std::string& name) {
    return domain.Run("return " + name, "probe").As<T>();
  }

  Engine::ScriptDomain domain;
};

TEST_F(PresentationBindingsTest, TheScriptSetsAndAnimatesAMaterialValue) {
  auto object = Engine::UIRect::CreateDetachedObject("Fx");
  object->AddComponent<Engine::Image>();
  auto* setter = object->AddComponent<MaterialSetter>();
  setter->material = std::make_shared<Engine::Material>("Dissolve", "UI/Dissolve");
  World::Current().Adopt(std::move(object));

  // Both tweens run on the same setter together; starting the short one does not cancel the long
  // one, whose callback must still fire.
  Run("setter = Engine.SceneObject.Find('Fx'):GetComponent('MaterialSetter')\n"
      "setter.ratio = 0.5\n"
      "setter:SetValue(4)\n"
      "value = setter:GetValue()\n"
      "key = setter.key\n"
      "hasCopy = setter:GetCopyMaterial() ~= nil\n"
      "done = false\n"
      "setter:TweenValue(0, 1, 0.5, function() done = true end)\n"
      "setter:TweenValue(0, 2, 0.1)\n");
  EXPECT_EQ(Global<double>("value"), 4);
  EXPECT_EQ(Global<std::string>("key"), "_Value");
  EXPECT_TRUE(Global<bool>("hasCopy"));
  // Each tween writes its start value as it begins, so 0 has replaced what SetValue left, 4 x 0.5
  // = 2, before a frame has run.
  EXPECT_EQ(setter->GetCopyMaterial()->GetFloat("_Value"), 0);
  World::Current().Run(40);
  EXPECT_TRUE(Global<bool>("done"));
  EXPECT_EQ(setter->GetCopyMaterial()->GetFloat("_Value"), 0.5f);  // the longer tween ends last: 1 x 0.5
}

TEST_F(PresentationBindingsTest, TheScriptTurnsTheCameraAndReadsTheLayers) {
  Engine::SceneObject::Create("Main Camera")->AddComponent<Engine::Camera>();
  auto* main = Engine::SceneObject::Create("Main");
  // Placed under "Main" so that its path is Main/Focus, which the script finds it by and which is
  // also the layer's default name.
  auto* moving = Engine::SceneObject::Create("Focus", main->GetTransform())->AddComponent<Moving3D>();
  auto* tree = Engine::SceneObject::Create("Tree");
  // Nothing moves the camera from the origin, so the 12 along z is the distance the script must
  // read.
  tree->GetTransform()->SetPosition({0, 0, 12});
  tree->AddComponent<Point2D>()->target = Engine::SceneObject::Create("Marker")->GetTransform();
  World::Current().Step();
  // Order matters here: the angle limit precedes the jump it clamps, and defaultObjectName is read
  // before it is overwritten. "high" starts as child 0 but is put at y -5, below "low" at 0, so
  // sorting has to swap the two.
  Run("local m = Engine.SceneObject.Find('Main/Focus'):GetComponent('Moving3D')\n"
      "m.maxAngles = Engine.Vector2(0, 30)\n"
      "jumpTween = m:DOMoveY(90, 0)\n"
      "jumped = m:GetY()\n"
      "m:DOMoveY(-10, 0.5)\n"
      "m.gyros = false\n"
      "layerPath = Vestan.Support.MovingLayer.defaultObjectName\n"
      "Vestan.Support.MovingLayer.defaultObjectName = 'Elsewhere'\n"
      "local map = Engine.SceneObject('Map')\n"
      "Engine.SceneObject('high').transform:SetParent(map.transform)\n"
      "local low = Engine.SceneObject('low')\n"
      "low.transform:SetParent(map.transform)\n"
      "map.transform:GetChild(0).localPosition = Engine.Vector3(0, -5, 0)\n"
      "local sibling = map:AddComponent('SiblingLayer')\n"
      "sibling:GenerateNodes()\n"
      "sibling:SortNodes()\n"
      "first = map.transform:GetChild(0).gameObject.name\n"
      "local point = Engine.SceneObject.Find('Tree'):GetComponent('Point2D')\n"
      "distance = point.DistanceToScreen\n"
      "hasCamera = point.targetCamera ~= nil and point.target ~= nil\n");
  // The jump to 90 stops at the limit of 30 and can be read at once, as its duration is 0.
  EXPECT_EQ(Global<double>("jumped"), 30);
  EXPECT_TRUE(Global<bool>("jumpTween == nil"));  // a jump is no tween
  World::Current().Run(40);
  EXPECT_EQ(moving->GetY(), -10);
  EXPECT_FALSE(moving->gyros);
  EXPECT_EQ(Global<std::string>("layerPath"), "Main/Focus");
  EXPECT_EQ(MovingLayer::defaultObjectName, "Elsewhere");
  EXPECT_EQ(Global<std::string>("first"), "low");
  EXPECT_EQ(Global<double>("distance"), 12);
  EXPECT_TRUE(Global<bool>("hasCamera"));
}

TEST_F(PresentationBindingsTest, TheScriptHoldsTheTweensOfAMotionAndABlur) {
  Engine::SceneObject::Create("Main Camera")->AddComponent<Engine::Camera>();
  auto* moving = Engine::SceneObject::Create("Focus")->AddComponent<Moving3D>();
  Engine::SceneObject::Create("Blurred")->AddComponent<CameraBlur>();
  World::Current().Step();
  // The limits are widened first so that 20, 30 and 40 are all within reach. X and Y have separate
  // tweens: pausing the one on Y leaves the one on X running. The handles used again after frames
  // have passed are kept in globals.
  Run("m = Engine.SceneObject.Find('Focus'):GetComponent('Moving3D')\n"
      "m.minAngles = Engine.Vector2(-90, -45)\n"
      "m.maxAngles = Engine.Vector2(90, 45)\n"
      "killed = m:DOMoveX(20, 0.5)\n"
      "killed:OnComplete(function() killedDone = true end)\n"
      "playing = killed:IsPlaying()\n"
      "killed:Kill()\n"
      "afterKill = killed:IsActive()\n"
      // Chained: the setter gives the same tween back.
      "moved = m:DOMoveX(30, 0.5):OnComplete(function() movedAt = m:GetX() end)\n"
      "paused = m:DOMoveY(40, 0.5)\n"
      "paused:Pause()\n"
      "pausedPlaying = paused:IsPlaying()\n"
      "pausedActive = paused:IsActive()\n"
      "local b = Engine.SceneObject.Find('Blurred'):GetComponent('CameraBlur')\n"
      "b:SetBlur(64)\n"
      "local fade = b:DOBlur(0, 5):OnComplete(function() blurDone = b:GetBlur() end)\n"
      "fade:Kill(true)\n"
      "b:SetBlur(64)\n"
      "orphan = b:DOBlur(0, 5):OnComplete(function() orphanDone = true end)\n"
      "Engine.World.Destroy(b.gameObject)\n");
  EXPECT_TRUE(Global<bool>("playing"));
  // Kill without an argument ends the tween without calling back, which killedDone confirms below;
  // Kill(true) completes it first.
  EXPECT_FALSE(Global<bool>("afterKill"));
  EXPECT_EQ(Global<double>("blurDone"), 0);  // completing jumps to the end before the callback
  EXPECT_FALSE(Global<bool>("pausedPlaying"));
  EXPECT_TRUE(Global<bool>("pausedActive"));
  World::Current().Run(60);
  EXPECT_FALSE(Global<bool>("killedDone ~= nil"));
  // Read inside the callback, so the end value has to be written before the callback is called.
  EXPECT_EQ(Global<double>("movedAt"), 30);
  EXPECT_EQ(moving->GetX(), 30);
  EXPECT_FALSE(Global<bool>("moved:IsActive()"));
  EXPECT_EQ(moving->GetY(), 0);  // still paused
  Run("paused:Play()");
  // The pause held the tween at its start, so its whole 0.5 s, about 30 frames, is still to run.
  World::Current().Run(60);
  EXPECT_EQ(moving->GetY(), 40);
  // The blur's tween ended with it: completing it now writes to nothing and calls nothing.
  EXPECT_FALSE(Global<bool>("orphan:IsActive()"));
  Run("orphan:Kill(true)");
  EXPECT_FALSE(Global<bool>("orphanDone ~= nil"));
}

TEST_F(PresentationBindingsTest, TheScriptComputesTheInsetAndSetsLowEndMode) {
  Engine::Screen::SetSize(1080, 2160);
  auto* panel = Engine::SceneObject::Create("Panel");
  // Serves here only as a behaviour to switch off, so it gets no material.
  auto* effect = panel->AddComponent<MaterialSetter>();
  // Added to a live object, MobileLowEnd has no fits yet. The script disables it, fills the list
  // and enables it again, so that enabling applies the fit.
  Run("inset = Vestan.Support.MobileAdaptation.Compute(1.75)\n"
      "enabled = Vestan.Support.MobileAdaptation.enable\n"
      "top = Vestan.Support.MobileAdaptation.offsetMax.y\n"
      "Vestan.Support.MobileLowEnd.enable = true\n"
      "local fit = Vestan.Support.MobileLowFit()\n"
      "fit.type = Vestan.Support.MobileLowFitType.disableBehaviour\n"
      "fit.target = Engine.SceneObject.Find('Panel'):GetComponent('MaterialSetter')\n"
      "local low = Engine.SceneObject.Find('Panel'):AddComponent('MobileLowEnd')\n"
      "low.enabled = false\n"
      "low.fits = {fit}\n"
      "low.enabled = true\n"
      "count = #low.fits\n");
  EXPECT_EQ(Global<int>("inset"), 90);
  EXPECT_TRUE(Global<bool>("enabled"));
  EXPECT_EQ(Global<double>("top"), -90);
  EXPECT_TRUE(MobileLowEnd::enable);
  EXPECT_EQ(Global<int>("count"), 1);
  // Checked without running a frame: enabling alone must have switched the target off.
  EXPECT_FALSE(effect->IsEnabled());
}

}  // namespace

namespace {

TEST_F(PresentationBindingsTest, TheScriptSwitchesAWindowsTargetAndSetsTheBlur) {
  auto holder = Engine::SceneObject::CreateDetached("Screen");
  auto* window = holder->AddComponent<Window>();
  // Both are given before the window goes into the world, so the missing material copy below comes
  // from the missing camera alone.
  window->renderTexture = std::make_shared<Engine::RenderTexture>(4, 4, 0);
  window->material = std::make_shared<Engine::Material>("show", "Unlit/Texture");
  World::Current().Adopt(std::move(holder));
  Engine::SceneObject::Create("Hero");
  auto* blur = Engine::SceneObject::Create("Blurred")->AddComponent<CameraBlur>();

  Run("Vestan.Support.Window._defaultCamera = 'Stage/Camera'\n"
      "local w = Engine.SceneObject.Find('Screen'):GetComponent('Window')\n"
      "w.interval = 0.5\n"
      "w.stagger = true\n"
      "w:Monitoring(Engine.SceneObject.Find('Hero'), true)\n"
      "layer = w.renderLayer\n"
      "hasMaterial = w:GetMaterial() ~= nil\n"
      "local b = Engine.SceneObject.Find('Blurred'):GetComponent('CameraBlur')\n"
      "b:SetBlur(64)\n"
      "b:DOBlur(0, 0.5)\n"
      "strength = b:GetBlur()\n");
  EXPECT_EQ(Window::_defaultCamera, "Stage/Camera");
  EXPECT_EQ(window->interval, 0.5f);
  EXPECT_EQ(window->targetObject->GetName(), "Hero");
  EXPECT_TRUE(window->targetBinding);
  EXPECT_EQ(Global<int>("layer"), 13);
  EXPECT_FALSE(Global<bool>("hasMaterial"));  // no render camera at the default path
  // Read in the script that started the fade, before a frame has passed, so the blur is still at
  // its start of 64.
  EXPECT_EQ(Global<double>("strength"), 64);
  World::Current().Run(40);
  EXPECT_EQ(blur->GetBlur(), 0);
}

}  // namespace
