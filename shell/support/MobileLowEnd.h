#pragma once

#include <string_view>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "shell/support/MobileLowFit.h"

namespace Vestan::Support {

// Low-end fitting: while a component is enabled its fits are applied, in order; disabling it
// undoes them. At creation each component enables itself exactly when low-end mode is on.
class MobileLowEnd : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "MobileLowEnd";
  template <class V>
  static void Fields(V& v) {
    v("fits", &MobileLowEnd::fits);
  }

  // Low-end mode; read when a component is created.
  static bool enable;

  std::vector<MobileLowFit> fits;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Apply(bool lowEnd);
};

}  // namespace Vestan::Support
