/*
 * Makes the shell's single registration call, then looks up a fixed list of type names in the
 * component registry and expects an entry for each.
 */
#include <gtest/gtest.h>

#include "engine/scene/ComponentRegistry.h"
#include "shell/app/ShellTypes.h"

namespace {

// Scenes and templates name these types; each folder's registration must be part of the one call.
TEST(ShellTypes, EveryFolderRegistersItsDocumentTypes) {
  App::ShellTypes::RegisterAll();
  // A null from Find means the name is unknown. EXPECT lets the loop run on, so one run reports
  // each missing type by name.
  for (const char* name : {"UIRect",       "Canvas",
                           "Animator",     "Camera",
                           "AudioSource",  "SkeletonGraphic",
                           "Loader",       "Game",
                           "Enter",        "AutoUpdate",
                           "View",         "Trigger",
                           "ScrollList",   "Check",
                           "CheckGroup",   "FlowLayoutGroup",
                           "RectRelation", "PaintingBoard",
                           "ClickPlay",    "VideoPlayer",
                           "VideoTrigger", "Egg",
                           "FPS",          "Screenshot"})
    EXPECT_NE(Engine::ComponentRegistry::Find(name), nullptr) << name;
}

}  // namespace
