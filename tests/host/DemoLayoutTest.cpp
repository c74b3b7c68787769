#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/bridge/JavaBridge.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/document/Document.h"
#include "engine/platform/Application.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Screen.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIRect.h"
#include "host/LocalContent.h"
#include "shell/app/ShellTypes.h"
#include "shell/core/Loader.h"
#include "shell/script/ExternalInterface.h"
#include "shell/ui/ScrollList.h"
#include "tests/support/TempDir.h"

namespace {

using Engine::Rect;
using Engine::SceneObject;
using Engine::World;

// The demo's Game scene booted from the shipped packs (no server) on a screen of the given size.
class DemoOnScreen {
 public:
  // After a reset of the engine's class-wide state (which a log capture must follow).
  DemoOnScreen(const Testing::TempDir& dir, int width, int height) {
    Engine::Paths::SetShippedFolder(VESTAN_DEMO_DIR "/out/shipped");
    Engine::Paths::SetHome(dir / "home");
    Engine::Screen::SetSize(width, height);
    App::ShellTypes::RegisterAll();
    Engine::JavaBridge::RegisterClass(Vestan::External::ExternalInterface::kDefaultJavaClassName,
                                      [](const std::string&, const std::vector<std::string>&) { return std::nullopt; });
    World& world = World::Current();
    world.SetClock(std::make_unique<Engine::ManualClock>(1.0 / 60));
    world.SetSceneSource(Engine::Document::SceneFolder(Engine::Paths::shippedFolder() / "scenes",
                                                       &Vestan::Core::Loader::ResolveTemplateAsset));
    Engine::Application::SetPlaying(true);
    Host::LocalContent::Mount();
    world.LoadSceneNow("Game");
    // The script loads a frame after the scene, starts the view, and the list refits a frame later.
    world.Run(10);
  }
  ~DemoOnScreen() {
    World::Current().Shutdown();
    Engine::Application::SetPlaying(false);
  }

  static SceneObject* Object(const std::string& path) {
    size_t slash = path.find('/');
    SceneObject* root = SceneObject::Find(path.substr(0, slash));
    Engine::Transform* t = root ? root->GetTransform()->Find(path.substr(slash + 1)) : nullptr;
    return t ? t->GetSceneObject() : nullptr;
  }

