/*
 * Parses JSON texts into detached object trees and compares their fields, references and assets
 * with what the text says. The fixture registers three behaviours by type name, and their field
 * lists tie JSON keys to members. Some tests then hand a tree to the world or have it copied, to
 * see when hooks run and where references point afterwards. Faulty texts go through both the
 * parser and the check, which have to stop with the same message. The last tests cover the nesting
 * limit, templates of one object and scenes loaded by name from a folder.
 */
#include <gtest/gtest.h>

#include "engine/document/Document.h"
#include "engine/scene/ComponentRegistry.h"
#include "tests/support/TempDir.h"

using namespace Engine;

namespace {

// Has a field of each kind the main test reads: numbers, text, a colour, references to an object,
// a component and a transform, a shared asset and an optional.
class Spinner : public Behaviour {
 public:
  static constexpr std::string_view TypeName = "Spinner";
  template <class V>
  static void Fields(V& v) {
    v("speed", &Spinner::speed);
    v("count", &Spinner::count);
    v("label", &Spinner::label);
    v("tint", &Spinner::tint);
    v("target", &Spinner::target);
    v("partner", &Spinner::partner);
    v("icon", &Spinner::icon);
    v("place", &Spinner::place);
    v("nick", &Spinner::nick);
  }
  float speed = 0;
  int count = 0;
  std::string label;
  Color tint;
  Ref<SceneObject> target;
  Ref<Spinner> partner;
  std::shared_ptr<Object> icon;
  Ref<Transform> place;
  // Starts with a value, so that a null in the document, which empties it, can be told from a
  // field that was left out.
  std::optional<std::string> nick = "unset";
};

// A plain record declaring its fields, held in a list.
struct Stop {
  template <class V>
  static void Fields(V& v) {
    v("at", &Stop::at);
    v("who", &Stop::who);
  }
  // The default is not zero, so a record that leaves this out can be told from one that was given
  // 0.
  float at = -1;
  Ref<Spinner> who;
};

class Route : public Behaviour {
 public:
  static constexpr std::string_view TypeName = "Route";
  template <class V>
  static void Fields(V& v) {
    v("stops", &Route::stops);
  }
  std::vector<Stop> stops;
};

// State the script does not see, still set by documents and carried by copies.
class Safe : public Behaviour {
 public:
  static constexpr std::string_view TypeName = "Safe";
  template <class V>
  static void Fields(V& v) {
    v("label", &Safe::label);
  }
  // Listed apart from the plain fields, yet documents set these by the same "fields" member, under
  // the name given here.
  template <class V>
  static void PrivateFields(V& v) {
    v("_code", &Safe::_code);
  }
  std::string label;
  int Code() const { return _code; }

 private:
  int _code = 0;
};

class DocumentTest : public testing::Test {
 protected:
  // A component type that is not registered is a document error, so the types have to be known
  // before a test parses anything. This runs before each test, so the same types are registered
  // again and again within one process.
  void SetUp() override {
    ComponentRegistry::Register<Spinner>();
    ComponentRegistry::Register<Route>();
    ComponentRegistry::Register<Safe>();
  }
};

// The references run both ways: s1 names kid and s2, which come later in the text, and s2 names
// s1. A reader that looked ids up while reading s1 would not find them yet, so references can be
// settled only once the objects exist. Kid is inactive and s2 disabled, to show that both flags
// are read.
const char* kScene = R"({"objects": [
  {"name": "Main", "id": "main", "layer": 5,
   "transform": {"localPosition": [1, 2, 3], "localRotation": [0, 90, 0], "localScale": [2, 2, 2]},
   "components": [{"type": "Spinner", "id": "s1", "fields": {
       "speed": 1.5, "count": 3, "label": "hi", "tint": [1, 0, 0],
       "target": {"ref": "kid"}, "partner": {"ref": "s2"}, "icon": {"asset": "Assets/icon.png"},
       "place": {"ref": "kid"}, "nick": null}}],
   "children": [
     {"name": "Kid", "id": "kid", "active": false,
      "components": [{"type": "Spinner", "id": "s2", "enabled": false, "fields": {"partner": {"ref": "s1"}, "nick": "k"}}]}
   ]}
]})";

