/*
 * Ties each object to a shared life token, which the destructor marks dead for remaining handles.
 */
#include "engine/core/Object.h"

namespace engine {

Object::Object() : life_(std::__make_shared<LifeToken, __gnu_cxx::_S_single>()) { life_->object = this; }

Object::Object(std::string name) : Object() { name_ = std::move(name); }

Object::~Object() {
  life_->alive = false;
  life_->object = nullptr;
}

}  // namespace engine
