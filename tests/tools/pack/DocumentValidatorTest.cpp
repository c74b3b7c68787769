/*
 * Checks that the packer validates templates and scenes before it produces output. Each case adds
 * one document to an otherwise sound ContentFixture and packs it: a broken one must raise
 * PackError with the expected text and leave no output folder, while sound ones must pack.
 * Templates go below Assets and scenes below Shipped, so both routes into the packer are covered.
 */
#include <gtest/gtest.h>

#include "tests/tools/pack/ContentFixture.h"
#include "tools/pack/PackError.h"

using Testing::ContentFixture;

namespace {

// A mistake in a template or a scene stops the pack with the message the game would log, naming
// the file; the checker module (every type the game registers) is what the packer loads for it.
TEST(DocumentValidator, AMistakeInADocumentFailsThePackWithTheHostsMessage) {
  const std::string prefab = "Assets/App/Prefabs/ui/bad.prefab";
  const std::string scene = "Shipped/scenes/Bad.json";
  // The messages come in two forms. Faults within a document start with "document" and the quoted
  // file, then the place as a path such as objects[0].components[0].type; a reference to an asset
  // that the content lacks starts with the bare file name.
  struct Case {
    std::string file;
    std::string text;
    std::string message;
  } cases[] = {
      {prefab, R"({"objects": [{"name": "A", "components": [{"type": "Txt"}]}]})",
       "document '" + prefab + "': objects[0].components[0].type: unknown component type 'Txt'"},
      {prefab, R"({"objects": [{"name": "A", "components": [{"type": "Text", "fields": {"x": 1}}]}]})",
       "document '" + prefab + "': objects[0].components[0].fields: no field 'x' in Text"},
      {prefab, R"({"objects": [{"name": "A", "components": [{"type": "Text", "fields": {"fontSize": "big"}}]}]})",
       "document '" + prefab + "': objects[0].components[0].fields.fontSize: expected a whole number"},
      {prefab,
       R"({"objects": [{"name": "A", "children": [{"name": "B",
            "components": [{"type": "AutoUpdate", "fields": {"waitPanel": {"ref": "panel"}}}]}]}]})",
       "document '" + prefab +
           "': objects[0].children[0].components[0].fields.waitPanel: reference to 'panel', which is not in the "
           "document"},
      {prefab, R"({"objects": [{"name": "A"}, {"name": "B"}]})",
       "document '" + prefab + "': objects: a template holds exactly one object, not 2"},
      {prefab,
       R"({"objects": [{"name": "A", "components": [{"type": "Image", "fields": {"sprite": {"asset": "Assets/App/Arts/Gone.png"}}}]}]})",
       prefab + ": objects[0].components[0].fields.sprite.asset: refers to \"Assets/App/Arts/Gone.png\", which is "
                "not in the content"},
      {scene, R"({"objects": [{"name": "A", "transform": {"type": "Nope"}}]})",
       "document '" + scene + "': objects[0].transform.type: unknown transform type 'Nope'"},
      {scene, R"({"objects": [{"name": "A", "components": [{"type": "Image", "fields": {"color": [1]}}]}]})",
       "document '" + scene + "': objects[0].components[0].fields.color: expected an array of 3 to 4 numbers"},
      {scene, R"({"objects": [)", "document '" + scene + "': not JSON: "},
      {scene,
       R"({"objects": [{"name": "A", "components": [{"type": "Image", "fields": {"sprite": {"asset": "Assets/App/Arts/Gone.png"}}}]}]})",
       scene + ": objects[0].components[0].fields.sprite.asset: refers to \"Assets/App/Arts/Gone.png\", which is not "
               "in the content"},
  };
  for (const auto& c : cases) {
    // A new fixture per case gives a new temporary folder, so neither an earlier bad document nor
    // earlier output can affect the result.
    ContentFixture content;
    content.Write(c.file, c.text);
    try {
      content.Pack();
      // Reached only when packing succeeded; the failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "packed " << c.file << ": " << c.text;
    } catch (const Vestan::Pack::PackError& e) {
      // Only the start is compared, because the "not JSON" case ends in the parser's own wording.
      // A message shorter than expected still fails, as substr then returns all of it.
      EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << c.text;
    }
    // Packing would create this folder, so its absence shows that the check came first.
    EXPECT_FALSE(std::filesystem::exists(content.output())) << "the output was touched for " << c.text;
  }
}

// The counterpart to the failing cases: a reference by id and an asset reference both resolve
// here. The scene also holds two top-level objects, which a template may not.
TEST(DocumentValidator, SoundDocumentsPackAsWrittenWithReferencesInside) {
  ContentFixture content;
  // The second object's waitPanel names the first by its id, "panel"; the failing case above uses
  // the same reference without such an object.
  const std::string scene =
      R"({"objects": [{"name": "Panel", "id": "panel", "components": [{"type": "Image",
           "fields": {"sprite": {"asset": "Assets/App/Arts/Icons/Coin.png"}}}]},
         {"name": "Updater", "components": [{"type": "AutoUpdate", "fields": {"waitPanel": {"ref": "panel"}}}]}]})";
  content.Write("Shipped/scenes/Main.json", scene);
  content.Write("Assets/App/Prefabs/ui/label.prefab",
                R"({"objects": [{"name": "L", "transform": {"type": "UIRect"}, "components": [{"type": "Text",
                     "fields": {"text": "hi", "fontSize": 20}}]}]})");
  // A PackError here would fail the test, and that is the whole check for the label template.
  content.Pack();
  // Compares the text exactly, so the line breaks and spacing of the scene must survive; parsing
  // and writing it anew would not pass.
  EXPECT_EQ(content.dir().Read("out/shipped/scenes/Main.json"), scene);
}

}  // namespace
