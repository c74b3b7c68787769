#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollRect.h"
#include "shell/ui/ScrollList.h"
#include "shell/views/Trigger.h"
#include "shell/views/View.h"
#include "tests/shell/views/ViewFixture.h"

namespace Testing {

// A view "Shop" over the screen holding a scroll list over the top 1000 pixels: the scroll
// view "List", a masked "Viewport" and top-anchored "Content", and an item template "Item"
// (a raycast target with a trigger reporting "buy" to the view). Renders and selections are
// written down; every report to the view too.
class ScrollListTest : public ViewTest {
 protected:
  struct Options {
    int count = 50;
    Vestan::UI::Orientation orientation = Vestan::UI::Orientation::Portrait;
    Engine::Vector2 itemSize{1080, 100};
    int fixedCount = 0;
    Engine::Vector2 gap;
    bool trigger = true;
    // Adds to the item template before the list is built.
    std::function<void(Engine::SceneObject*)> decorate;
  };
  static Options Items(int count, Engine::Vector2 itemSize = {1080, 100}, Engine::Vector2 gap = {}, int fixedCount = 0,
                       Vestan::UI::Orientation orientation = Vestan::UI::Orientation::Portrait) {
    Options o;
    o.count = count;
    o.itemSize = itemSize;
    o.gap = gap;
    o.fixedCount = fixedCount;
    o.orientation = orientation;
    return o;
  }

  Vestan::UI::ScrollList* MakeList(const Options& o) {
    using namespace Engine;
    SceneObject* screen = Place("Shop", {0, 0, 1080, 1920});
    view = screen->AddComponent<Vestan::View>();
    view->handleTrigger.Add([this](SceneObject* sender, const std::string& type, const std::string& data) {
      reports.push_back(Index(sender) + "," + type + "," + data);
    });
    listObject = Place("List", {0, 920, 1080, 1000}, screen->GetTransform());
    listObject->SetActive(false);
    SceneObject* viewport = Place("Viewport", {0, 920, 1080, 1000}, listObject->GetTransform());
    viewport->AddComponent<Mask>();
    content = TopLeft(UIRect::CreateObject("Content", viewport->GetTransform()), {0, 0});
    itemTemplate = TopLeft(UIRect::CreateObject("Item", viewport->GetTransform()), o.itemSize);
    itemTemplate->GetSceneObject()->AddComponent<Image>();
    if (o.trigger) {
      auto* trigger = itemTemplate->GetSceneObject()->AddComponent<Vestan::Trigger>();
      trigger->view = view;
      trigger->data = "buy";
    }
    if (o.decorate) o.decorate(itemTemplate->GetSceneObject());
    scroll = listObject->AddComponent<ScrollRect>();
    scroll->SetViewport(static_cast<UIRect*>(viewport->GetTransform()));
    scroll->SetContent(content);
    scroll->SetHorizontal(o.orientation == Vestan::UI::Orientation::Landscape);
    scroll->SetVertical(o.orientation == Vestan::UI::Orientation::Portrait);
    list = listObject->AddComponent<Vestan::UI::ScrollList>();
    list->itemRenderer = itemTemplate;
    list->num = o.count;
    list->orientation = o.orientation;
    list->fixedCount = o.fixedCount;
    list->gap = o.gap;
    list->handleRenderer.Add([this](int index, SceneObject* item) {
      rendered.push_back(index);
      clones[item] = index;
    });
    list->handleSelected.Add(
        [this](int index, SceneObject* item) { selected.push_back(std::to_string(index) + "," + Index(item)); });
    listObject->SetActive(true);
    World::Current().Step();
    return list;
  }

  static Engine::UIRect* TopLeft(Engine::SceneObject* o, Engine::Vector2 size) {
    auto* r = static_cast<Engine::UIRect*>(o->GetTransform());
    r->SetAnchorMin({0, 1});
    r->SetAnchorMax({0, 1});
    r->SetPivot({0, 1});
    r->SetSizeDelta(size);
    r->SetAnchoredPosition({0, 0});
    return r;
  }

  // The index a clone was last rendered with, as text ("?" for another object).
  std::string Index(Engine::SceneObject* item) const {
    auto it = clones.find(item);
    return it == clones.end() ? "?" : "#" + std::to_string(it->second);
  }

  // The indices the open clones show, in order.
  std::vector<int> OpenIndices() const {
    std::vector<int> out;
    for (const auto& item : list->items)
      if (item.open) out.push_back(item.index);
    std::sort(out.begin(), out.end());
    return out;
  }

  static std::vector<int> Range(int first, int last) {
    std::vector<int> out;
    for (int i = first; i <= last; ++i) out.push_back(i);
    return out;
  }

  // Moves the content to y (or x) and runs a frame, so the scroll view reports the change.
  void ScrollTo(Engine::Vector2 anchored) {
    content->SetAnchoredPosition(anchored);
    Engine::World::Current().Step();
  }

  Vestan::View* view = nullptr;
  Engine::SceneObject* listObject = nullptr;
  Engine::UIRect* content = nullptr;
  Engine::UIRect* itemTemplate = nullptr;
  Engine::ScrollRect* scroll = nullptr;
  Vestan::UI::ScrollList* list = nullptr;
  std::vector<int> rendered;
  std::map<Engine::SceneObject*, int> clones;
  std::vector<std::string> selected;
  std::vector<std::string> reports;
};

}  // namespace Testing
