#pragma once

#include <deque>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/RectSizeHandler.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/UIRect.h"
#include "shell/ui/Orientation.h"
#include "shell/ui/ScrollItem.h"

namespace Vestan::UI {

// A long list or grid of uniform items in the scroll view on the same object that
// materialises only the lines near the window (one before it to one after it): clones of the
// item template that scroll out are closed and reused for other indices. The script sets the
// item count, fills items on handleRenderer and hears clicks on handleSelected. Item triggers
// pass their clicks here; the toggle group's allow-none setting governs clearing the selection.
// A built list whose rectangle changes size builds again on the next frame, so the lines fit
// the new window.
class ScrollList : public Engine::ToggleGroup, public Engine::PointerClickHandler, public Engine::RectSizeHandler {
 public:
  static constexpr std::string_view TypeName = "ScrollList";
  template <class V>
  static void Fields(V& v) {
    Engine::ToggleGroup::Fields(v);
    v("itemRenderer", &ScrollList::itemRenderer);
    v("fixedCount", &ScrollList::fixedCount);
    v("gap", &ScrollList::gap);
    v("num", &ScrollList::num);
    v("orientation", &ScrollList::orientation);
  }

  // (index, item object) when a clone starts showing an index, and when an item is clicked.
  Engine::Event<int, Engine::SceneObject*> handleRenderer;
  Engine::Event<int, Engine::SceneObject*> handleSelected;
  // The item template; the list is inert without it.
  Engine::Ref<Engine::UIRect> itemRenderer;
  // Items per line; 0 or less fits as many as the viewport takes.
  int fixedCount = 0;
  // Between neighbouring items: x between columns, y between rows.
  Engine::Vector2 gap;
  int num = 0;
  Orientation orientation = Orientation::Portrait;

  Engine::Ref<Engine::ScrollRect> scrollRect;
  Engine::Vector2 itemPosition;  // the first item's place in the content
  Engine::Vector2 itemSize;
  int lineLength = 0;     // items per line in effect; 0 until built
  int lineShowCount = 0;  // lines the viewport shows
  // The pool, in creation order; it never shrinks (a deque keeps items in place as it grows).
  std::deque<ScrollItem> items;
  int startLine = 0;
  int selectedIndex = -1;

  int GetItemCount() const { return num; }
  // Shows the new count from the first items on; every visible item is rendered again.
  void SetItemCount(int count);
  int GetSelectedIndex() const { return selectedIndex; }
  // Clamped to the items (below 0 only when the group allows none to be on).
  void SetSelectedIndex(int index);

  // Selects the clicked item and raises handleSelected.
  void OnPointerClick(Engine::PointerEventData& eventData) override;

  bool IsValid() const { return itemRenderer.Get() != nullptr; }
  bool IsBuilt() const { return lineLength > 0; }
  void Build();
  // Lines per window and items per line from the viewport's and the template's sizes now.
  void FitLines();
  void RefreshContainer();
  void RefreshItems();
  void RefreshItems(int firstLine, int endLine);
  ScrollItem* GetItem(int line, int lineIndex);
  ScrollItem* GetUnopen();
  void OnValueChanged(Engine::Vector2 position);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnRectSizeChanged() override { resized_ = IsBuilt(); }

 private:
  // The creation steps; false while the list is inert.
  bool Init();
  // A new clone of the template in the pool, or null (logged once) when the template or the
  // scroll view is gone: the list then shows no more items than its pool holds.
  ScrollItem* CreateItem();
  void Place(ScrollItem& item, int line, int lineIndex);
  void Raise(const Engine::Event<int, Engine::SceneObject*>& event, int index, Engine::SceneObject* item);

  bool initialised_ = false;
  bool missingTemplateLogged_ = false;
  bool resized_ = false;
};

}  // namespace Vestan::UI
