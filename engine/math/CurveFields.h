#pragma once
// Template form of animation curves, for components that store them:
//   {"keys": [[time, value, inSlope, outSlope], ...]}   (the slopes may be left out: 0)
//   {"eased": [t0, v0, t1, v1]}
#include "engine/core/ComponentRegistry.h"
#include "engine/math/AnimationCurve.h"

namespace engine::detail {

template <>
struct FieldReader<AnimationCurve> {
  static void Read(AnimationCurve& out, const nlohmann::json& j, const TemplateContext&) {
    if (auto eased = j.find("eased"); eased != j.end()) {
      out = AnimationCurve::Eased(eased->at(0).get<float>(), eased->at(1).get<float>(), eased->at(2).get<float>(),
                                  eased->at(3).get<float>());
      return;
    }
    std::vector<CurveKey> keys;
    for (auto& k : j.at("keys")) {
      const auto slope = [&k](size_t i) { return k.size() > i ? k.at(i).get<float>() : 0.0f; };
      keys.push_back({k.at(0).get<float>(), k.at(1).get<float>(), slope(2), slope(3)});
    }
    out = AnimationCurve(std::move(keys));
  }
};

}  // namespace engine::detail
