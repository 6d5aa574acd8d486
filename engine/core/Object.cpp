#include "engine/core/Object.h"

namespace engine {

Object::Object() : life_(std::make_shared<LifeToken>()) { life_->object = this; }

Object::Object(std::string name) : Object() { name_ = std::move(name); }

Object::~Object() {
  life_->alive = false;
  life_->object = nullptr;
}

}  // namespace engine
