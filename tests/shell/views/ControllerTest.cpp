/*
 * Checks how a Controller's state drives two things at once: the animator layer that plays the
 * state and the ControlledObjects that are shown or hidden for it. The tests build small scenes by
 * hand, call SetState and read back the animator and the active flags. The two effects are
 * independent, so objects follow the state even where no animation can play. The last test loads
 * controllers from a JSON document, instantiates a copy and lets the View start, which gives each
 * controller its object and applies its stored state.
 */
#include <gtest/gtest.h>

#include "engine/animation/Animator.h"
#include "engine/document/Document.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "shell/views/ControlledObject.h"
#include "shell/views/Controller.h"
#include "shell/views/View.h"
#include "tests/shell/views/ViewFixture.h"

using namespace Engine;
using Vestan::View;
using Vestan::Support::ControlledObject;
using Vestan::Support::Controller;

namespace {

using State = std::optional<std::string>;

class ControllerTest : public Testing::ViewTest {
 protected:
  // states can be missing altogether or be an empty list, and ControlledObject treats the two
  // differently. A null parent is allowed.
  ControlledObject* Page(const std::string& name, std::optional<std::vector<std::string>> states, Transform* parent) {
    auto* page = SceneObject::Create(name, parent)->AddComponent<ControlledObject>();
    page->viewStates = std::move(states);
    return page;
  }

  // Gives one digit per page in list order, so "101" means that the first and third pages are
  // active and the second is not.
  static std::string Shown(const std::vector<ControlledObject*>& pages) {
    std::string out;
    for (auto* p : pages) out += p->GetSceneObject()->IsActive() ? "1" : "0";
    return out;
  }
};

TEST_F(ControllerTest, ControlledObjectsAreShownForTheStatesTheyList) {
  // A page with a list is shown only when the state is in it, so having no state hides it. A page
  // without a list is shown for no state and for the empty state, and hidden for a named one.
  struct Case {
    std::optional<std::vector<std::string>> states;
    State state;
    bool shown;
  } cases[] = {
      {std::vector<std::string>{"a", "b", "c"}, "b", true},
      {std::vector<std::string>{"a", "b", "c"}, "d", false},
      {std::vector<std::string>{"a", "b", "c"}, std::nullopt, false},
      {std::vector<std::string>{"default"}, "default", true},
      {std::vector<std::string>{"default"}, std::nullopt, false},
      {std::vector<std::string>{"default"}, "", false},
      {std::vector<std::string>{}, "", false},
      {std::vector<std::string>{}, "a", false},
      {std::nullopt, std::nullopt, true},
      {std::nullopt, "", true},
      {std::nullopt, "a", false},
  };
  auto* page = Page("page", std::nullopt, nullptr);
  for (const auto& c : cases) {
    page->viewStates = c.states;
    // Starting from the opposite of the expected result means OnStateChanged has to change the
    // flag in every case; a call that did nothing would fail.
    page->GetSceneObject()->SetActive(!c.shown);
    page->OnStateChanged(c.state);
    EXPECT_EQ(page->GetSceneObject()->IsActive(), c.shown) << (c.state ? "'" + *c.state + "'" : "none");
  }
  // A new controlled object lists "default".
  EXPECT_EQ(SceneObject::Create("fresh")->AddComponent<ControlledObject>()->viewStates,
            std::vector<std::string>{"default"});
}

TEST_F(ControllerTest, TwoLayersPlayTheStateOnTheLayerNamedLikeTheController) {
  auto* object = SceneObject::Create("view");
  auto* animator = object->AddComponent<Animator>();
  animator->SetController(ViewController({}));
  std::vector<ControlledObject*> pages = {Page("pageA", std::vector<std::string>{"a"}, object->GetTransform()),
                                          Page("pageB", std::vector<std::string>{"b"}, object->GetTransform()),
                                          Page("pageAB", std::vector<std::string>{"a", "b"}, object->GetTransform())};
  Controller controller;
  for (auto* p : pages) controller.objects.emplace_back(p);

  // Before it has an object the controller only shows and hides.
  controller.SetState("a");
  EXPECT_EQ(StateOf(*animator, 1, {"default", "a", "b"}), "default");
  EXPECT_EQ(Shown(pages), "101");

  controller.gameObject = object;
  controller.SetState("b");
  EXPECT_EQ(StateOf(*animator, 1, {"default", "a", "b"}), "b");
  // Only layer 1 follows the controller; the base layer keeps its own state.
  EXPECT_EQ(StateOf(*animator, 0, {"Idle"}), "Idle");
  EXPECT_EQ(Shown(pages), "011");

  // A state the layer does not have plays nothing; the objects still follow.
  controller.SetState("c");
  EXPECT_EQ(StateOf(*animator, 1, {"default", "a", "b"}), "b");
  EXPECT_EQ(Shown(pages), "000");

  // The same state again: nothing, or with forcedPlay a replay that leaves the objects alone.
  controller.SetState("b");
  // Six frames bring "b" to a tenth of its length, so a replay can be told from no replay: it
  // would put normalizedTime back to 0.
  World::Current().Run(6);
  // Hiding this page by hand turns "011" into "001". If the repeated state reached the objects
  // again, the page would come back.
  pages[1]->GetSceneObject()->SetActive(false);
  controller.SetState("b");
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(1).normalizedTime, 0.1f, 1e-4);
  EXPECT_EQ(Shown(pages), "001");
  controller.forcedPlay = true;
  controller.SetState("b");
  // The forced replay starts from 0, and the page hidden by hand stays hidden.
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(1).normalizedTime, 0);
  EXPECT_EQ(Shown(pages), "001");
}

