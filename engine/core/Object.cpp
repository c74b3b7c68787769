/*
 * Charges a name before it is stored, and marks the life token dead on destruction so weak handles
 * read none.
 */
#include "engine/core/Object.h"

namespace Engine {

namespace {
int32_t NextInstanceID() {
  static int32_t next = 0;
  return ++next;
}
}  // namespace

Object::Object() : instanceID_(NextInstanceID()) {
  ChargeHeld(0, kBytes, "an object");
  life_ = std::make_shared<LifeToken>();
}

Object::Object(std::string name) : Object() {
  // The delegated constructor is complete, so a throw here runs ~Object.
  ChargeHeld(0, name.size(), "a name");
  name_ = std::move(name);
}

void Object::SetName(std::string name) {
  ChargeHeld(name_.size(), name.size(), "a name");
  name_ = std::move(name);
}

Object::~Object() { life_->alive = false; }

}  // namespace Engine
