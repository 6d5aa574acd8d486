#pragma once
// Diagnostic of test scenes: every frame, counts the covered pixels of a render texture (any channel,
// alpha included, not zero) and logs the count with the figure count / 10 * 2 * value as an error.
#include "engine/core/Component.h"
#include "engine/render/ReadableTexture.h"
#include "engine/render/RenderTexture.h"

class CheckMesh final : public engine::Component {
  ENGINE_TYPE(CheckMesh, engine::Component)

 public:
  engine::Ref<engine::RenderTexture> rt;
  float value = 1.3f;

 protected:
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  // One readable texture for all frames, resized when rt's size changes.
  engine::ReadableTexture& Readable(int width, int height);

  engine::Ref<engine::ReadableTexture> readable_;
  bool reportedUnset_ = false;
};
