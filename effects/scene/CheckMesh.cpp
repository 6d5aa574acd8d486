/*
 * Copies the render texture into a readable one each frame, counts the pixels whose summed squared
 * channels reach 1e-10 and logs the result. The readable texture is made on first use, kept
 * between frames and destroyed with the component.
 */
#include "effects/scene/CheckMesh.h"

#include <fmt/format.h>

#include "engine/io/Log.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/RenderFields.h"

using namespace engine;

namespace {
// A float as the game's runtime prints one: 7 significant digits, "E" form below 1E-05 and from
// 1E+07 on ("0.78", "7.8", "1E+07").
std::string FigureText(float figure) { return fmt::format("{:.7G}", figure); }
}  // namespace

void CheckMesh::OnUpdate() {
  if (!rt) {
    if (!reportedUnset_) Log::Error("CheckMesh: no render texture to measure");
    reportedUnset_ = true;
    return;
  }
  // Rearms the error, so a texture that is unset again later is reported once more.
  reportedUnset_ = false;
  const int width = rt->width(), height = rt->height();
  ReadableTexture& texture = Readable(width, height);
  // ReadPixels takes its pixels from the active render texture, so rt is made active first.
  RenderTexture::SetActive(rt);
  texture.ReadPixels({0, 0, width, height}, 0, 0);
  texture.Apply();
  int count = 0;
  for (const Color& c : texture.GetPixels())
    if (c.r * c.r + c.g * c.g + c.b * c.b + c.a * c.a >= 1e-10f) ++count;
  // The cast keeps the fraction: 3 pixels with a value of 1.3 give 0.78, not 0.
  Log::Error(fmt::format("{0} => {1}", count, FigureText(static_cast<float>(count) / 10 * 2 * value)));
}

ReadableTexture& CheckMesh::Readable(int width, int height) {
  if (!readable_) readable_ = ReadableTexture::Create(width, height, "CheckMesh");
  if (readable_->width() != width || readable_->height() != height) readable_->Resize(width, height);
  return *readable_;
}

void CheckMesh::OnDestroy() { RenderAssets::Destroy(readable_); }

static const bool registered = [] {
  ComponentRegistry::Register<CheckMesh>("CheckMesh").Field("rt", &CheckMesh::rt).Field("value", &CheckMesh::value);
  return true;
}();
