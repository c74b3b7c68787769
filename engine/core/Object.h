#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/MemoryCharge.h"

namespace Engine {

enum class HideFlags : uint32_t {
  None = 0,
  DontSave = 1,
  HideInHierarchy = 2,
  DontUnloadUnusedAsset = 4,
};
inline HideFlags operator|(HideFlags a, HideFlags b) {
  return static_cast<HideFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
inline bool HasFlag(HideFlags flags, HideFlags f) {
  return (static_cast<uint32_t>(flags) & static_cast<uint32_t>(f)) != 0;
}

// Shared with every weak handle to an object; cleared when the object goes.
struct LifeToken {
  bool alive = true;
};

// Base of scene objects, components and assets.
class Object {
 public:
  Object();
  explicit Object(std::string name);
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Unique for the run; never reused.
  int32_t GetInstanceID() const { return instanceID_; }
  const std::string& GetName() const { return name_; }
  virtual void SetName(std::string name);

  // What this object holds for the script: made while a native call of the script runs, it is
  // counted against the script's memory cap from the start (kBytes for the object itself), and so
  // is the script's data stored into it (ChargeHeld). Given back when the object goes.
  // kBytes is a little more than a scene object, its transform and a component take, each, with
  // their bookkeeping in the world.
  static constexpr size_t kBytes = 320;
  // Script data this object keeps changes from `held` to `bytes` bytes (see MemoryCharge::Change):
  // MemoryLimitError, before anything is copied, when it does not fit under the cap.
  void ChargeHeld(size_t held, size_t bytes, const char* what) { charge_.Change(held, bytes, what); }

  HideFlags hideFlags = HideFlags::None;

  const std::shared_ptr<LifeToken>& Life() const { return life_; }
  // An owning handle to this object when shared pointers own it (assets), else none. A script
  // handle to such an object keeps it alive.
  virtual std::shared_ptr<Object> SharedHandle() { return nullptr; }

 private:
  MemoryCharge charge_;
  int32_t instanceID_;
  std::string name_;
  std::shared_ptr<LifeToken> life_;
};

}  // namespace Engine
