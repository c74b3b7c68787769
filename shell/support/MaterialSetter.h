#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/Material.h"
#include "engine/scene/Behaviour.h"
#include "engine/tween/TweenCallbacks.h"

namespace Vestan::Support {

// Gives the UI graphic of its object a copy of material of its own and keeps the copy's float
// parameter key at _value x ratio, whoever changes the value (the script, a tween, a document).
// The copy is made once, at creation; a material set later is not taken.
class MaterialSetter : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "MaterialSetter";
  template <class V>
  static void Fields(V& v) {
    v("material", &MaterialSetter::material);
    v("key", &MaterialSetter::key);
    v("ratio", &MaterialSetter::ratio);
  }
  template <class V>
  static void PrivateFields(V& v) {
    v("_value", &MaterialSetter::_value);
    v("_last", &MaterialSetter::_last);
    v("_copy", &MaterialSetter::_copy);
  }

  std::shared_ptr<Engine::Material> material;
  std::string key = "_Value";
  float ratio = 1;

  const std::shared_ptr<Engine::Material>& GetCopyMaterial() const { return _copy; }
  float GetValue() const { return _value; }
  // The value last pushed to the copy.
  float GetLastValue() const { return _last; }
  void SetValue(float value);
  // Pushes start at once, then tweens the value to end with the default easing. A tween already
  // running goes on; both end when the setter is destroyed.
  void TweenValue(float start, float end, float duration, Engine::TweenCallback onComplate = nullptr);
  void UpdateValue();

  void Awake() override;
  void Update() override;

 private:
  float _value = 1;
  float _last = 0;
  // Not saved and kept by unused-asset sweeps; the setter never destroys it.
  std::shared_ptr<Engine::Material> _copy;
};

}  // namespace Vestan::Support
