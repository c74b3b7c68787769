/*
 * Checks the generated Markdown references for scripts and content documents against sample rows
 * and against the copies kept in the docs folder. The script part binds a small class into a fresh
 * domain to test how each kind of member is written, then compares the game's full reference with
 * its file. The content part does both checks on one generated text. A change to a binding or
 * document field that alters the output therefore needs its docs file regenerated.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/core/Event.h"
#include "engine/scene/Behaviour.h"
#include "engine/script/ClassBuilder.h"
#include "engine/script/ScriptDomain.h"
#include "host/ApiReference.h"
#include "host/ContentReference.h"
#include "tests/support/TempDir.h"

namespace {

using Testing::ReadFile;
using Testing::SourceDir;

namespace fs = std::filesystem;

// A sample with members of each kind to bind. `speed` is listed through Fields, which is why its
// row says it is also in documents, and `lap` is bound with a getter only, so it must appear as
// read-only.
struct Mover : Engine::Behaviour {
  float speed = 1;
  Engine::Event<int, std::string> onArrived;
  static inline int count = 0;
  template <class V>
  static void Fields(V& v) {
    v("speed", &Mover::speed);
  }
  bool MoveTo(Engine::Vector2, float) { return true; }
  int Lap() const { return 0; }
};

// Each kind of member appears with its parameters and type, bound classes by their script names.
TEST(ApiReference, ListsEveryKindOfMemberAsBound) {
  Engine::ScriptDomain domain;
  // Only the signatures matter for the rows: int becomes int32, std::string becomes string and a
  // Mover pointer becomes Game.Mover. The lambda for Find can therefore return null.
  Engine::ClassBuilder<Mover>(domain, "Game.Mover")
      .Base<Engine::Behaviour>()
      .Fields()
      .Method("MoveTo", &Mover::MoveTo)
      .Property("lap", &Mover::Lap)
      .Event("onArrived", &Mover::onArrived)
      .StaticField("count", &Mover::count)
      .StaticMethod("Find", [](const std::string&) -> Mover* { return nullptr; });
  const std::string md = Host::ApiReference::Markdown(domain);
  for (const char* row : {
           "## Game.Mover\n\nEngine object (weak handle); base [Engine.Behaviour](#enginebehaviour).",
           "| field | `mover.speed` | `float` | read-write; also in documents |",
           "| method | `mover:MoveTo(Engine.Vector2, float)` | `bool` | |",
           "| property | `mover.lap` | `int32` | read-only |",
           "| event | `mover.onArrived:Add(f)` / `:Remove(f)` | `function(int32, string)` | |",
           "| setting | `Game.Mover.count` | `int32` | class-wide, read-write |",
           "| function | `Game.Mover.Find(string)` | `Game.Mover` | |",
       }) {
    EXPECT_NE(md.find(row), std::string::npos) << row << "\n" << md;
  }
}

// The checked-in reference is what the bindings declare now.
TEST(ApiReference, TheCheckedInReferenceIsCurrent) {
  // The whole texts must match, whitespace included. Comparing inside EXPECT_TRUE makes a failure
  // print the hint instead of both documents.
  const std::string checkedIn = ReadFile(SourceDir() / "docs/script-api.md");
  EXPECT_TRUE(checkedIn == Host::ApiReference::GameMarkdown())
      << "docs/script-api.md is stale: regenerate it with `build/host/vestan api > docs/script-api.md`";
}

// The content reference shows each field of a type in the form documents write it, with the
// default a document starts from, and it is current.
TEST(ContentReference, ListsEveryFieldWithItsFormAndDefaultAndIsCurrent) {
  const std::string md = Host::ContentReference::GameMarkdown();
  for (const char* row : {
           "| `sizeDelta` | [x, y] | `[100.0,100.0]` |  |",
           "| `text` | text | `\"\"` |  |",
           "| `raycastTarget` | true or false | `true` |  |",
           "| `sprite` | {\"asset\": name}, or null | `null` |  |",
           // the asset payloads' members
           "| `border` | [left, bottom, right, top] in pixels |  |",
           "| `format` | text: one of ARGB32, RGB565, R8, ARGBHalf | `\"ARGB32\"` |  |",
           "| `depth` | whole number: 0, 16 or 24 | `24` | depth buffer bits |",
       }) {
    // A row may match anywhere in the document, so this does not tie a field to a particular type.
    EXPECT_NE(md.find(row), std::string::npos) << row;
  }
  const std::string checkedIn = ReadFile(SourceDir() / "docs/content-format.md");
  EXPECT_TRUE(checkedIn == md)
      << "docs/content-format.md is stale: regenerate it with `build/host/vestan api --content > docs/content-format.md`";
}

}  // namespace
