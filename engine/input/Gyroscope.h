#pragma once

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace Engine {

// What the device's gyroscope reports; rates in radians per second.
struct GyroscopeReading {
  Quaternion attitude = Quaternion::identity();
  Vector3 rotationRate;
  Vector3 rotationRateUnbiased;
  Vector3 gravity{0, -1, 0};
  Vector3 userAcceleration;
};

// The gyroscope as seen in the current frame. It reads as at rest until enabled, as a device
// keeps it off to save power.
class Gyroscope {
 public:
  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }

  Quaternion attitude() const { return Current().attitude; }
  Vector3 rotationRate() const { return Current().rotationRate; }
  Vector3 rotationRateUnbiased() const { return Current().rotationRateUnbiased; }
  Vector3 gravity() const { return Current().gravity; }
  Vector3 userAcceleration() const { return Current().userAcceleration; }

  // Called by the input sample.
  void SetReading(const GyroscopeReading& reading) { reading_ = reading; }

 private:
  const GyroscopeReading& Current() const {
    static const GyroscopeReading atRest;
    return enabled_ ? reading_ : atRest;
  }
  bool enabled_ = false;
  GyroscopeReading reading_;
};

}  // namespace Engine