TEST_F(ControllerTest, AnAnimatorWithOnlyItsBaseLayerNeverPlaysControllerStates) {
  auto* object = SceneObject::Create("view");
  auto* animator = object->AddComponent<Animator>();
  AnimatorController::Layer base;
  // The only layer does have a state "a", so its staying on "default" is not for want of a
  // matching state.
  base.name = "tab";
  base.defaultState = "default";
  base.states = {{"default", 0, {}, {}}, {"a", 1, {}, {}}};
  animator->SetController(std::make_shared<AnimatorController>("one", std::vector<AnimatorController::Layer>{base}));
  auto* page = Page("page", std::vector<std::string>{"a"}, object->GetTransform());
  // The page starts hidden, so finding it active at the end proves that the objects followed
  // although nothing played.
  page->GetSceneObject()->SetActive(false);
  Controller controller;
  controller.objects.emplace_back(page);
  controller.gameObject = object;
  controller.SetState("a");
  EXPECT_EQ(StateOf(*animator, 0, {"default", "a"}), "default");
  EXPECT_TRUE(page->GetSceneObject()->IsActive());
}

TEST_F(ControllerTest, NoneDiffersFromEveryStateAndShowAllShowsEveryObject) {
  Controller controller;
  // Writing the field directly sets the starting state without notifying any object, so the next
  // SetState is a real change.
  controller._state = "default";
  auto* listed = Page("listed", std::vector<std::string>{"default"}, nullptr);
  auto* unlisted = Page("unlisted", std::nullopt, nullptr);
  // The null entry stands between the two pages, so SetState has to pass over it to reach the
  // second one.
  controller.objects = {listed, nullptr, unlisted};
  controller.SetState(std::nullopt);
  EXPECT_FALSE(listed->GetSceneObject()->IsActive());
  EXPECT_TRUE(unlisted->GetSceneObject()->IsActive());
  // The empty string is a state of its own and is stored as such, though neither it nor having no
  // state matches the list {"default"}.
  controller.SetState("");
  EXPECT_EQ(controller.GetState(), "");
  EXPECT_FALSE(listed->GetSceneObject()->IsActive());
  controller.ShowAll();
  // ShowAll ignores the lists: the page appears although the state is still empty.
  EXPECT_TRUE(listed->GetSceneObject()->IsActive());
}

// Controllers read from a document are the view's own, and an instantiated copy gets its own
// controllers over the copied objects.
TEST_F(ControllerTest, ViewStartAppliesDocumentControllersAndCopiesGetTheirOwn) {
  // The root is inactive, so its View does not start when the object is adopted. The refs point at
  // component ids further down in the same document.
  const char* text = R"({"objects": [{"name": "Shop", "active": false, "components": [
      {"type": "View", "fields": {"controllers": [
        {"name": "tab", "_state": "b", "objects": [{"ref": "a"}, {"ref": "b"}]},
        null,
        {"name": "badge", "_state": null, "forcedPlay": true}]}}],
      "children": [
        {"name": "A", "components": [{"type": "ControlledObject", "id": "a", "fields": {"viewStates": ["a"]}}]},
        {"name": "B", "components": [{"type": "ControlledObject", "id": "b", "fields": {"viewStates": ["b"]}}]}]}]})";
  auto roots = Document::ParseObjects(text, "shop.json");
  SceneObject* original = World::Current().Adopt(std::move(roots[0]));
  auto* view = original->GetComponent<View>();
  ASSERT_EQ(view->controllers.size(), 3u);
  // The null keeps its place, so indices match the document, and the lookup of "badge" has to get
  // past it.
  EXPECT_EQ(view->controllers[1], nullptr);
  EXPECT_EQ(view->controllers[2]->_state, std::nullopt);
  EXPECT_TRUE(view->controllers[2]->forcedPlay);
  EXPECT_EQ(view->GetController("badge"), view->controllers[2]);
  EXPECT_EQ(view->GetController("none"), nullptr);

  SceneObject* copy = World::Current().Instantiate(*original);
  // The copy is activated and stepped so that its View starts and applies the stored state "b",
  // which hides A and shows B.
  copy->SetActive(true);
  World::Current().Step();
  auto* copied = copy->GetComponent<View>();
  ASSERT_NE(copied->controllers[0], view->controllers[0]);
  EXPECT_EQ(copied->controllers[0]->gameObject.Get(), copy);
  // The refs were carried over to the copy's own children, so the two views do not switch each
  // other's pages.
  EXPECT_EQ(copied->controllers[0]->objects[0].Get(),
            copy->GetTransform()->Find("A")->GetSceneObject()->GetComponent<ControlledObject>());
  EXPECT_FALSE(copy->GetTransform()->Find("A")->GetSceneObject()->IsActive());
  EXPECT_TRUE(copy->GetTransform()->Find("B")->GetSceneObject()->IsActive());
  // The original never started: its controller has no object yet.
  EXPECT_EQ(view->controllers[0]->gameObject.Get(), nullptr);

  // A bad controller names its place in the document.
  try {
    // The misspelt field "nam" must raise an error and not be ignored.
    Document::ParseObjects(
        R"({"objects": [{"name": "V", "components": [{"type": "View", "fields": {"controllers": [{"nam": "x"}]}}]}]})",
        "bad.json");
    FAIL() << "no error";
  } catch (const DocumentError& e) {
    EXPECT_NE(std::string(e.what()).find("bad.json"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("no field 'nam' in Controller"), std::string::npos) << e.what();
  }
}

}  // namespace
