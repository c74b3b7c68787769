/*
 * Drives a scroll list through its setters, scrolling, simulated touches, Lua and a parsed
 * document, and checks which clones it opens, where they lie and what it reports. The fixture's
 * MakeList builds the screen and the list and runs the first frame; its handlers then fill
 * rendered, selected and reports, which the tests compare and clear between steps. Most
 * expectations follow from one window: the lines that fit the viewport, plus one line before the
 * first visible line and one after the last, where such lines exist. Changes of scroll position or
 * viewport size reach the list in a World step, whereas a new count or selection shows at once.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/document/Document.h"
#include "engine/input/InputSimulator.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UITypes.h"
#include "shell/ui/Button.h"
#include "shell/ui/Check.h"
#include "shell/ui/CheckGroup.h"
#include "shell/ui/UIControlTypes.h"
#include "shell/views/ControlledObject.h"
#include "tests/shell/ui/ScrollListFixture.h"

using namespace Engine;
using Vestan::UI::Orientation;
using Vestan::UI::ScrollList;

namespace {

using ScrollListTest = Testing::ScrollListTest;

// The viewport is 1000 pixels high and an item 100, so ten lines fit and an eleventh waits below
// the edge. There is no line above index 0 yet, hence 11 clones and not 12. Content hangs from its
// top, so index 3 lies at y -300.
TEST_F(ScrollListTest, FillsTheWindowAndOneLineMoreFromClonesOfTheHiddenTemplate) {
  MakeList({});
  EXPECT_FALSE(itemTemplate->GetSceneObject()->IsActive());
  EXPECT_EQ(list->lineLength, 1);
  EXPECT_EQ(list->lineShowCount, 10);
  EXPECT_EQ(rendered, Range(0, 10));
  EXPECT_EQ(list->items.size(), 11u);
  EXPECT_EQ(content->GetSizeDelta(), (Vector2{1080, 5000}));
  for (const auto& item : list->items) {
    EXPECT_EQ(item.rect->GetParent(), content);
    EXPECT_EQ(item.rect->GetLocalPosition(), (Vector3{0, -100.0f * item.index, 0})) << item.index;
    EXPECT_EQ(item.rect->GetSceneObject()->IsActive(), item.open);
    EXPECT_EQ(item.trigger->groupIndex, item.index);
  }
}

// The gap counts between lines but not after the last: seven items at three per row are three
// rows, 3 * 120 - 20 = 340 high. An empty list therefore comes out at 0 * 120 - 20 = -20. The
// expected lineShowCount matches the viewport length over the bare item size, rounded up: 1080 /
// 200 gives 6 columns.
TEST_F(ScrollListTest, LinesAreRowsOrColumnsWithGapsAndFixedCounts) {
  struct Case {
    const char* name;
    Options options;
    int lineLength, lineShowCount;
    Vector2 contentSize;
    Vector3 lastPosition;  // of the clone showing the last index
  } cases[] = {
      // Three per row fit 1080: seven items are three rows, the last alone in slot (2, 0).
      {"grid", Items(7, {300, 100}, {10, 20}), 3, 10, {920, 340}, {0, -240, 0}},
      {"fixed", Items(7, {300, 100}, {}, 2), 2, 10, {600, 400}, {0, -300, 0}},
      // Columns of four 250-pixel items in the 1000-pixel viewport, six columns across.
      {"landscape",
       Items(10, {200, 250}, {5, 0}, 0, Orientation::Landscape),
       4,
       6,
       {205 * 3 - 5, 1000},
       {410, -250, 0}},
      {"empty", Items(0, {1080, 100}, {0, 20}), 1, 10, {1080, -20}, {}},
  };
  for (const auto& c : cases) {
    // The reset and the second SetUp start the fixture over within one test. The rendered list is
    // a plain member that survives both, so it has to be emptied by hand or the previous case's
    // indices would fail the comparison.
    ResetRegistry::ResetAll();
    SetUp();
    rendered.clear();
    MakeList(c.options);
    EXPECT_EQ(list->lineLength, c.lineLength) << c.name;
    EXPECT_EQ(list->lineShowCount, c.lineShowCount) << c.name;
    EXPECT_EQ(content->GetSizeDelta(), c.contentSize) << c.name;
    // Each case has fewer lines than its window, so every index is rendered once. For a count of 0
    // the range runs from 0 to -1 and is empty.
    EXPECT_EQ(rendered, Range(0, c.options.count - 1)) << c.name;
    for (const auto& item : list->items) {
      if (item.index == c.options.count - 1) {
        EXPECT_EQ(item.rect->GetLocalPosition(), c.lastPosition) << c.name;
      }
    }
  }
}

TEST_F(ScrollListTest, ScrollingRecyclesClonesAndNeverShowsAnIndexPastTheEnd) {
  MakeList({});
  // Ten shown lines, one before and one after, with one item each: 12 slots.
  size_t slots = (list->lineShowCount + 2) * list->lineLength;
  for (int line = 1; line <= 39; ++line) {
    rendered.clear();
    ScrollTo({0, 100.0f * line});
    ASSERT_EQ(list->startLine, line);
    EXPECT_EQ(OpenIndices(), Range(line - 1, std::min(line + 10, 49))) << line;
    EXPECT_EQ(rendered, line + 10 <= 49 ? std::vector<int>{line + 10} : std::vector<int>{}) << line;
  }
  EXPECT_LE(list->items.size(), 2 * slots);
  // The pool settles at 13 clones although 50 indices have passed through it.
  EXPECT_EQ(list->items.size(), slots + 1);
  // Within the same line a position change changes nothing.
  rendered.clear();
  ScrollTo({0, 3920});
  EXPECT_TRUE(rendered.empty());
  EXPECT_EQ(list->startLine, 39);

  // Pulled past its end (elastic overscroll): never an index at or past the count.
  ScrollTo({0, 4000 + 300});
  // The content is 5000 high in a viewport of 1000, so it ends at 4000 and this position lies 300
  // beyond. The start line runs on past 40, but lines after index 49 must get no open clone.
  ASSERT_FALSE(OpenIndices().empty());
  for (int index : OpenIndices()) EXPECT_LT(index, 50);
  EXPECT_EQ(OpenIndices().back(), 49);
  EXPECT_GT(list->startLine, 40);
}

// A new count invalidates what the clones show, so even an index that stays visible is rendered
// again, and the selection of 31 falls back to -1 although 45 items still include it.
TEST_F(ScrollListTest, ChangingTheCountRendersEveryVisibleItemAgainAndClearsTheSelection) {
  MakeList({});
  ScrollTo({0, 3000});
  list->SetSelectedIndex(31);
  rendered.clear();

  // Still within the lines: the same window, rendered again into fresh slots.
  list->SetItemCount(45);
  EXPECT_EQ(list->startLine, 30);
  EXPECT_EQ(list->GetSelectedIndex(), -1);
  EXPECT_EQ(rendered, Range(29, 40));
  EXPECT_EQ(OpenIndices(), Range(29, 40));
  EXPECT_LE(list->items.size(), 2u * 12);

  // Fewer lines than the window's start: back to the top.
  rendered.clear();
  list->SetItemCount(5);
  EXPECT_EQ(list->startLine, 0);
  EXPECT_EQ(content->GetAnchoredPosition(), (Vector2{0, 0}));
  EXPECT_EQ(content->GetSizeDelta(), (Vector2{1080, 500}));
  EXPECT_EQ(rendered, Range(0, 4));
  EXPECT_EQ(OpenIndices(), Range(0, 4));

  rendered.clear();
  list->SetItemCount(0);
  EXPECT_TRUE(rendered.empty());
  EXPECT_TRUE(OpenIndices().empty());
  EXPECT_EQ(content->GetSizeDelta(), (Vector2{1080, 0}));
  // A negative count is stored as 0.
  list->SetItemCount(-3);
  EXPECT_EQ(list->GetItemCount(), 0);
  EXPECT_LE(list->items.size(), 2u * 12);
}

// A screen turned or a layout changed by the script after the build: the next frame fits the
// lines to the new window, from the same first line, and hands the clones out again.
TEST_F(ScrollListTest, AResizedListFitsItsLinesToTheNewWindowOnTheNextFrame) {
  MakeList({});
  ScrollTo({0, 500});
  ASSERT_EQ(list->startLine, 5);
  UIRect* viewport = scroll->GetViewRect();
  // Stretched anchors with no size delta tie the viewport to the list's own rectangle, so resizing
  // the list in the loop resizes the window.
  viewport->SetAnchorMin({0, 0});
  viewport->SetAnchorMax({1, 1});
  viewport->SetSizeDelta({0, 0});
  viewport->SetAnchoredPosition({0, 0});
  auto* rect = static_cast<UIRect*>(listObject->GetTransform());
  struct Case {
    float height;
    int lineShowCount;
  } cases[] = {{1600, 16}, {450, 5}, {1000, 10}};
  // A height of 450 holds four and a half lines and counts as 5, so the open clones are 4 to 10.
  // Each case differs from the count before it (10, 16, 5, 10), which is what lets the first check
  // tell that nothing happens ahead of the frame.
  for (const auto& c : cases) {
    rect->SetSizeDelta({1080, c.height});
    EXPECT_NE(list->lineShowCount, c.lineShowCount) << c.height;  // not before the frame
    rendered.clear();
    World::Current().Step();
    EXPECT_EQ(list->lineShowCount, c.lineShowCount) << c.height;
    EXPECT_EQ(list->startLine, 5) << c.height;
    EXPECT_EQ(OpenIndices(), Range(4, 5 + c.lineShowCount)) << c.height;
    EXPECT_EQ(rendered, Range(4, 5 + c.lineShowCount)) << c.height;
    for (const auto& item : list->items)
      if (item.open) {
        EXPECT_EQ(item.rect->GetLocalPosition().y, -100.0f * item.index) << c.height;
      }
  }
  // The largest window had 16 lines and one on either side, 18 slots; the bound is twice that.
  EXPECT_LE(list->items.size(), 2u * 18);
  // A frame without a change builds nothing again.
  rendered.clear();
  World::Current().Step();
  EXPECT_TRUE(rendered.empty());
}

// An index too large becomes the last one, 99 of 10 items giving 9, and on an empty list that is
// -1. A negative index becomes 0 unless switching off is allowed, in which case it is stored
// unchanged, -5 included.
TEST_F(ScrollListTest, SelectionIsClampedAndShownOnTheItemToggles) {
  struct Case {
    int count;
    bool allowNone;
    int set, stored;
  } cases[] = {
      {10, false, 99, 9}, {10, false, 4, 4},  {10, false, -5, 0},
      {10, true, -5, -5}, {0, false, 99, -1}, {0, true, -1, -1},
  };
  MakeList(Items(10));
  for (const auto& c : cases) {
    // Clamping depends on both the count and the switch, so they are set ahead of the index.
    list->SetItemCount(c.count);
    list->SetAllowSwitchOff(c.allowNone);
    list->SetSelectedIndex(c.set);
    EXPECT_EQ(list->GetSelectedIndex(), c.stored) << c.count << " items, " << c.set;
  }

  // The item template's toggle shows the selection; a clamped value is the one shown.
  ResetRegistry::ResetAll();
  SetUp();
  MakeList(Items(10));
  // The toggles go straight onto the clones already built and start off, so one that is on
  // afterwards was switched by the list.
  for (auto& item : list->items) {
    auto* toggle = item.rect->GetSceneObject()->AddComponent<Toggle>();
    toggle->SetIsOn(false);
  }
  list->SetSelectedIndex(99);
  for (const auto& item : list->items)
    EXPECT_EQ(item.rect->GetSceneObject()->GetComponent<Toggle>()->IsOn(), item.open && item.index == 9) << item.index;
  // Setting the current value again changes nothing.
  list->items[0].trigger->SetSelected(true);
  list->SetSelectedIndex(9);
  EXPECT_TRUE(list->items[0].trigger->IsSelected());
}

TEST_F(ScrollListTest, AClickReportsToTheViewWithTheIndexThenSelects) {
  MakeList({});
  list->SetSelectedIndex(0);
  // Item 2 covers the screen's rows 1620 to 1720.
  InputSimulator::Finger().Tap({540, 1650});
  // The sender is named by the index its clone was last rendered with, and the list has added that
  // index to the template's data: "buy" becomes "buy#2".
  EXPECT_EQ(reports, (std::vector<std::string>{"#2,OnClick,buy#2"}));
  EXPECT_EQ(selected, (std::vector<std::string>{"2,#2"}));
  EXPECT_EQ(list->GetSelectedIndex(), 2);
  for (const auto& item : list->items) EXPECT_EQ(item.trigger->IsSelected(), item.index == 2) << item.index;

  // Without data the index alone is reported.
  for (auto& item : list->items) item.trigger->data.clear();
  // The list's top is at 1920, so this touch is 570 pixels down, within item 5.
  InputSimulator::Finger().Tap({540, 1350});
  EXPECT_EQ(reports.back(), "#5,OnClick,#5");
  EXPECT_EQ(selected.back(), "5,#5");
}

// The finger moves up 300 pixels while on an item. At least 270 of them must reach the content,
// which puts the start line at 2 or later, and the touch must no longer count as a click on the
// item where it began.
TEST_F(ScrollListTest, ADragOnAnItemScrollsTheListAndSwallowsTheClick) {
  MakeList({});
  InputSimulator::Finger().Drag({540, 1450}, {540, 1750}, 10);
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(selected.empty());
  EXPECT_GE(content->GetAnchoredPosition().y, 270);
  EXPECT_GE(list->startLine, 2);
  EXPECT_EQ(OpenIndices().front(), list->startLine - 1);
}

TEST_F(ScrollListTest, ItemsWithoutATriggerAreFilledButNotSelectable) {
  Options bare = Items(3);
  bare.trigger = false;
  MakeList(bare);
  EXPECT_EQ(rendered, Range(0, 2));
  // This touch lands on item 0, which covers 1820 to 1920, so it is the lack of a trigger that
  // keeps the selection silent.
  InputSimulator::Finger().Tap({540, 1850});
  EXPECT_TRUE(selected.empty());
}

// The first frame finds no itemRenderer and sets nothing up: scrollRect stays null although the
// object has that component. Later setters just keep their values.
TEST_F(ScrollListTest, WithoutATemplateTheListIsInertAndOnlyStoresValues) {
  SceneObject* object = UIRect::CreateObject("List");
  object->AddComponent<ScrollRect>();
  auto* inert = object->AddComponent<ScrollList>();
  World::Current().Step();
  inert->SetItemCount(5);
  inert->SetSelectedIndex(3);
  EXPECT_EQ(inert->GetItemCount(), 5);
  EXPECT_EQ(inert->GetSelectedIndex(), 3);
  EXPECT_TRUE(inert->items.empty());
  EXPECT_EQ(inert->scrollRect.Get(), nullptr);
}

TEST_F(ScrollListTest, ATemplateSetBeforeTheFirstFrameStillBuilds) {
  // As a script does: add the list, then give it its template.
  SceneObject* object = UIRect::CreateObject("Late");
  auto* late = object->AddComponent<ScrollRect>();
  late->SetContent(static_cast<UIRect*>(UIRect::CreateObject("Content", object->GetTransform())->GetTransform()));
  auto* lateList = object->AddComponent<ScrollList>();
  lateList->itemRenderer = static_cast<UIRect*>(UIRect::CreateObject("Row", object->GetTransform())->GetTransform());
  lateList->SetItemCount(2);
  // The build waits for the first frame rather than for AddComponent, so a template and a count
  // given in between are still in time.
  World::Current().Step();
  EXPECT_FALSE(lateList->itemRenderer->GetSceneObject()->IsActive());
  EXPECT_EQ(lateList->items.size(), 2u);
}

TEST_F(ScrollListTest, LuaFillsItemsAndHearsSelectionsThroughTheEvents) {
  ScopedLogCapture log;
  // The list starts empty so that the script's handlers are added before anything is rendered.
  MakeList(Items(0));
  auto domain = MakeDomain();
  SetGlobal(*domain, "list", list);
  domain->Run(R"(
    list.handleRenderer:Add(function(index, item)
      record[#record + 1] = 'render,' .. index
      if index == 1 then error('cannot fill') end
    end)
    list.handleSelected:Add(function(index, item) record[#record + 1] = 'selected,' .. index end)
    list.ItemCount = 3
    list.SelectedIndex = 99
    record[#record + 1] = 'index,' .. list.SelectedIndex .. ',' .. list.ItemCount .. ',' .. list.num
    record[#record + 1] = 'portrait,' .. tostring(list.orientation == Vestan.UI.Orientation.Portrait)
  )",
              "fill");
  // The error raised for index 1 is logged and index 2 is rendered all the same. Setting
  // SelectedIndex from the script stores the clamped 2 without calling handleSelected; only the
  // tap further down does that.
  EXPECT_EQ(Record(*domain),
            (std::vector<std::string>{"render,0", "render,1", "render,2", "index,2,3,3", "portrait,true"}));
  EXPECT_TRUE(log->Contains(LogLevel::Error, "Invoke(2) ERROR!\n1\n")) << log->All();
  InputSimulator::Finger().Tap({540, 1850});
  EXPECT_EQ(Record(*domain).back(), "selected,0");
}

TEST_F(ScrollListTest, AListWhoseTemplateTheScriptTookAwayStopsGrowingInsteadOfCrashing) {
  // Destroying the template, or clearing itemRenderer, then asking for more items than the
  // pool holds: the list keeps the clones it has, logs once and shows no more.
  for (const char* takeAway : {"Engine.World.Destroy(list.itemRenderer.gameObject)", "list.itemRenderer = nil"}) {
    SCOPED_TRACE(takeAway);
    ScopedLogCapture log;
    MakeList(Items(2));
    World::Current().Step();
    auto domain = MakeDomain();
    SetGlobal(*domain, "list", list);
    domain->Run(takeAway, "take");
    // A frame passes before the count grows, so the list meets a template that is already gone.
    World::Current().Step();
    domain->Run("list.ItemCount = 40 list.ItemCount = 50", "grow");
    // The list is asked for 40 and then 50 items, yet it keeps its two clones and the second
    // request adds no second error. The log is captured anew for each way of taking the template.
    EXPECT_EQ(list->items.size(), 2u);
    EXPECT_EQ(log->Count(LogLevel::Error), 1u) << log->All();
    EXPECT_TRUE(log->Contains(LogLevel::Error, "the item template or the scroll view is gone")) << log->All();
  }
}

}  // namespace

namespace {

TEST_F(ScrollListTest, DocumentsConfigureTheListAndTheChecks) {
  // The type names in the document have to be registered before it is parsed.
  Engine::RegisterUITypes();
  Vestan::UI::RegisterUIControlTypes();
  auto roots = Document::ParseObjects(R"({"objects": [{"name": "Panel", "transform": {"type": "UIRect"},
    "components": [
      {"type": "ScrollList", "fields": {"itemRenderer": {"ref": "item"}, "fixedCount": 2, "gap": [4, 6], "num": 12,
                                        "orientation": 1, "allowSwitchOff": true}},
      {"type": "CheckGroup", "fields": {"chooseOne": false,
                                        "controller": {"name": "x", "forcedPlay": true, "objects": [{"ref": "page"}]}}},
      {"type": "Vestan.UI.Button", "fields": {"textField": {"ref": "label"}, "interactable": false}}],
    "children": [
      {"name": "Item", "id": "item", "transform": {"type": "UIRect"}},
      {"name": "Label", "transform": {"type": "UIRect"}, "components": [{"type": "Text", "id": "label"}]},
      {"name": "Page", "components": [{"type": "ControlledObject", "id": "page", "fields": {"viewStates": null}}]},
      {"name": "Option", "transform": {"type": "UIRect"}, "components": [{"type": "Check", "fields": {"isOn": false}}]}]}]})",
                                      "panel.json");
  ASSERT_EQ(roots.size(), 1u);
  SceneObject* panel = roots[0].get();
  auto* scrollList = panel->GetComponent<ScrollList>();
  ASSERT_NE(scrollList, nullptr);
  // The references name ids of children written further down in the document, so they can only be
  // resolved once the whole tree has been read.
  EXPECT_EQ(scrollList->itemRenderer.Get(), panel->GetTransform()->Find("Item"));
  EXPECT_EQ(scrollList->fixedCount, 2);
  EXPECT_EQ(scrollList->gap, (Vector2{4, 6}));
  EXPECT_EQ(scrollList->num, 12);
  EXPECT_EQ(scrollList->orientation, Orientation::Landscape);
  EXPECT_TRUE(scrollList->GetAllowSwitchOff());
  auto* group = panel->GetComponent<Vestan::UI::CheckGroup>();
  EXPECT_FALSE(group->chooseOne);
  EXPECT_EQ(group->controller->name, "x");
  EXPECT_TRUE(group->controller->forcedPlay);
  auto* page = panel->GetTransform()->Find("Page")->GetSceneObject()->GetComponent<Vestan::Support::ControlledObject>();
  EXPECT_EQ(group->controller->objects.at(0).Get(), page);
  EXPECT_EQ(page->viewStates, std::nullopt);
  auto* button = panel->GetComponent<Vestan::UI::Button>();
  EXPECT_FALSE(button->IsInteractable());
  EXPECT_EQ(button->textField.Get(), panel->GetTransform()->Find("Label")->GetSceneObject()->GetComponent<Text>());
  EXPECT_FALSE(panel->GetTransform()->Find("Option")->GetSceneObject()->GetComponent<Vestan::UI::Check>()->IsOn());
}

}  // namespace
