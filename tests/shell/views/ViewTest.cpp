/*
 * Checks how a view finds its objects, binds its canvas to a camera, opens and closes through its
 * animator, and talks to the script. MakeView sets a view up while its object is inactive, and the
 * next world step starts it, so what a test does before that step counts as done before the start.
 * The bridge tests call StartBridge, which loads a small Lua game class; that class appends what
 * it hears to the global record, and the test compares the list in order. Animator timing is
 * counted in steps, thirty to a state of half a second.
 */
#include <gtest/gtest.h>

#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "shell/script/Game.h"
#include "shell/views/View.h"
#include "tests/shell/views/ViewFixture.h"

using namespace Engine;
using Vestan::Game;
using Vestan::View;
using Vestan::ViewType;

namespace {

// A game class that notes the views it hears of; the view named "shop" fails to start, and
// CloseView notes whether the view already reads as destroyed.
const char* kImage = R"(
views = {}
local G = {}
function G.Awake() end
function G.Update() end
function G.OnDestroy() end
function G.OnApplicationPause(p) end
function G.StartView(id, name, obj)
  views[id] = obj:GetComponent('View')
  record[#record + 1] = 'StartView,' .. name .. ',' .. obj.name .. ',' .. tostring(views[id]:GetInstanceID() == id)
  if name == 'shop' then error('shop is closed') end
end
function G.CloseView(id, name)
  local view = views[id]
  record[#record + 1] = 'CloseView,' .. name .. ',' .. tostring(view ~= nil and view:IsDestroyed())
end
function G.OnMessage(t) end
function G.OnGlobalException(message, data)
  record[#record + 1] = 'OnGlobalException,' .. data .. ',' .. tostring(message:find('shop is closed') ~= nil)
end
return { ['TavroProject.Game'] = G }
)";

// Shares its name with the fixture it extends, hence the qualified base. Adds the making of views
// and the start of the script bridge.
class ViewTest : public Testing::ViewTest {
 protected:
  // A live view made inactive first, so it is configured before its creation hooks run.
  template <class F>
  View* MakeView(const std::string& name, F configure) {
    // Activation at the end is what lets the creation hooks run, after configure has filled in the
    // fields they may read.
    SceneObject* object = UIRect::CreateObject(name);
    object->SetActive(false);
    auto* view = object->AddComponent<View>();
    configure(*view);
    object->SetActive(true);
    return view;
  }
  View* MakeView(const std::string& name) {
    return MakeView(name, [](View&) {});
  }

  // Puts the domain and its loaded image in place before the Game component is added, so the
  // component finds both when it comes alive. A view started before this call is not announced to
  // the script.
  void StartBridge() {
    Game::appdomain = MakeDomain();
    Game::appdomain->LoadImage(kImage, "TavroProject.dll");
    auto* object = SceneObject::Create("Game");
    World::Current().DontDestroyOnLoad(*object);
    object->AddComponent<Game>();
  }
};

TEST_F(ViewTest, GetViewObjectPrefersTheListThenThePathBelowTheView) {
  // Two objects called Deep and three called Icon exist, inside and outside the view, so each
  // lookup shows by its result which source it used.
  View* view = MakeView("Shop");
  Transform* root = view->GetTransform();
  SceneObject* panel = SceneObject::Create("Panel", root);
  SceneObject* deep = SceneObject::Create("Deep", panel->GetTransform());
  SceneObject* childIcon = SceneObject::Create("Icon", root);
  SceneObject* firstIcon = SceneObject::Create("Icon");
  SceneObject* laterIcon = SceneObject::Create("Icon");
  SceneObject* elsewhere = SceneObject::Create("Deep");

  EXPECT_EQ(view->GetViewObject("Icon"), childIcon);  // no list: by path
  EXPECT_EQ(view->GetViewObject(""), nullptr);
  EXPECT_FALSE(view->HasViewIndex());

  // The null entry checks that a gap in the list is skipped and does not end the index.
  view->viewObjects = {firstIcon, nullptr, laterIcon, elsewhere};
  struct Case {
    const char* name;
    SceneObject* expected;
  } cases[] = {
      {"", nullptr},         {"Icon", laterIcon},  // the later entry of the same name wins
      {"Deep", elsewhere},                         // the list before the hierarchy
      {"Panel", panel},                            // not listed: a direct child
      {"Panel/Deep", deep},                        // a path ignores the list
      {"/Panel/Deep", deep}, {"Panel/Missing", nullptr}, {"Missing", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(view->GetViewObject(c.name), c.expected) << "'" << c.name << "'";
  // The index came with the first lookup made while the list had entries; the lookups before that,
  // with an empty list, left it unbuilt.
  EXPECT_TRUE(view->HasViewIndex());

  // Built once: later changes of the list are not seen.
  view->viewObjects = {firstIcon};
  EXPECT_EQ(view->GetViewObject("Icon"), laterIcon);
  // Panel itself is found by path, but it carries no View, so the result is null.
  EXPECT_EQ(view->GetViewComponent<View>("Panel"), nullptr);
}

TEST_F(ViewTest, StartBindsTheCanvasToTheEnabledCameraOfThatName) {
  // Made first and under the same name, so a search that ignored the enabled state would be likely
  // to pick this one.
  auto* disabled = SceneObject::Create("UICamera")->AddComponent<Camera>();
  disabled->SetEnabled(false);
  auto* camera = SceneObject::Create("UICamera")->AddComponent<Camera>();
  View* view = MakeView("Hud", [](View& v) {
    v.GetSceneObject()->AddComponent<Canvas>();
    v.viewCamera = "UICamera";
  });
  // The camera is looked up when the view starts, which happens in this step.
  World::Current().Step();
  auto* viewCanvas = view->GetComponent<Canvas>();
  EXPECT_EQ(viewCanvas->GetWorldCamera(), camera);
  EXPECT_EQ(viewCanvas->GetRenderMode(), Canvas::RenderMode::ScreenSpaceCamera);
  EXPECT_EQ(viewCanvas->GetPlaneDistance(), 100);
  EXPECT_TRUE(view->IsCameraSet());

  // None switches back to an overlay and forgets the name.
  view->SetViewCamera(nullptr, 50);
  EXPECT_EQ(viewCanvas->GetWorldCamera(), nullptr);
  EXPECT_EQ(viewCanvas->GetRenderMode(), Canvas::RenderMode::ScreenSpaceOverlay);
  EXPECT_EQ(view->viewCamera, "");

  // Set by the script before the start: the start does not look for the named camera.
  SceneObject::Create("Other")->AddComponent<Camera>();
  View* early = MakeView("Early", [](View& v) {
    v.GetSceneObject()->AddComponent<Canvas>();
    v.viewCamera = "UICamera";
  });
  // Called before the step that starts the view. Its name replaces the configured one, as the
  // check after the step shows.
  early->SetViewCamera(Camera::Find("Other"), 7);
  World::Current().Step();
  EXPECT_EQ(early->GetComponent<Canvas>()->GetWorldCamera()->GetSceneObject()->GetName(), "Other");
  EXPECT_EQ(early->viewCamera, "Other");

  // No camera of that name, and no canvas at all.
  View* lost = MakeView("Lost", [](View& v) {
    v.GetSceneObject()->AddComponent<Canvas>()->SetPlaneDistance(30);
    v.viewCamera = "Missing";
  });
  View* bare = MakeView("Bare");
  World::Current().Step();
  // When the named camera is not found the canvas stays as it was: still an overlay, with its own
  // plane distance of 30.
  EXPECT_EQ(lost->GetComponent<Canvas>()->GetRenderMode(), Canvas::RenderMode::ScreenSpaceOverlay);
  EXPECT_EQ(lost->GetComponent<Canvas>()->GetPlaneDistance(), 30);
  EXPECT_FALSE(lost->IsCameraSet());
  // Without a canvas there is nothing to bind. The view still counts its camera as set, but does
  // not take over the name.
  bare->SetViewCamera(camera, 10);
  EXPECT_TRUE(bare->IsCameraSet());
  EXPECT_EQ(bare->viewCamera, "");
}

TEST_F(ViewTest, OpensAndClosesThroughItsAnimatorStatesAndExitMachine) {
  // The text after the colon picks what happens when Close is over: 2 and DestoryGameObject remove
  // the object, 1 keeps it and turns the animator off, and no argument leaves both alone.
  // animatorEnabled is checked just for the cases in which the object survives.
  struct Case {
    const char* behaviour;
    bool objectGone;
    bool animatorEnabled;
  } cases[] = {
      {"ExitMachine:2", true, true},
      {"ExitMachine:DestoryGameObject", true, true},
      {"ExitMachine:1", false, false},
      {"ExitMachine", false, true},
  };
  for (const auto& c : cases) {
    View* view = MakeView("Dialog", [&](View& v) {
      v.GetSceneObject()->AddComponent<Animator>()->SetController(ViewController({c.behaviour}));
    });
    auto* animator = view->GetComponent<Animator>();
    // Reads as null once the object is destroyed, where a plain pointer would dangle.
    Ref<SceneObject> object(view->GetSceneObject());
    World::Current().Step();
    EXPECT_EQ(StateOf(*animator, 0, {"Idle", "Open", "Close", "Closed"}), "Open") << c.behaviour;
    // Open lasts 0.5 s, which is 30 steps; the 31st makes sure the move on to Idle has happened.
    World::Current().Run(31);
    EXPECT_EQ(StateOf(*animator, 0, {"Idle", "Open", "Close", "Closed"}), "Idle") << c.behaviour;

    view->Exit();
    // No step in between: Exit enters the closing state within the call.
    EXPECT_EQ(StateOf(*animator, 0, {"Idle", "Open", "Close", "Closed"}), "Close") << c.behaviour;
    // 29 steps are about 0.48 s, just short of the end of Close, so the object must still be
    // there. Two more make about 0.52 s, and the exit behaviour has run.
    World::Current().Run(29);
    EXPECT_TRUE(object) << c.behaviour;
    World::Current().Run(2);
    EXPECT_EQ(!object, c.objectGone) << c.behaviour;
    if (object) {
      EXPECT_EQ(animator->IsEnabled(), c.animatorEnabled) << c.behaviour;
      // Clears away the survivor, so that the next case starts without an old Dialog.
      World::Current().DestroyImmediate(object.Get());
    }
  }

  // Without a live animator or a "Close" state the view goes at once.
  ScopedLogCapture log;
  View* plain = MakeView("Plain");
  View* off = MakeView("Off", [&](View& v) {
    auto* animator = v.GetSceneObject()->AddComponent<Animator>();
    animator->SetController(ViewController({}));
    animator->SetEnabled(false);
  });
  Ref<SceneObject> plainObject(plain->GetSceneObject()), offObject(off->GetSceneObject());
  // The result tells the caller whether a state was played. Off does have a Close state, so there
  // it is the disabled animator that makes the call fail.
  EXPECT_FALSE(plain->PlayAnimatorState("Open", 0));
  EXPECT_FALSE(off->PlayAnimatorState("Close", 0));
  plain->Exit();
  off->Exit();
  // Gone without a step having run since Exit.
  EXPECT_FALSE(plainObject);
  EXPECT_FALSE(offObject);
  EXPECT_EQ(log->Count(LogLevel::Warning), 0u) << log->All();
}

TEST_F(ViewTest, AnUnknownExitTypeIsReportedByTheAnimator) {
  ScopedLogCapture log;
  MakeView("Dialog", [&](View& v) {
    v.GetSceneObject()->AddComponent<Animator>()->SetController(ViewController({"ExitMachine:Vanish"}));
  });
  // No step was run and Close was not entered: a bad exit type shows up while the animator is
  // being set up, not when the view closes.
  EXPECT_TRUE(log->Contains(LogLevel::Error, "ExitMachine: unknown exit type 'Vanish'")) << log->All();
}

TEST_F(ViewTest, BoundViewsAnnounceStartAndCloseToTheScriptWithTheErrorTag) {
  ScopedLogCapture log;
  // Started before the bridge exists: not announced then, but its close is.
  View* early = MakeView("EarlyView", [](View& v) {
    v.type = ViewType::Bind;
    v.viewName = "early";
  });
  World::Current().Step();
  StartBridge();
  // Its StartView handler raises an error after noting the call, so the record gains the start
  // first and then the exception, tagged with the view's name.
  View* shop = MakeView("ShopView", [](View& v) {
    v.type = ViewType::Bind;
    v.viewName = "shop";
  });
  // Keeps the default type, and neither its start nor its close appears in the record.
  View* normal = MakeView("NormalView", [](View& v) { v.viewName = "normal"; });
  World::Current().Step();
  EXPECT_EQ(Record(*Game::appdomain),
            (std::vector<std::string>{"StartView,shop,ShopView,true", "OnGlobalException,shop,true"}));
  // The script error is logged once, although it is also passed on to OnGlobalException.
  EXPECT_EQ(log->Count(LogLevel::Error), 1u) << log->All();
  EXPECT_TRUE(log->Contains(LogLevel::Error, "shop is closed"));

  // Exit without a closing state: the view goes at the end of the frame, and the script sees
  // it as destroyed.
  shop->Exit();
  Destroy(early->GetSceneObject());
  Destroy(normal->GetSceneObject());
  World::Current().Step();
  auto record = Record(*Game::appdomain);
  // Skips the two entries checked above. The false for early does not mean that its view was still
  // alive: its start was not announced, so the script has no view stored under that id and the
  // test for nil gives false.
  EXPECT_EQ(std::vector<std::string>(record.begin() + 2, record.end()),
            (std::vector<std::string>{"CloseView,shop,true", "CloseView,early,false"}));
}

TEST_F(ViewTest, ScriptBindingsReachTheViewItsControllersAndTheBridge) {
  StartBridge();
  View* view = MakeView("Tabs", [](View& v) {
    v.type = ViewType::Bind;
    v.viewName = "tabs";
    auto tab = std::make_shared<Vestan::Support::Controller>();
    tab->_state = "a";
    v.controllers = {tab};
  });
  SceneObject::Create("Title", view->GetTransform());
  World::Current().Step();
  SetGlobal(*Game::appdomain, "view", view);
  // Lua counts from 1, so view.controllers[1] is the entry the C++ check below reads as
  // controllers[0]. Both sides see the state set from the script, because they share one
  // controller.
  Game::appdomain->Run(R"(
    local tab = view:GetController('tab')
    record[#record + 1] = 'state,' .. tab:GetState()
    tab:SetState('b')
    record[#record + 1] = 'state,' .. view.controllers[1]._state
    record[#record + 1] = 'kind,' .. tostring(view.type == Vestan.ViewType.Bind)
    record[#record + 1] = 'object,' .. view:GetViewObject('Title').name
    record[#record + 1] = 'missing,' .. tostring(view:GetController('none') == nil) .. ',' .. tostring(view:GetViewObject(nil) == nil)
    view.handleTrigger:Add(function(s, t, d) record[#record + 1] = 'trigger,' .. t .. ',' .. d .. ',' .. tostring(s == nil) end)
    view:Trigger(nil, 'OnScript', nil)
    Vestan.Game.sharedGame:StartView(view)
  )",
                       "probe");
  EXPECT_EQ(view->controllers[0]->_state, "b");
  auto record = Record(*Game::appdomain);
  // The first entry, left out here, is the announcement made when the view started. The last one
  // comes from the direct call to StartView, which announces the view again. The nil data reached
  // the handler as an empty string, hence the two commas in a row.
  EXPECT_EQ(std::vector<std::string>(record.begin() + 1, record.end()),
            (std::vector<std::string>{"state,a", "state,b", "kind,true", "object,Title", "missing,true,true",
                                      "trigger,OnScript,,true", "StartView,tabs,Tabs,true"}));
}

}  // namespace