  // An object's rectangle in screen pixels, from the bottom left.
  static Rect OnScreen(const std::string& path) {
    SceneObject* object = Object(path);
    if (!object) {
      ADD_FAILURE() << "no object " << path;
      return {};
    }
    auto* rect = dynamic_cast<Engine::UIRect*>(object->GetTransform());
    Engine::Canvas* canvas = object->GetComponentInParent<Engine::Canvas>();
    if (!rect || !canvas) {
      ADD_FAILURE() << path << " is no UI rectangle on a canvas";
      return {};
    }
    canvas = canvas->GetRootCanvas();
    Engine::Vector3 corners[4];
    rect->GetWorldCorners(corners);
    float scale = canvas->GetScaleFactor();
    auto screen = [&](Engine::Vector3 world) {
      Engine::Vector3 local = canvas->GetTransform()->InverseTransformPoint(world);
      return Engine::Vector2{local.x * scale + Engine::Screen::width() / 2.0f,
                             local.y * scale + Engine::Screen::height() / 2.0f};
    };
    Engine::Vector2 low = screen(corners[0]), high = screen(corners[2]);
    return {low.x, low.y, high.x - low.x, high.y - low.y};
  }
};

float OverlapArea(const Rect& a, const Rect& b) {
  float w = std::min(a.xMax(), b.xMax()) - std::max(a.x, b.x);
  float h = std::min(a.yMax(), b.yMax()) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

std::string Describe(const Rect& r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + " x " +
         std::to_string(r.height) + ")";
}

// The main view on four screen shapes: every control and text lies on the screen, none covers
// another, the list takes a good share of the screen and shows as many lines as fit, nothing
// leaves a wide empty band at an edge, and the panels that open fit too. Only the tall phone
// is inset (by the half of its extra height over 16:9, in canvas units).
TEST(DemoLayout, TheMainViewFitsTallAndClassicPhonesATabletAndLandscape) {
  const std::vector<std::string> parts = {
      "Header/Title", "Header/Motd",  "Header/Banner", "Header/Star",   "Header/Lang", "Header/Music", "Header/Popup",
      "Header/Shot",  "Header/Sound", "Header/Video",  "Header/Status", "List",        "Footer/News",  "Footer/Frames"};
  struct Case {
    const char* name;
    int width, height;
    float inset;  // of the main view, in canvas units
  } cases[] = {
      {"tall phone", 1080, 2340, 141}, {"classic phone", 720, 1280, 0},     {"tablet", 1536, 2048, 0},
      {"landscape", 1280, 720, 0},     {"the demo's default", 540, 960, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine::ResetRegistry::ResetAll();
    Engine::ScopedLogCapture log;
    Testing::TempDir dir;
    DemoOnScreen demo(dir, c.width, c.height);
    ASSERT_TRUE(log->Contains("demo: main view ready")) << log->All();
    EXPECT_FALSE(log->Contains(Engine::LogLevel::Error, "")) << log->All();

    auto* view = static_cast<Engine::UIRect*>(DemoOnScreen::Object("Canvas/MainView")->GetTransform());
    EXPECT_EQ(view->GetOffsetMin().y, c.inset);
    EXPECT_EQ(view->GetOffsetMax().y, -c.inset);

    const Rect screen{0, 0, static_cast<float>(c.width), static_cast<float>(c.height)};
    std::vector<Rect> rects;
    for (const auto& part : parts) rects.push_back(DemoOnScreen::OnScreen("Canvas/MainView/" + part));
    for (size_t i = 0; i < parts.size(); ++i) {
      const Rect& r = rects[i];
      EXPECT_TRUE(r.width > 10 && r.height > 10) << parts[i] << " " << Describe(r);
      EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.xMax() <= screen.xMax() + 0.5f && r.yMax() <= screen.yMax() + 0.5f)
          << parts[i] << " " << Describe(r) << " is not on the screen";
      for (size_t j = i + 1; j < parts.size(); ++j)
        EXPECT_LT(OverlapArea(r, rects[j]), 1.0f)
            << parts[i] << " " << Describe(r) << " covers " << parts[j] << " " << Describe(rects[j]);
    }

    const Rect list = rects[std::find(parts.begin(), parts.end(), "List") - parts.begin()];
    EXPECT_GT(list.width * list.height, 0.4f * screen.width * screen.height) << Describe(list);
    auto* scroll = DemoOnScreen::Object("Canvas/MainView/List")->GetComponent<Vestan::UI::ScrollList>();
    Rect viewport = scroll->scrollRect->GetViewRect()->GetRect();
    EXPECT_EQ(scroll->lineShowCount, static_cast<int>(std::ceil(viewport.height / scroll->itemSize.y)));
    EXPECT_EQ(scroll->itemSize.x, viewport.width);  // the items are as wide as the list

    // The empty bands at the edges: the inset and a margin, no more.
    float left = screen.width, right = 0, bottom = screen.height, top = 0;
    for (const Rect& r : rects) {
      left = std::min(left, r.x);
      right = std::max(right, r.xMax());
      bottom = std::min(bottom, r.y);
      top = std::max(top, r.yMax());
    }
    const Rect shown = DemoOnScreen::OnScreen("Canvas/MainView");
    EXPECT_LT(left, 0.06f * screen.width);
    EXPECT_GT(right, 0.94f * screen.width);
    EXPECT_LT(bottom - shown.y, 0.04f * screen.height);
    EXPECT_GT(top, shown.yMax() - 0.04f * screen.height);
    EXPECT_LT(screen.height - shown.height, 0.15f * screen.height);

    for (const char* panel : {"Canvas/MainView/VideoPanel", "Overlay/PopupPanel", "Overlay/PopupPanel/Close"}) {
      Rect r = DemoOnScreen::OnScreen(panel);
      EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.xMax() <= screen.xMax() && r.yMax() <= screen.yMax())
          << panel << " " << Describe(r) << " is not on the screen";
    }
  }
}

}  // namespace