TEST_F(DocumentTest, ReadsObjectsFieldsReferencesAndAssets) {
  auto icon = std::make_shared<Object>("icon");
  // The resolver turns an asset's name and the wanted type into an object. This one ignores the
  // type and knows a single name; null means there is no such asset.
  auto roots = Document::ParseObjects(kScene, "main.json", [&](const std::string& name, std::type_index) {
    return name == "Assets/icon.png" ? icon : nullptr;
  });
  ASSERT_EQ(roots.size(), 1u);
  SceneObject* main = roots[0].get();
  EXPECT_EQ(main->GetLayer(), 5);
  EXPECT_EQ(main->GetTransform()->GetLocalPosition(), (Vector3{1, 2, 3}));
  EXPECT_NEAR(main->GetTransform()->GetLocalEulerAngles().y, 90, 1e-3);
  auto* s1 = main->GetComponent<Spinner>();
  ASSERT_NE(s1, nullptr);
  Transform* kid = main->GetTransform()->Find("Kid");
  ASSERT_NE(kid, nullptr);
  EXPECT_FALSE(kid->GetSceneObject()->IsActive());
  auto* s2 = kid->GetSceneObject()->GetComponent<Spinner>();
  EXPECT_EQ(s1->speed, 1.5f);
  EXPECT_EQ(s1->count, 3);
  EXPECT_EQ(s1->label, "hi");
  // The document gives three numbers for the colour; the alpha left out becomes 1.
  EXPECT_EQ(s1->tint, (Color{1, 0, 0, 1}));
  EXPECT_EQ(s1->target.Get(), kid->GetSceneObject());
  EXPECT_EQ(s1->partner.Get(), s2);
  EXPECT_EQ(s2->partner.Get(), s1);
  EXPECT_FALSE(s2->IsEnabled());
  EXPECT_EQ(s1->nick, std::nullopt);  // null is none
  EXPECT_EQ(s2->nick, "k");
  EXPECT_EQ(s1->icon, icon);
  EXPECT_EQ(s1->place.Get(), kid);  // an object's id names its transform for a transform field
  // Built detached: no hooks until placed.
  EXPECT_FALSE(s1->HasAwoken());
  // The world takes over the root, but the object itself stays where it is, so the pointers taken
  // above remain usable. Adopting wakes s1 at once. s2 is disabled and sits on an inactive object,
  // so it is not woken.
  World::Current().Adopt(std::move(roots[0]));
  EXPECT_TRUE(s1->HasAwoken());
  EXPECT_FALSE(s2->HasAwoken());
}

// With no resolver passed, the icon's name leads to no object. The field stays null and the
// document is still read without an error.
TEST_F(DocumentTest, MissingAssetIsNone) {
  auto roots = Document::ParseObjects(kScene, "main.json");
  EXPECT_EQ(roots[0]->GetComponent<Spinner>()->icon, nullptr);
}

TEST_F(DocumentTest, RecordsAreObjectsOfTheirFieldsAndCopyWithReferencesRemapped) {
  auto roots = Document::ParseObjects(R"({"objects": [{"name": "a", "components": [
      {"type": "Spinner", "id": "s"},
      {"type": "Route", "fields": {"stops": [{"at": 2, "who": {"ref": "s"}}, {}]}}]}]})",
                                      "d.json");
  // The first record sets both members and the second is an empty object. Both must produce an
  // element, so the list has two stops.
  auto* route = roots[0]->GetComponent<Route>();
  ASSERT_EQ(route->stops.size(), 2u);
  EXPECT_EQ(route->stops[0].at, 2);
  EXPECT_EQ(route->stops[0].who.Get(), roots[0]->GetComponent<Spinner>());
  EXPECT_EQ(route->stops[1].at, -1);  // left out: the default
  // The reference in the original points at a component inside the tree being copied. The copy has
  // to point at its own Spinner, or changing one tree would reach into the other.
  SceneObject* copy = World::Current().Instantiate(*roots[0]);
  EXPECT_EQ(copy->GetComponent<Route>()->stops[0].who.Get(), copy->GetComponent<Spinner>());
}

