#include <gtest/gtest.h>

#include "engine/hotupdate/CodeModule.h"
#include "engine/hotupdate/ModuleLoader.h"
#include "engine/hotupdate/ModuleStatement.h"
#include "engine/io/Ed25519.h"
#include "tests/engine/hotupdate/TestModules.h"

namespace engine::hotupdate {
namespace {

using hotupdate_test::CountMapLines;
using hotupdate_test::LogCapture;
using hotupdate_test::SampleBytes;

class ModuleSignature : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(trusted_ = Ed25519::GenerateKeyPair());
    ASSERT_TRUE(other_ = Ed25519::GenerateKeyPair());
    module_ = SampleBytes();
    ASSERT_FALSE(module_.empty());
    signature_ = SignatureFileFor(module_, kVersion, trusted_->privateKeyPem);
    ASSERT_FALSE(signature_.empty());
  }

  static std::vector<uint8_t> SignatureFileFor(const std::vector<uint8_t>& module, const std::string& version,
                                               const std::string& privateKeyPem) {
    auto signature = Ed25519::Sign(ModuleStatement::Of(module, version), privateKeyPem);
    if (!signature) return {};
    const std::string file = ModuleStatement::WriteSignatureFile(version, *signature);
    return {file.begin(), file.end()};
  }

  static constexpr const char* kVersion = "1.0.4";

  std::optional<Ed25519KeyPair> trusted_;
  std::optional<Ed25519KeyPair> other_;
  std::vector<uint8_t> module_;
  std::vector<uint8_t> signature_;
};

TEST_F(ModuleSignature, SignedModuleLoadsAndRuns) {
  const std::vector<uint8_t> symbols = {1, 2, 3};
  ModuleLoadResult result =
      ModuleLoader::LoadVerified(module_, signature_, trusted_->publicKeyPem, kVersion, symbols);
  ASSERT_TRUE(result) << result.Error();
  EXPECT_EQ(result.Module()->SymbolBytes(), symbols);
  LogCapture log;
  result.Module()->FindType("Tamrix_Start")->FindMethod("Run")->Invoke();
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"INFO sample module: Run"});
}

TEST_F(ModuleSignature, CheckSignatureAcceptsOnlyTheSignedBytesForTheirVersion) {
  EXPECT_TRUE(ModuleLoader::CheckSignature(module_, signature_, trusted_->publicKeyPem, kVersion));
  std::vector<uint8_t> changed = module_;
  changed.back() ^= 0x01;
  EXPECT_FALSE(ModuleLoader::CheckSignature(changed, signature_, trusted_->publicKeyPem, kVersion));
  // A signature over the bytes alone (the old form) no longer passes.
  auto bare = Ed25519::Sign(module_, trusted_->privateKeyPem);
  EXPECT_FALSE(ModuleLoader::CheckSignature(module_, *bare, trusted_->publicKeyPem, kVersion));
  const std::string bareFile = ModuleStatement::WriteSignatureFile(kVersion, *bare);
  EXPECT_FALSE(ModuleLoader::CheckSignature(module_, {reinterpret_cast<const uint8_t*>(bareFile.data()), bareFile.size()},
                                            trusted_->publicKeyPem, kVersion));
}

// An old module replayed with its own signature, and the same with a newer version written over
// the one it was signed for: both refused, before anything is mapped.
TEST_F(ModuleSignature, AModuleSignedForAnotherVersionIsRefused) {
  const std::vector<uint8_t> old = SignatureFileFor(module_, "1.0.3", trusted_->privateKeyPem);
  std::string reason;
  EXPECT_FALSE(ModuleLoader::CheckSignature(module_, old, trusted_->publicKeyPem, kVersion, &reason));
  EXPECT_EQ(reason, "the module is signed for version 1.0.3, not for the code package's version 1.0.4");
  std::string claimed(old.begin(), old.end());
  claimed.replace(claimed.find("1.0.3"), 5, kVersion);
  const std::vector<uint8_t> relabelled(claimed.begin(), claimed.end());
  EXPECT_FALSE(ModuleLoader::CheckSignature(module_, relabelled, trusted_->publicKeyPem, kVersion, &reason));
  ModuleLoadResult result = ModuleLoader::LoadVerified(module_, relabelled, trusted_->publicKeyPem, kVersion);
  EXPECT_EQ(result.Kind(), ModuleLoadError::SignatureCheckFailed);
}

struct Tampering {
  const char* name;
  void (*apply)(std::vector<uint8_t>& module, std::vector<uint8_t>& signature, std::string& key,
                const Ed25519KeyPair& other);
};

const Tampering kTamperings[] = {
    {"flipped module byte",
     [](auto& module, auto&, auto&, const auto&) { module[module.size() / 2] ^= 0x20; }},
    {"flipped signature byte", [](auto&, auto& signature, auto&, const auto&) { signature[7] ^= 0x01; }},
    {"missing signature", [](auto&, auto& signature, auto&, const auto&) { signature.clear(); }},
    {"flipped signature digit", [](auto&, auto& signature, auto&, const auto&) { signature[signature.size() - 5] ^= 0x01; }},
    {"short signature", [](auto&, auto& signature, auto&, const auto&) { signature.pop_back(); }},
    {"another key", [](auto&, auto&, auto& key, const auto& other) { key = other.publicKeyPem; }},
    {"unreadable key", [](auto&, auto&, auto& key, const auto&) { key = "not a key"; }},
    {"private key given as trusted key",
     [](auto&, auto&, auto& key, const auto& other) { key = other.privateKeyPem; }},
};

TEST_F(ModuleSignature, TamperedInputIsRefusedBeforeAnythingIsMapped) {
  for (const Tampering& t : kTamperings) {
    SCOPED_TRACE(t.name);
    std::vector<uint8_t> module = module_;
    std::vector<uint8_t> signature = signature_;
    std::string key = trusted_->publicKeyPem;
    t.apply(module, signature, key, *other_);
    const size_t mapped = CountMapLines("/memfd:hotupdate-module-");
    LogCapture log;
    ModuleLoadResult result = ModuleLoader::LoadVerified(module, signature, key, kVersion);
    EXPECT_FALSE(result.Module());
    EXPECT_EQ(result.Kind(), ModuleLoadError::SignatureCheckFailed);
    EXPECT_EQ(result.Error().rfind("signature check failed: ", 0), 0u) << result.Error();
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>{"ERROR hot-update module load failed: " + result.Error()});
    EXPECT_EQ(CountMapLines("/memfd:hotupdate-module-"), mapped);
  }
}

TEST_F(ModuleSignature, MissingSignatureSaysSo) {
  ModuleLoadResult result = ModuleLoader::LoadVerified(module_, {}, trusted_->publicKeyPem, kVersion);
  EXPECT_EQ(result.Error(), "signature check failed: the module has no signature");
}

// A validly signed image is still checked: the signature says who built it, not that it loads.
TEST_F(ModuleSignature, SignedGarbageIsStillRefusedAsAnImage) {
  const std::vector<uint8_t> garbage(4096, 0xA5);
  const std::vector<uint8_t> signature = SignatureFileFor(garbage, kVersion, trusted_->privateKeyPem);
  ModuleLoadResult result = ModuleLoader::LoadVerified(garbage, signature, trusted_->publicKeyPem, kVersion);
  EXPECT_EQ(result.Kind(), ModuleLoadError::BadImage);
  EXPECT_EQ(result.Error(), "module image is not an ELF shared object");
}

}  // namespace
}  // namespace engine::hotupdate
