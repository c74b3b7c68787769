#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Asset.h"

namespace Engine {

// The layers and states an animator plays.
class AnimatorController : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::AnimatorController;
  struct Transition {
    std::string to;      // state name in the same layer
    float exitTime = 1;  // normalised time of the source state at which it is taken
  };
  struct State {
    std::string name;
    float length = 0;                     // seconds
    std::vector<std::string> behaviours;  // type names of the state behaviours
    std::vector<Transition> transitions;  // exit transitions, in order
  };
  struct Layer {
    std::string name;
    std::string defaultState;  // the first state when not named
    std::vector<State> states;
    const State* FindState(std::string_view stateName) const {
      for (const auto& s : states)
        if (s.name == stateName) return &s;
      return nullptr;
    }
  };

  AnimatorController(std::string name, std::vector<Layer> layers)
      : Asset(std::move(name)), layers_(std::move(layers)) {}
  AssetKind Kind() const override { return kKind; }

  const std::vector<Layer>& layers() const { return layers_; }
  const Layer* FindLayer(std::string_view layerName) const {
    for (const auto& l : layers_)
      if (l.name == layerName) return &l;
    return nullptr;
  }

 private:
  std::vector<Layer> layers_;
};

}  // namespace Engine
