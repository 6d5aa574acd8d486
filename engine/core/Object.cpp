#include "engine/core/Object.h"

namespace engine {

void LifeHandle::Free(LifeToken* token) { delete token; }

Object::Object() : life_(new LifeToken()) { life_->object = this; }

Object::Object(std::string name) : Object() { name_ = std::move(name); }

Object::~Object() {
  life_->alive = false;
  life_->object = nullptr;
}

}  // namespace engine
