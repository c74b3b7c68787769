/*
 * Checks how a Canvas places its own rectangle and how screen points map back onto it. A root
 * canvas takes its size from Screen and its scale factor, or its place from a camera, and the
 * children are laid out from that rectangle. The last test builds a whole UI from a document and
 * taps it through the InputSimulator, so parsing, layout and event handling are exercised
 * together. Screen's size is shared state that the first test changes, which is why later tests
 * compute their points from Screen::width() and Screen::height().
 */
#include <gtest/gtest.h>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/document/Document.h"
#include "engine/input/InputSimulator.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UITypes.h"

using namespace Engine;

namespace {

// The cast is unchecked, so pass only objects whose transform is a UIRect, such as those from
// UIRect::CreateObject.
UIRect* RectOf(SceneObject* o) { return static_cast<UIRect*>(o->GetTransform()); }

void ExpectNear(Vector3 a, Vector3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-3);
  EXPECT_NEAR(a.y, b.y, 1e-3);
  EXPECT_NEAR(a.z, b.z, 1e-3);
}

TEST(Canvas, ARootCanvasCoversTheScreenOverItsScaleFactor) {
  Screen::SetSize(800, 600);
  SceneObject* root = UIRect::CreateObject("Canvas");
  auto* canvas = root->AddComponent<Canvas>();
  EXPECT_EQ(RectOf(root)->GetRect().size(), (Vector2{800, 600}));
  // The canvas sits at its centre, half of 800 by 600, so one unit is one pixel here.
  ExpectNear(root->GetTransform()->GetPosition(), {400, 300, 0});

  canvas->SetScaleFactor(2);
  // The rectangle shrinks by the factor while the local scale grows by it: 400 units at scale 2
  // still cover 800 pixels.
  EXPECT_EQ(RectOf(root)->GetRect().size(), (Vector2{400, 300}));
  EXPECT_EQ(root->GetTransform()->GetLocalScale(), (Vector3{2, 2, 2}));
  EXPECT_THROW(canvas->SetScaleFactor(0), Error);

  // A stretched child follows the screen when it changes, from the next frame on.
  SceneObject* full = UIRect::CreateObject("full", root->GetTransform());
  // Anchors at opposite corners with a zero size delta make the child exactly as large as its
  // parent.
  RectOf(full)->SetAnchorMin({0, 0});
  RectOf(full)->SetAnchorMax({1, 1});
  RectOf(full)->SetSizeDelta({});
  Screen::SetSize(1000, 600);
  // The step is needed because the canvas picks up a new screen size at the next frame; the child
  // is then 1000 / 2 by 600 / 2.
  World::Current().Step();
  EXPECT_EQ(RectOf(full)->GetRect().size(), (Vector2{500, 300}));

  // Screen points map onto the canvas's plane in either scale.
  Vector2 local;
  ASSERT_TRUE(RectOf(full)->ScreenPointToLocalPoint({1000, 600}, local));
  // Local points count from the centre in canvas units: (1000 - 500) / 2 = 250 and (600 - 300) / 2
  // = 150.
  EXPECT_NEAR(local.x, 250, 1e-3);
  EXPECT_NEAR(local.y, 150, 1e-3);
}

