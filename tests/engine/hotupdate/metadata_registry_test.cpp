/*
 * Checks the container for supplementary metadata and the registry that holds such images by
 * assembly name. Encode builds an image from a name and a payload, Decode takes it apart again,
 * and a registry's Load answers with a result code, logs a refusal and keeps only accepted images.
 * The damage table edits a valid image at fixed byte offsets, which hold only for the default name
 * and payload of the Image helper.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "engine/hotupdate/MetadataImage.h"
#include "engine/hotupdate/MetadataRegistry.h"
#include "tests/engine/hotupdate/TestModules.h"

namespace engine::hotupdate {
namespace {

using Bytes = std::vector<uint8_t>;
using hotupdate_test::LogCapture;

// The zero and 0xff bytes show that the payload is binary: treated as a C string it would end
// after four bytes.
const Bytes kPayload = {'m', 'e', 't', 'a', 0, 1, 2, 0xff};

Bytes Image(std::string_view name = "mscorlib", const Bytes& payload = kPayload) {
  return MetadataImage::Encode(name, payload);
}

TEST(MetadataImage, EncodesTheDocumentedLayout) {
  const Bytes image = Image("A.b-c_1", {9, 8});
  // Magic, version, name length, the 7 letters of the name, payload length, digest and the 2
  // payload bytes make 53.
  ASSERT_EQ(image.size(), 4 + 2 + 2 + 7 + 4 + 32 + 2u);
  // The numbers are stored low byte first: version 1 is 1, 0 and name length 7 is 7, 0.
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 8), (Bytes{'V', 'M', 'D', 'I', 1, 0, 7, 0}));
  EXPECT_EQ(std::string(image.begin() + 8, image.begin() + 15), "A.b-c_1");
  EXPECT_EQ(Bytes(image.begin() + 15, image.begin() + 19), (Bytes{2, 0, 0, 0}));
  EXPECT_EQ(Bytes(image.end() - 2, image.end()), (Bytes{9, 8}));
}

TEST(MetadataImage, DecodeGivesBackNameAndPayload) {
  // An empty payload is legal; only an image without any bytes counts as empty.
  for (const Bytes& payload : {kPayload, Bytes{}}) {
    MetadataImage image;
    ASSERT_EQ(MetadataImage::Decode(Image("System.Core", payload), image), MetadataResult::Ok);
    EXPECT_EQ(image.AssemblyName(), "System.Core");
    EXPECT_EQ(image.Payload(), payload);
  }
}

TEST(MetadataImage, NamesAnImageCannotCarryAreRefusedByTheEncoder) {
  // Names are limited in their characters: separators, a bare "..", blanks and non-ASCII bytes are
  // all refused.
  for (std::string_view name : {"", "a/b", "..", "a b", "\xe4\xb8\xad"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(MetadataImage::ValidAssemblyName(name));
    EXPECT_THROW(Image(name), std::invalid_argument);
  }
  // 255 letters is the limit, a rule of its own, since the two-byte length field could hold more.
  EXPECT_FALSE(MetadataImage::ValidAssemblyName(std::string(256, 'a')));
  EXPECT_TRUE(MetadataImage::ValidAssemblyName(std::string(255, 'a')));
}

// One way to spoil a valid image and the code that Load must answer.
struct BadImage {
  const char* name;
  std::function<void(Bytes&)> damage;
  MetadataResult result;
};

// Structural faults answer BadImageFormat or UnsupportedVersion, and CorruptImage is left for
// images whose layout is right but whose digest does not match. For example, setting byte 7, the
// high byte of the name length, turns 8 into 0xff08, far beyond the 60 bytes of the image.
const BadImage kBadImages[] = {
    {"empty", [](Bytes& b) { b.clear(); }, MetadataResult::EmptyImage},
    {"garbage", [](Bytes& b) { b.assign({'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}); },
     MetadataResult::BadImageFormat},
    {"other magic", [](Bytes& b) { b[3] = 'X'; }, MetadataResult::BadImageFormat},
    {"format version 2", [](Bytes& b) { b[4] = 2; }, MetadataResult::UnsupportedVersion},
    {"name length past the end", [](Bytes& b) { b[7] = 0xff; }, MetadataResult::BadImageFormat},
    {"no name",
     [](Bytes& b) {
       // Takes out the 8 letters and clears the length to match, so the layout stays consistent
       // and the empty name itself is what gets refused.
       b.erase(b.begin() + 8, b.begin() + 16);
       b[6] = 0;
     },
     MetadataResult::BadImageFormat},
    {"slash in the name", [](Bytes& b) { b[9] = '/'; }, MetadataResult::BadImageFormat},
    {"payload length too large", [](Bytes& b) { b[16] += 1; }, MetadataResult::BadImageFormat},
    {"trailing byte", [](Bytes& b) { b.push_back(0); }, MetadataResult::BadImageFormat},
    {"last byte missing", [](Bytes& b) { b.pop_back(); }, MetadataResult::BadImageFormat},
    {"flipped digest byte", [](Bytes& b) { b[20 + 5] ^= 0x10; }, MetadataResult::CorruptImage},
    {"flipped payload byte", [](Bytes& b) { b.back() ^= 0x01; }, MetadataResult::CorruptImage},
};

TEST(MetadataRegistry, BadImagesAnswerTheirCodeLogOnceAndRegisterNothing) {
  for (const BadImage& bad : kBadImages) {
    SCOPED_TRACE(bad.name);
    Bytes bytes = Image();  // "mscorlib": name at 8..16, payload length at 16, digest at 20
    bad.damage(bytes);
    // A new registry and capture for each case, so neither an entry nor a log line can carry over
    // from the one before.
    MetadataRegistry registry;
    LogCapture log;
    EXPECT_EQ(registry.Load(bytes, MetadataMode::Superset), bad.result);
    EXPECT_TRUE(registry.AssemblyNames().empty());
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"ERROR supplementary metadata refused: " +
                                                    std::string(MetadataResultText(bad.result))});
  }
}

TEST(MetadataRegistry, EveryTruncationIsRefused) {
  const Bytes image = Image();
  MetadataRegistry registry;
  // The registry is shared by all the prefixes, so a single accepted one would also show in the
  // check after the loop.
  for (size_t size = 0; size < image.size(); ++size) {
    EXPECT_NE(registry.Load(std::span(image.data(), size), MetadataMode::Superset), MetadataResult::Ok)
        << size;
  }
  EXPECT_FALSE(registry.Contains("mscorlib"));
}

TEST(MetadataRegistry, AcceptedImagesAreFoundByAssemblyName) {
  MetadataRegistry registry;
  LogCapture log;
  EXPECT_EQ(registry.Load(Image("mscorlib"), MetadataMode::Superset), MetadataResult::Ok);
  EXPECT_EQ(registry.Load(Image("System", {7}), MetadataMode::Superset), MetadataResult::Ok);
  EXPECT_TRUE(log.Lines().empty());
  // Names come sorted by byte value, capitals before small letters, and not in the order they were
  // loaded.
  EXPECT_EQ(registry.AssemblyNames(), (std::vector<std::string>{"System", "mscorlib"}));
  EXPECT_TRUE(registry.Contains("System"));
  // Lookup is case-sensitive.
  EXPECT_FALSE(registry.Contains("system"));
  ASSERT_TRUE(registry.Find("mscorlib"));
  EXPECT_EQ(registry.Find("mscorlib")->Payload(), kPayload);
  EXPECT_EQ(registry.Find("System")->Payload(), Bytes{7});
  EXPECT_FALSE(registry.Find("System.Core"));
}

TEST(MetadataRegistry, SecondImageOfAnAssemblyIsAlreadyLoadedAndTheFirstStays) {
  MetadataRegistry registry;
  ASSERT_EQ(registry.Load(Image("mscorlib", {1}), MetadataMode::Superset), MetadataResult::Ok);
  // Capturing starts after the first load, so the one line seen belongs to the refused second
  // image.
  LogCapture log;
  EXPECT_EQ(registry.Load(Image("mscorlib", {2}), MetadataMode::Superset), MetadataResult::AlreadyLoaded);
  // The refused image must not replace the payload already handed out under this name.
  EXPECT_EQ(registry.Find("mscorlib")->Payload(), Bytes{1});
  EXPECT_EQ(log.Lines(),
            std::vector<std::string>{"ERROR supplementary metadata refused: already loaded (mscorlib)"});
}

TEST(MetadataRegistry, OnlySupersetModeIsOffered) {
  MetadataRegistry registry;
  EXPECT_EQ(registry.Load(Image(), MetadataMode::Exact), MetadataResult::UnsupportedMode);
  EXPECT_FALSE(registry.Contains("mscorlib"));
  // The refusal above left the name free, so the same image can still be loaded in the offered
  // mode.
  EXPECT_EQ(registry.Load(Image(), MetadataMode::Superset), MetadataResult::Ok);
}

TEST(MetadataRegistry, GlobalRegistryIsOneForTheProcess) {
  EXPECT_EQ(&MetadataRegistry::Global(), &MetadataRegistry::Global());
  // Nothing here takes the image out again, so the name must be one that no other test loads into
  // the global registry.
  EXPECT_EQ(MetadataRegistry::Global().Load(Image("Global.Test"), MetadataMode::Superset),
            MetadataResult::Ok);
  EXPECT_TRUE(MetadataRegistry::Global().Contains("Global.Test"));
  MetadataRegistry other;
  // A separately made registry shares nothing with the global one.
  EXPECT_FALSE(other.Contains("Global.Test"));
}

TEST(MetadataResult, TextsNameEveryCode) {
  // Listed by hand, so a new code needs a new row here. The texts also end up in the log lines
  // checked above.
  const std::pair<MetadataResult, std::string_view> texts[] = {
      {MetadataResult::Ok, "ok"},
      {MetadataResult::EmptyImage, "empty image"},
      {MetadataResult::BadImageFormat, "bad image format"},
      {MetadataResult::UnsupportedVersion, "unsupported image version"},
      {MetadataResult::CorruptImage, "corrupt image"},
      {MetadataResult::AlreadyLoaded, "already loaded"},
      {MetadataResult::UnsupportedMode, "unsupported mode"},
  };
  for (auto [code, text] : texts) EXPECT_EQ(MetadataResultText(code), text);
}

}  // namespace
}  // namespace engine::hotupdate