TEST_F(DocumentTest, PrivateFieldsAreReadLikeTheOthersAndCarriedByCopies) {
  auto roots = Document::ParseObjects(
      R"({"objects": [{"name": "a", "components": [{"type": "Safe", "fields": {"label": "x", "_code": 7}}]}]})",
      "d.json");
  auto* safe = roots[0]->GetComponent<Safe>();
  EXPECT_EQ(safe->label, "x");
  EXPECT_EQ(safe->Code(), 7);
  // The copy must carry the private value as well: 7 here, where a fresh component would have 0.
  SceneObject* copy = World::Current().Instantiate(*roots[0]);
  EXPECT_EQ(copy->GetComponent<Safe>()->Code(), 7);
  try {
    Document::ParseObjects(R"({"objects": [{"name": "a", "components": [{"type": "Safe", "fields": {"_x": 1}}]}]})",
                           "d.json");
    ADD_FAILURE() << "an unknown field was read";
  } catch (const DocumentError& e) {
    EXPECT_NE(std::string(e.what()).find("no field '_x' in Safe"), std::string::npos) << e.what();
  }
}

// A place is written as a path of member names and array indexes from the root, such as
// objects[0].children[0]. The table gives just the part of the message that matters to a case, so
// many entries leave out the document's name or the start of the path. A number too large for a
// double, 1e999, already fails as JSON. Numeric ids count as text, so the message quotes '1', and
// the second object to use an id is the one reported.
TEST_F(DocumentTest, BadDocumentsNameTheDocumentAndThePlace) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"{", "document 'd.json': not JSON"},
      {R"({"objects": [{"name": "a", "layer": 1e999}]})", "document 'd.json': not JSON"},
      {R"({"objects": {}})", "document 'd.json': objects: expected an array"},
      {R"({"objects": [{"active": true}]})", "objects[0].name: expected the object's name"},
      {R"({"objects": [{"name": "a", "components": [{"type": "Nope"}]}]})",
       "objects[0].components[0].type: unknown component type 'Nope'"},
      {R"({"objects": [{"name": "a", "components": [{"type": "Spinner", "fields": {"speed": "fast"}}]}]})",
       "objects[0].components[0].fields.speed: expected a number"},
      {R"({"objects": [{"name": "a", "components": [{"type": "Spinner", "fields": {"count": 1.5}}]}]})",
       "fields.count: expected a whole number"},
      {R"({"objects": [{"name": "a", "components": [{"type": "Spinner", "fields": {"sped": 1}}]}]})",
       "fields: no field 'sped' in Spinner"},
      {R"({"objects": [{"name": "a", "children": [{"name": "b", "components": [{"type": "Spinner", "fields": {"target": {"ref": "x"}}}]}]}]})",
       "objects[0].children[0].components[0].fields.target: reference to 'x', which is not in the document"},
      {R"({"objects": [{"name": "a", "id": "a"}, {"name": "b", "components": [{"type": "Spinner", "fields": {"partner": {"ref": "a"}}}]}]})",
       "fields.partner: reference to 'a', which is of another type"},
      {R"({"objects": [{"name": "a", "id": 1}, {"name": "b", "id": 1}]})", "objects[1].id: the id '1' is used twice"},
      {R"({"objects": [{"name": "a", "layer": 40}]})", "objects[0].layer: expected a layer from 0 to 31"},
      {R"({"objects": [{"name": "a", "transform": {"localPosition": [1]}}]})",
       "objects[0].transform.localPosition: expected an array of 2 to 3 numbers"},
      {R"({"objects": [{"name": "a", "colour": 1}]})", "objects[0].colour: unknown member"},
      {R"({"objects": [{"name": "a", "components": [{"type": "Route", "fields": {"stops": [{"when": 1}]}}]}]})",
       "fields.stops[0]: no field 'when' here"},
      {R"({"objects": [{"name": "a", "components": [{"type": "Route", "fields": {"stops": [3]}}]}]})",
       "fields.stops[0]: expected an object of fields"},
  };
  // The parser's message has to contain the table's text, while the check's message has to equal
  // the parser's in full. That is why the parser's message is kept in a variable outside its try
  // block.
  for (const auto& c : cases) {
    std::string read;
    try {
      Document::ParseObjects(c.text, "d.json");
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const DocumentError& e) {
      read = e.what();
      EXPECT_NE(read.find(c.message), std::string::npos) << read << "\nwanted: " << c.message;
    }
    // The check the packer runs stops at the same fault, word for word.
    try {
      Document::Check(c.text, "d.json", false);
      ADD_FAILURE() << "the check let through " << c.text;
    } catch (const DocumentError& e) {
      EXPECT_EQ(std::string(e.what()), read);
    }
  }
}

