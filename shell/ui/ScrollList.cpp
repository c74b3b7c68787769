/*
 * Shows a long list with a small pool of template clones that are reused as the content scrolls.
 * Init hooks the scroll view, Build records where the first item sits, and FitLines derives the
 * line length and visible line count the refreshes need. OnValueChanged turns the content offset
 * into startLine; RefreshItems then claims a clone for each slot near the viewport and hides the
 * unclaimed ones. RefreshContainer sizes the content and forgets the slots, so the RefreshItems
 * call after it raises handleRenderer anew for the items shown. Selection and clicks go by item
 * index, because a clone's index changes with reuse.
 */
#include "shell/ui/ScrollList.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "shell/script/Chief.h"
#include "shell/views/View.h"

namespace Vestan::UI {

using Engine::Log;

namespace {
const char* NameOf(const Engine::Component& c) {
  return c.GetSceneObject() ? c.GetSceneObject()->GetName().c_str() : "?";
}

// A line number from a content offset; huge offsets stay within int.
int LineAt(float offset, float step) {
  // The clamp to half the int range leaves room for the additions RefreshItems makes to startLine.
  // Floor, not truncation, makes an offset just before the start give line -1 instead of 0.
  double line = std::floor(static_cast<double>(offset) / step);
  return static_cast<int>(std::clamp(line, static_cast<double>(std::numeric_limits<int>::min() / 2),
                                     static_cast<double>(std::numeric_limits<int>::max() / 2)));
}
}  // namespace

void ScrollList::Awake() { Init(); }

bool ScrollList::Init() {
  // Awake and Start both call this, so the early return keeps the listener from being added twice.
  // A failed try leaves the flag unset and can be repeated.
  if (initialised_) return true;
  if (!IsValid()) return false;
  auto* rect = GetComponent<Engine::ScrollRect>();
  if (!rect) return false;
  scrollRect = rect;
  Engine::Ref<ScrollList> self(this);
  rect->onValueChanged.Add(
      [self](Engine::Vector2 position) {
        if (ScrollList* list = self.Get()) list->OnValueChanged(position);
      },
      this);
  Engine::SceneObject* itemTemplate = itemRenderer->GetSceneObject();
  if (itemTemplate->IsActive()) itemTemplate->SetActive(false);
  if (auto* view = itemTemplate->GetComponent<View>(); view && view->type != ViewType::ItemRenderer)
    view->type = ViewType::ItemRenderer;
  initialised_ = true;
  return true;
}

void ScrollList::Start() {
  if (!IsValid()) return;
  // A template set after creation (by the script, say) still counts before the first frame.
  if (!Init()) {
    Log::ErrorFormat("[ScrollList] '{0}' has no scroll view on its object; the list stays empty", NameOf(*this));
    return;
  }
  Build();
}

// A frame later than the size change: by then the viewport and the template under the list are
// placed in the new rectangle too. The first item's place stays: the content may be scrolled.
void ScrollList::Update() {
  if (!resized_) return;
  resized_ = false;
  if (IsBuilt()) FitLines();
}

void ScrollList::OnDestroy() {
  if (Engine::ScrollRect* rect = scrollRect.Get()) rect->onValueChanged.Remove(this);
}

void ScrollList::Build() {
  Engine::ScrollRect* rect = scrollRect.Get();
  Engine::UIRect* content = rect ? rect->GetContent() : nullptr;
  Engine::UIRect* itemTemplate = itemRenderer.Get();
  if (!rect || !rect->GetViewRect() || !content || !itemTemplate) {
    Log::ErrorFormat("[ScrollList] '{0}': the scroll view has no content rectangle; the list stays empty",
                     NameOf(*this));
    return;
  }
  Engine::Vector3 templatePosition = itemTemplate->GetLocalPosition();
  Engine::Vector3 contentPosition = content->GetLocalPosition();
  itemPosition = {templatePosition.x - contentPosition.x, templatePosition.y - contentPosition.y};
  FitLines();
}

void ScrollList::FitLines() {
  Engine::ScrollRect* rect = scrollRect.Get();
  Engine::UIRect* viewport = rect ? rect->GetViewRect() : nullptr;
  Engine::UIRect* itemTemplate = itemRenderer.Get();
  if (!viewport || !itemTemplate) return;
  Engine::Rect view = viewport->GetRect();
  Engine::Rect item = itemTemplate->GetRect();
  // Written as a negated comparison so that NaN is refused along with zero and negative sizes,
  // before the divisions below.
  if (!(item.width > 0) || !(item.height > 0)) {
    Log::ErrorFormat("[ScrollList] '{0}': the item template '{1}' has no size ({2} x {3}); the list stays empty",
                     NameOf(*this), itemTemplate->GetSceneObject()->GetName(), item.width, item.height);
    return;
  }
  itemSize = item.size();
  float across = orientation == Orientation::Portrait ? view.width / item.width : view.height / item.height;
  float along = orientation == Orientation::Portrait ? view.height / item.height : view.width / item.width;
  // In portrait, a 320 by 500 viewport with 100 by 120 items gives 3 items per line and, from 4.17
  // rounded up, 5 lines. A positive fixedCount replaces the first number only.
  lineLength = fixedCount > 0 ? fixedCount : std::max(1, static_cast<int>(std::floor(across)));
  lineShowCount = std::max(1, static_cast<int>(std::ceil(along)));
  RefreshContainer();
  RefreshItems();
}

void ScrollList::RefreshContainer() {
  Engine::UIRect* content = scrollRect ? scrollRect->GetContent() : nullptr;
  if (!content || !IsBuilt()) return;
  double lines = std::ceil(static_cast<double>(num) / lineLength);
  float w = itemSize.x, h = itemSize.y;
  auto extent = [](float size, float spacing, double count) {
    // There is one gap fewer than there are items: 4 lines of 50 with spacing 10 take 60 * 4 - 10
    // = 230.
    return static_cast<float>((size + spacing) * count - spacing);
  };
  if (orientation == Orientation::Portrait)
    content->SetSizeDelta({extent(w, gap.x, lineLength), extent(h, gap.y, lines)});
  else
    content->SetSizeDelta({extent(w, gap.x, lines), extent(h, gap.y, lineLength)});
  // No clone matches a slot after this, so the next refresh places and renders every visible item
  // again, even where the index is the same.
  for (auto& item : items) {
    item.line = -1;
    item.lineIndex = -1;
  }
  // A shrunken list can leave the scroll position past its last line; go back to the start.
  if (startLine > lines) {
    startLine = 0;
    content->SetAnchoredPosition({0, 0});
  }
}

void ScrollList::RefreshItems() {
  if (!IsBuilt()) return;
  int first = std::max(0, startLine - 1);
  int last = startLine + lineShowCount;
  // Mark and sweep: all clones start as unclaimed, the ranged refresh clears the mark on those it
  // uses, and the loop after it closes the open ones still marked.
  for (auto& item : items) item.idle = true;
  RefreshItems(first, last);
  for (auto& item : items) {
    Engine::UIRect* rect = item.rect.Get();
    if (!rect) {
      // The script destroyed this clone: it holds no slot any more.
      item.open = false;
      item.line = item.lineIndex = -1;
      continue;
    }
    if (!item.idle || !item.open) continue;
    item.open = false;
    rect->GetSceneObject()->SetActive(false);
  }
}

void ScrollList::RefreshItems(int firstLine, int endLine) {
  if (endLine < firstLine || !IsBuilt()) return;
  for (int line = firstLine; line <= endLine; ++line) {
    for (int p = 0; p < lineLength; ++p) {
      // Computed in 64 bits because line times lineLength can pass the int range. Indices only
      // grow in these loops, so the first one past the count ends the whole refresh.
      long long wide = static_cast<long long>(line) * lineLength + p;
      if (wide >= GetItemCount()) return;
      int index = static_cast<int>(wide);
      ScrollItem* item = GetItem(line, p);
      bool render;
      if (item) {
        // A closed clone keeps its slot until it is reused, so it may be found here and only needs
        // opening. One that is still open is not rendered again, which keeps scrolling from
        // raising handleRenderer for items already shown.
        render = !item->open;
      } else {
        item = GetUnopen();
        if (!item) item = CreateItem();
        if (!item) return;
        Place(*item, line, p);
        render = true;
      }
      item->idle = false;
      item->index = index;
      if (Trigger* trigger = item->trigger.Get()) {
        // Set for clones that stay open too. A group on the trigger also makes a Check leave its
        // clicks to the list.
        trigger->group = this;
        trigger->groupIndex = index;
        trigger->SetSelected(index == selectedIndex);
      }
      Engine::UIRect* rect = item->rect.Get();
      if (render && rect) {
        // Set before activation and the event, so that a SetSelectedIndex call made from either
        // already counts this clone as shown.
        item->open = true;
        rect->GetSceneObject()->SetActive(true);
        Raise(handleRenderer, index, rect->GetSceneObject());
      }
    }
  }
}

ScrollItem* ScrollList::GetItem(int line, int lineIndex) {
  for (auto& item : items)
    if (item.line == line && item.lineIndex == lineIndex && item.rect) return &item;
  return nullptr;
}

ScrollItem* ScrollList::GetUnopen() {
  // A clone the script destroyed is never handed out again.
  for (auto& item : items)
    if (!item.open && item.rect) return &item;
  return nullptr;
}

ScrollItem* ScrollList::CreateItem() {
  // The script may destroy the template, or clear itemRenderer, at any time.
  Engine::UIRect* itemTemplate = itemRenderer.Get();
  Engine::ScrollRect* rect = scrollRect.Get();
  Engine::UIRect* content = rect ? rect->GetContent() : nullptr;
  if (!itemTemplate || !content) {
    if (!missingTemplateLogged_)
      Log::ErrorFormat("[ScrollList] '{0}': the item template or the scroll view is gone; no more items are shown",
                       NameOf(*this));
    missingTemplateLogged_ = true;
    return nullptr;
  }
  missingTemplateLogged_ = false;
  Engine::SceneObject* clone = Engine::World::Current().Instantiate(*itemTemplate->GetSceneObject(), content, false);
  ScrollItem item;
  item.rect = dynamic_cast<Engine::UIRect*>(clone->GetTransform());
  item.trigger = clone->GetComponent<Trigger>();
  items.push_back(item);
  // Points into the vector, so it holds only until the next clone is added; the caller uses it for
  // one slot at a time.
  return &items.back();
}

void ScrollList::Place(ScrollItem& item, int line, int lineIndex) {
  item.line = line;
  item.lineIndex = lineIndex;
  Engine::UIRect* rect = item.rect.Get();
  if (!rect) return;
  bool portrait = orientation == Orientation::Portrait;
  float a = static_cast<float>(portrait ? lineIndex : line);
  float b = static_cast<float>(portrait ? line : lineIndex);
  rect->SetLocalPosition({itemPosition.x + (itemSize.x + gap.x) * a, itemPosition.y - (itemSize.y + gap.y) * b, 0});
}

void ScrollList::OnValueChanged(Engine::Vector2) {
  Engine::UIRect* content = scrollRect ? scrollRect->GetContent() : nullptr;
  if (!content || !IsBuilt()) return;
  Engine::Vector2 position = content->GetAnchoredPosition();
  bool portrait = orientation == Orientation::Portrait;
  float step = portrait ? itemSize.y + gap.y : itemSize.x + gap.x;
  if (!(step > 0)) return;
  int line = portrait ? LineAt(position.y + 0.1f, step) : LineAt(0.1f - position.x, step);
  if (line == startLine) return;
  startLine = line;
  RefreshItems();
}

void ScrollList::SetItemCount(int count) {
  num = std::max(0, count);
  if (!scrollRect) return;
  // Assigned directly, without SetSelectedIndex, which could turn -1 into 0; the refresh below
  // updates the triggers.
  selectedIndex = -1;
  // Before the build the count is only stored: the build lays the content out.
  if (!IsBuilt()) return;
  RefreshContainer();
  RefreshItems();
}

void ScrollList::SetSelectedIndex(int index) {
  // With 10 items, 12 becomes 9, and -1 becomes 0 unless switching off is allowed. No event is
  // raised here; handleSelected comes from clicks only.
  int value = index < 0 ? (GetAllowSwitchOff() ? index : 0) : (index < num ? index : num - 1);
  if (value == selectedIndex) return;
  selectedIndex = value;
  for (auto& item : items)
    if (Trigger* trigger = item.trigger.Get()) trigger->SetSelected(item.open && item.index == value);
}

void ScrollList::OnPointerClick(Engine::PointerEventData& eventData) {
  Engine::SceneObject* pressed = eventData.pointerPress.Get();
  if (!pressed) return;
  for (auto& item : items) {
    Engine::UIRect* rect = item.rect.Get();
    if (!rect || rect->GetSceneObject() != pressed) continue;
    // Copied first, since the calls below can run script code that changes the items. The event is
    // raised even when the clicked item was already selected.
    int index = item.index;
    SetSelectedIndex(index);
    Raise(handleSelected, index, pressed);
    return;
  }
}

void ScrollList::Raise(const Engine::Event<int, Engine::SceneObject*>& event, int index, Engine::SceneObject* item) {
  for (const auto& callback : event.Callbacks()) Chief::Invoke(callback, index, item);
}

}  // namespace Vestan::UI