TEST(Canvas, ACameraDrawnCanvasSitsInFrontOfItsCamera) {
  auto* camera = SceneObject::Create("UICamera")->AddComponent<Camera>();
  camera->GetTransform()->SetPosition({0, 0, -10});
  SceneObject* root = UIRect::CreateObject("Canvas");
  auto* canvas = root->AddComponent<Canvas>();
  canvas->SetRenderMode(Canvas::RenderMode::ScreenSpaceCamera);
  canvas->SetWorldCamera(camera);
  canvas->SetPlaneDistance(100);
  EXPECT_FALSE(canvas->IsOverlay());
  // The camera stands at z = -10 and the plane lies 100 in front of it, so the canvas ends up at z
  // = 90.
  ExpectNear(root->GetTransform()->GetPosition(), {0, 0, 90});

  // Screen points still land on the same place of the canvas.
  SceneObject* box = UIRect::CreateObject("box", root->GetTransform());
  RectOf(box)->SetSizeDelta({200, 200});
  box->AddComponent<Image>();
  // The box reaches 100 pixels from the screen's centre: 90 falls inside it and 110 outside.
  EXPECT_TRUE(RectOf(box)->ContainsScreenPoint({Screen::width() / 2.0f + 90, Screen::height() / 2.0f - 90}));
  EXPECT_FALSE(RectOf(box)->ContainsScreenPoint({Screen::width() / 2.0f + 110, Screen::height() / 2.0f}));

  // Back to an overlay, and a canvas inside another leaves its rectangle alone.
  canvas->SetRenderMode(Canvas::RenderMode::ScreenSpaceOverlay);
  ExpectNear(root->GetTransform()->GetPosition(), {Screen::width() / 2.0f, Screen::height() / 2.0f, 0});
  box->AddComponent<Canvas>();
  // Only a root canvas sizes itself to the screen; the nested one keeps the 200 by 200 set above
  // and reports the outer canvas as its root.
  EXPECT_EQ(RectOf(box)->GetRect().size(), (Vector2{200, 200}));
  EXPECT_EQ(box->GetComponent<Canvas>()->GetRootCanvas(), canvas);
}

// A Canvas or an Image can be added to an object without a UIRect; that gives a warning naming the
// object, not an exception.
TEST(Canvas, UIOnAPlainTransformIsReported) {
  ScopedLogCapture log;
  SceneObject::Create("plain")->AddComponent<Canvas>();
  EXPECT_TRUE(log->Contains(LogLevel::Warning, "Canvas on 'plain' needs a UIRect transform"));
  SceneObject::Create("picture")->AddComponent<Image>();
  EXPECT_TRUE(
      log->Contains(LogLevel::Warning, "Image on 'picture' needs a UIRect transform; it takes no pointer hits"));
}

TEST(Canvas, AUIWrittenAsADocumentWorksUnderThePointer) {
  // The document names its component and transform types as strings, so they must be registered
  // before it is parsed.
  RegisterUITypes();
  RegisterRenderTypes();
  auto roots = Document::ParseObjects(R"({"objects":[
    {"name":"EventSystem","components":[{"type":"EventSystem","fields":{"pixelDragThreshold":20}}]},
    {"name":"Canvas","transform":{"type":"UIRect"},"components":[{"type":"Canvas"}],"children":[
      {"name":"Tabs","transform":{"type":"UIRect"},"components":[{"type":"ToggleGroup","id":"tabs","fields":{"allowSwitchOff":true}}]},
      {"name":"Check","transform":{"type":"UIRect","anchorMin":[0,0],"anchorMax":[0,0],"pivot":[0,0],
                                   "anchoredPosition":[0,0],"sizeDelta":[200,100]},
       "components":[{"type":"Image","fields":{"color":[1,0,0]}},
                     {"type":"Toggle","fields":{"isOn":false,"group":{"ref":"tabs"}}}]},
      {"name":"Ok","transform":{"type":"UIRect","anchorMin":[1,1],"anchorMax":[1,1],"pivot":[1,1],"sizeDelta":[200,100]},
       "components":[{"type":"Image"},{"type":"Button","fields":{"interactable":true}}]}]}]})",
                                      "ui");
  // Parsing only builds the objects; each root is moved into the world here, after which Find can
  // reach it.
  for (auto& r : roots) World::Current().Adopt(std::move(r));
  auto* toggle = SceneObject::Find("Canvas/Check")->GetComponent<Toggle>();
  auto* button = SceneObject::Find("Canvas/Ok")->GetComponent<Button>();
  ASSERT_TRUE(toggle && button);
  EXPECT_EQ(EventSystem::current()->GetPixelDragThreshold(), 20);
  // The group was written as a reference to the id "tabs" and must resolve to the component on the
  // other object.
  EXPECT_EQ(toggle->GetGroup(), SceneObject::Find("Canvas/Tabs")->GetComponent<ToggleGroup>());
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });

  // Check is 200 by 100 in the corner at the origin, so this is its centre; the next tap hits the
  // centre of Ok, measured back from the opposite corner.
  InputSimulator::Finger().Tap({100, 50});
  InputSimulator::Finger().Tap({Screen::width() - 100.0f, Screen::height() - 50.0f});
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_EQ(clicks, 1);
}

}  // namespace
