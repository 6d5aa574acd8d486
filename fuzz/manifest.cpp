// Manifest texts, raw or as edits of a sound manifest's text. Beyond the sanitizers it checks that
// the reader agrees with the tree walk of its tests on every text (the same manifest or the same
// fault), and that a manifest that passes every check writes out and reads back equal.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <string>

#include "engine/kessa/Manifest.h"
#include "engine/kessa/ManifestReader.h"
#include "tests/engine/kessa/ManifestTreeReference.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

const std::string& Sound() {
  static const std::string text =
      R"({"format":1,"package":"P","version":"1","keepExtension":false,)"
      R"("bundles":[{"name":"a","size":1,"sha256":")" +
      std::string(64, 'a') +
      R"(","tags":["ui"],"dependencies":["b"]},{"name":"b","size":2,)"
      R"("sha256":")" +
      std::string(64, 'b') +
      R"(","dependencies":[0],"raw":false,"extension":"bundle"}],)"
      R"("assets":[{"location":"x","bundle":"b","type":"text"},)"
      R"({"location":"y","bundle":0,"type":"template"}]})";
  return text;
}

// Half the inputs replace a short stretch of the sound manifest's text with the fuzzer's bytes.
std::string Text(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  if (in.ConsumeBool()) return in.ConsumeRemainingBytesAsString();
  std::string text = Sound();
  const size_t at = in.ConsumeIntegralInRange<size_t>(0, text.size());
  const size_t cut = in.ConsumeIntegralInRange<size_t>(0, 8);
  text.replace(at, cut, in.ConsumeRemainingBytesAsString());
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = Text(data, size);
  std::string streamed, walked;
  std::optional<kessa::Manifest> read = kessa::ManifestReader().Read(text, &streamed);
  std::optional<kessa::Manifest> reference =
      kessa_test::ManifestTreeReference().Read(text, &walked);
  Check(read.has_value() == reference.has_value());
  Check(read ? *read == *reference : streamed == walked);

  std::optional<kessa::Manifest> manifest = kessa::Manifest::Parse(text);
  if (!manifest) return 0;
  const std::string written = manifest->ToJson();
  std::optional<kessa::Manifest> again = kessa::Manifest::Parse(written);
  Check(again && *again == *manifest && again->ToJson() == written);
  return 0;
}