TEST_F(DocumentTest, CheckReadsASoundDocumentAndMakesNothing) {
  // The root count is taken before the two checks and compared after them, since a check must not
  // put objects into the active scene.
  World& world = World::Current();
  const int before = world.ActiveScene().GetRootCount();
  Document::Check(kScene, "main.json", false);
  // An object's id stands for its transform and its components in the check too.
  Document::Check(R"({"objects": [{"name": "a", "id": "a", "components": [{"type": "Spinner", "id": "s"}],
                      "children": [{"name": "b", "components": [{"type": "Spinner",
                        "fields": {"place": {"ref": "a"}, "partner": {"ref": "a"}}}]}]}]})",
                  "refs.json", true);
  EXPECT_EQ(world.ActiveScene().GetRootCount(), before);
  try {
    // The last argument asks for the rule for templates, under which two root objects are an
    // error. Without it a document may hold several roots.
    Document::Check(R"({"objects": [{"name": "a"}, {"name": "b"}]})", "two.prefab", true);
    ADD_FAILURE() << "a template of two objects passed";
  } catch (const DocumentError& e) {
    EXPECT_STREQ(e.what(), "document 'two.prefab': objects: a template holds exactly one object, not 2");
  }
}

// One object holding the next, `levels` deep.
std::string Nested(int levels) {
  // Each level opens an object and its children array, so one "]}" closes it, and a last "]}"
  // closes the document. Nested(2) gives {"objects": [{"name": "n", "children": [{"name": "n",
  // "children": []}]}]}.
  std::string text = R"({"objects": [)";
  for (int i = 0; i < levels; ++i) text += R"({"name": "n", "children": [)";
  for (int i = 0; i < levels; ++i) text += "]}";
  return text + "]}";
}

TEST_F(DocumentTest, NestingIsCappedWithAnErrorNamingThePlace) {
  // Exactly the limit is still allowed; the error begins one level further down.
  auto deepest = Document::ParseObjects(Nested(Document::kMaxDepth), "d.json");
  ASSERT_EQ(deepest.size(), 1u);
  // One level too many and 20000 levels must give the same message, because reading stops at the
  // first object past the limit, however much lies below it.
  for (int levels : {Document::kMaxDepth + 1, 20000}) {
    try {
      Document::ParseObjects(Nested(levels), "d.json");
      ADD_FAILURE() << "no error for " << levels << " levels";
    } catch (const DocumentError& e) {
      std::string place = "objects[0]";
      // The root is level 1, so the first object that is too deep, at level 257, has 256 children
      // steps in its path.
      for (int i = 1; i < Document::kMaxDepth + 1; ++i) place += ".children[0]";
      EXPECT_EQ(std::string(e.what()), "document 'd.json': " + place + ": objects nest deeper than 256 levels");
    }
  }
}

TEST_F(DocumentTest, TemplateHoldsExactlyOneObject) {
  auto two = nlohmann::json::parse(R"({"objects": [{"name": "a"}, {"name": "b"}]})");
  // ReadTemplate takes JSON that is already parsed and returns the one object itself instead of a
  // list.
  EXPECT_THROW(Document::ReadTemplate(two, "t.json"), DocumentError);
  auto one = nlohmann::json::parse(R"({"objects": [{"name": "a"}]})");
  EXPECT_EQ(Document::ReadTemplate(one, "t.json")->GetName(), "a");
}

TEST_F(DocumentTest, SceneFolderLoadsByNameAndRefusesPaths) {
  Testing::TempDir dir;
  dir.Write("scenes/Game.json", kScene);
  // The source turns a scene's name into a file of that name with .json in the folder, so "Game"
  // loads scenes/Game.json.
  World::Current().SetSceneSource(Document::SceneFolder(dir / "scenes"));
  World::Current().LoadSceneNow("Game");
  EXPECT_NE(SceneObject::Find("Main"), nullptr);
  // This path would lead back to the very file loaded above, so the error comes from refusing a
  // path as a name and not from a file that cannot be found.
  EXPECT_THROW(World::Current().LoadSceneNow("../scenes/Game"), Error);
  EXPECT_THROW(World::Current().LoadSceneNow("Missing"), Error);
}

}  // namespace
