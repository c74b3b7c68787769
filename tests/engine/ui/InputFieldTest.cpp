/*
 * Focuses an input field by a tap, then types and deletes through it, checking the field's text
 * and the label that shows it.
 */
#include "engine/ui/InputField.h"

#include "engine/ui/Text.h"
#include "tests/engine/ui/UIFixture.h"

using namespace Engine;

namespace {

class InputFieldTest : public Testing::UITest {};

TEST_F(InputFieldTest, TypedTextReachesOnlyTheFocusedFieldAndBackspaceTakesWholeCharacters) {
  SceneObject* field = Box("field", {100, 100, 600, 100});
  auto* input = field->AddComponent<InputField>();
  auto* label = Place("label", {100, 100, 600, 100})->AddComponent<Text>();
  // The label covers the field exactly, so it must let the tap through.
  label->SetRaycastTarget(false);
  input->SetTextComponent(label);
  EXPECT_EQ(InputField::Focused(), nullptr);

  Engine::InputSimulator::Finger().Tap({200, 150});
  ASSERT_EQ(InputField::Focused(), input);
  InputField::Focused()->TypeText("h\xC3\xA9");  // "hé"
  InputField::Focused()->TypeText("!");
  EXPECT_EQ(input->GetText(), "h\xC3\xA9!");
  EXPECT_EQ(label->GetText(), "h\xC3\xA9!");
  input->DeleteBackward();
  input->DeleteBackward();
  // Two deletions removed the exclamation mark and the é, though the latter is two bytes.
  EXPECT_EQ(input->GetText(), "h");
  input->DeleteBackward();
  // One deletion more than there are characters: on empty text it does nothing.
  input->DeleteBackward();
  EXPECT_EQ(input->GetText(), "");

  input->DeactivateInputField();
  EXPECT_EQ(InputField::Focused(), nullptr);
}

}  // namespace
