/*
 * Provides a component that logs its hook calls in call order to one journal shared by the whole
 * test program. Tests clear the journal, since nothing here empties it.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/scene/SceneObject.h"

namespace Testing {

// Every hook appends "<tag>.<Hook>" to one shared journal.
inline std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

class Recorder : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "Recorder";
  template <class V>
  static void Fields(V& v) {
    // Only the tag is declared as a field; onUpdate is not.
    v("tag", &Recorder::tag);
  }
  std::string tag = "r";
  std::function<void(Recorder&)> onUpdate;

  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override {
    // Noted before the callback, so the entry remains even if the callback throws.
    Note("Update");
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  void Note(const char* hook) { Journal().push_back(tag + "." + hook); }
};

}  // namespace Testing
