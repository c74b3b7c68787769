#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/InputSimulator.h"
#include "engine/platform/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/UIRect.h"

namespace Testing {

// One shared journal of UI events: "<event>:<object>".
inline std::vector<std::string>& UIJournal() {
  static std::vector<std::string> journal;
  return journal;
}

// Takes every pointer event and writes it down.
class PointerRecorder : public Engine::Behaviour,
                        public Engine::PointerDownHandler,
                        public Engine::PointerUpHandler,
                        public Engine::PointerClickHandler,
                        public Engine::PointerEnterHandler,
                        public Engine::PointerExitHandler,
                        public Engine::BeginDragHandler,
                        public Engine::DragHandler,
                        public Engine::EndDragHandler {
 public:
  static constexpr std::string_view TypeName = "PointerRecorder";
  void OnPointerDown(Engine::PointerEventData& e) override { Note("down", e); }
  void OnPointerUp(Engine::PointerEventData& e) override { Note("up", e); }
  void OnPointerClick(Engine::PointerEventData& e) override {
    Note("click", e);
    lastClickCount = e.clickCount;
    clickWhileDragging = e.dragging;
  }
  void OnPointerEnter(Engine::PointerEventData& e) override { Note("enter", e); }
  void OnPointerExit(Engine::PointerEventData& e) override { Note("exit", e); }
  void OnBeginDrag(Engine::PointerEventData& e) override { Note("begin", e); }
  void OnDrag(Engine::PointerEventData& e) override { Note("drag", e); }
  void OnEndDrag(Engine::PointerEventData& e) override { Note("end", e); }

  bool noteEnterExit = false;
  int lastClickCount = 0;
  bool clickWhileDragging = false;

 private:
  void Note(const char* what, Engine::PointerEventData&) {
    std::string w = what;
    if (!noteEnterExit && (w == "enter" || w == "exit")) return;
    UIJournal().push_back(w + ":" + GetSceneObject()->GetName());
  }
};

// An overlay canvas over the default 1080 x 1920 screen, with an event system, and helpers
// that place UI rectangles in screen pixels.
class UITest : public testing::Test {
 protected:
  void SetUp() override {
    UIJournal().clear();
    canvasObject = Engine::UIRect::CreateObject("Canvas");
    canvas = canvasObject->AddComponent<Engine::Canvas>();
    eventSystem = Engine::SceneObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
  }

  Engine::UIRect* CanvasRect() const { return static_cast<Engine::UIRect*>(canvasObject->GetTransform()); }

  // A UI object whose rectangle covers the given screen pixels (x, y from the bottom left),
  // under parent (the canvas by default), which must cover the screen from its corner.
  static Engine::SceneObject* Place(const std::string& name, Engine::Rect screen, Engine::Transform* parent) {
    Engine::SceneObject* o = Engine::UIRect::CreateObject(name, parent);
    auto* r = static_cast<Engine::UIRect*>(o->GetTransform());
    auto* p = dynamic_cast<Engine::UIRect*>(parent);
    Engine::Vector2 origin;
    if (p) {
      // Parent's lower-left corner in screen pixels, for parents placed by this helper.
      Engine::Vector3 corners[4];
      p->GetWorldCorners(corners);
      origin = corners[0].xy();
    }
    r->SetAnchorMin({0, 0});
    r->SetAnchorMax({0, 0});
    r->SetPivot({0, 0});
    r->SetSizeDelta(screen.size());
    r->SetAnchoredPosition(screen.min() - origin);
    return o;
  }
  Engine::SceneObject* Place(const std::string& name, Engine::Rect screen) { return Place(name, screen, CanvasRect()); }

  // A raycast-target image at the given screen pixels.
  Engine::SceneObject* Box(const std::string& name, Engine::Rect screen, Engine::Transform* parent = nullptr) {
    Engine::SceneObject* o = Place(name, screen, parent ? parent : CanvasRect());
    o->AddComponent<Engine::Image>();
    return o;
  }

  Engine::SceneObject* canvasObject = nullptr;
  Engine::Canvas* canvas = nullptr;
  Engine::EventSystem* eventSystem = nullptr;
};

}  // namespace Testing
