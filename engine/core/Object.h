#pragma once

#include <cstdint>
#include <memory>
#include <string>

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
  virtual void SetName(std::string name) { name_ = std::move(name); }

  HideFlags hideFlags = HideFlags::None;

  const std::shared_ptr<LifeToken>& Life() const { return life_; }
  // An owning handle to this object when shared pointers own it (assets), else none. A script
  // handle to such an object keeps it alive.
  virtual std::shared_ptr<Object> SharedHandle() { return nullptr; }

 private:
  int32_t instanceID_;
  std::string name_;
  std::shared_ptr<LifeToken> life_;
};

}  // namespace Engine
