/*
 * Numbers objects from 1 upwards and clears each one's life token on destruction, so weak handles
 * read as none.
 */
#include "engine/core/Object.h"

namespace Engine {

namespace {
int32_t NextInstanceID() {
  static int32_t next = 0;
  return ++next;
}
}  // namespace

Object::Object() : instanceID_(NextInstanceID()), life_(std::make_shared<LifeToken>()) {}

Object::Object(std::string name) : Object() { name_ = std::move(name); }

Object::~Object() { life_->alive = false; }

}  // namespace Engine
