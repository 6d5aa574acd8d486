#pragma once
// A shader as the render model knows it: a name and the render queue its materials start with.
// Shaders come from a registry that the game's content (templates, tests) fills; materials are made
// from them. Property names map to small integer ids, stable for the whole process.
#include <string>
#include <string_view>

#include "engine/core/Asset.h"

namespace engine {

class Shader final : public Asset {
  ENGINE_TYPE(Shader, Asset)

 public:
  static constexpr int kDefaultRenderQueue = 3000;

  explicit Shader(std::string name, int renderQueue = kDefaultRenderQueue);
  int renderQueue() const { return renderQueue_; }

  // The registered shader of that name, or null.
  static Ref<Shader> Find(std::string_view name);
  // Registers a shader (or returns the one already registered under that name).
  static Ref<Shader> Add(std::string name, int renderQueue = kDefaultRenderQueue);
  static void Remove(std::string_view name);
  // The id of a material or global property name; the same name always gives the same id.
  static int PropertyId(std::string_view name);

 private:
  int renderQueue_;
};

}  // namespace engine
