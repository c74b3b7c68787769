#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/FieldCodec.h"
#include "engine/scene/SceneObject.h"
#include "shell/views/ControlledObject.h"

namespace Vestan::Support {

// A named state of one part of a view: setting it plays the animation state of that name on
// the animator layer named like the controller, and shows exactly the controlled objects that
// list the state. A plain record, shared by its owner (a view, a check group) and the script.
class Controller {
 public:
  template <class V>
  static void Fields(V& v) {
    v("name", &Controller::name);
    v("_state", &Controller::_state);
    v("forcedPlay", &Controller::forcedPlay);
    v("objects", &Controller::objects);
  }

  // The animator layer the states play on, and the name views look the controller up by.
  std::string name = "tab";
  std::optional<std::string> _state;
  // Setting the current state again replays its animation.
  bool forcedPlay = false;
  std::vector<Engine::Ref<ControlledObject>> objects;
  // Whose animator plays the states; set by the owning view at its start, never stored.
  Engine::Ref<Engine::SceneObject> gameObject;

  const std::optional<std::string>& GetState() const { return _state; }
  void SetState(const std::optional<std::string>& state);
  void OnStateChanged();
  void Play();
  void ShowAll();
};

}  // namespace Vestan::Support

namespace Engine {

// A controller in a document is an object of its fields ({"name": "tab", "_state": "a",
// "objects": [{"ref": 3}]}); null is none. A copied hierarchy gets controllers of its own whose
// objects are remapped to the copies.
template <>
struct FieldCodec<std::shared_ptr<Vestan::Support::Controller>> {
  using Controller = Vestan::Support::Controller;

  static void Read(const nlohmann::json& j, std::shared_ptr<Controller>& v, const FieldReadContext& ctx) {
    if (j.is_null()) {
      v.reset();
      return;
    }
    if (!j.is_object()) ctx.Fail("expected a controller (an object of fields) or null");
    auto controller = std::make_shared<Controller>();
    size_t matched = 0;
    auto read = [&](std::string_view name, auto Controller::*member) {
      auto it = j.find(std::string(name));
      if (it == j.end()) return;
      ++matched;
      FieldReadContext inner = ctx;
      inner.path = ctx.path + "." + std::string(name);
      FieldCodec<std::remove_cvref_t<decltype((*controller).*member)>>::Read(*it, (*controller).*member, inner);
    };
    Controller::Fields(read);
    if (matched != j.size()) {
      for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        auto find = [&](std::string_view name, auto) { known = known || name == it.key(); };
        Controller::Fields(find);
        if (!known) ctx.Fail("no field '" + it.key() + "' in Controller");
      }
    }
    v = std::move(controller);
  }

  static void Copy(const std::shared_ptr<Controller>& s, std::shared_ptr<Controller>& d, const FieldCopyContext& ctx) {
    if (!s) {
      d.reset();
      return;
    }
    auto copy = std::make_shared<Controller>();
    auto field = [&](std::string_view, auto Controller::*member) {
      FieldCodec<std::remove_cvref_t<decltype((*copy).*member)>>::Copy((*s).*member, (*copy).*member, ctx);
    };
    Controller::Fields(field);
    d = std::move(copy);
  }

  static std::string Doc() {
    std::string out = "{";
    auto doc = [&](std::string_view name, auto Controller::*member) {
      using M = std::remove_cvref_t<decltype(std::declval<Controller&>().*member)>;
      out += (out.size() > 1 ? ", \"" : "\"") + std::string(name) + "\": " + FieldCodec<M>::Doc();
    };
    Controller::Fields(doc);
    return out + "}, or null";
  }
  static nlohmann::json Default(const std::shared_ptr<Controller>&) { return nullptr; }
};

}  // namespace Engine
