#include <gtest/gtest.h>

#include "engine/hotupdate/CodeModule.h"
#include "engine/hotupdate/ModuleLoader.h"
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
    auto signature = Ed25519::Sign(module_, trusted_->privateKeyPem);
    ASSERT_TRUE(signature);
    signature_ = *signature;
  }

  std::optional<Ed25519KeyPair> trusted_;
  std::optional<Ed25519KeyPair> other_;
  std::vector<uint8_t> module_;
  std::vector<uint8_t> signature_;
};

TEST_F(ModuleSignature, SignedModuleLoadsAndRuns) {
  const std::vector<uint8_t> symbols = {1, 2, 3};
  ModuleLoadResult result =
      ModuleLoader::LoadVerified(module_, signature_, trusted_->publicKeyPem, symbols);
  ASSERT_TRUE(result) << result.Error();
  EXPECT_EQ(result.Module()->SymbolBytes(), symbols);
  LogCapture log;
  result.Module()->FindType("Tamrix_Start")->FindMethod("Run")->Invoke();
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"INFO sample module: Run"});
}

TEST_F(ModuleSignature, CheckSignatureAcceptsOnlyTheSignedBytes) {
  EXPECT_TRUE(ModuleLoader::CheckSignature(module_, signature_, trusted_->publicKeyPem));
  std::vector<uint8_t> changed = module_;
  changed.back() ^= 0x01;
  EXPECT_FALSE(ModuleLoader::CheckSignature(changed, signature_, trusted_->publicKeyPem));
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
    ModuleLoadResult result = ModuleLoader::LoadVerified(module, signature, key);
    EXPECT_FALSE(result.Module());
    EXPECT_EQ(result.Kind(), ModuleLoadError::SignatureCheckFailed);
    EXPECT_EQ(result.Error().rfind("signature check failed: ", 0), 0u) << result.Error();
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>{"ERROR hot-update module load failed: " + result.Error()});
    EXPECT_EQ(CountMapLines("/memfd:hotupdate-module-"), mapped);
  }
}

TEST_F(ModuleSignature, MissingSignatureSaysSo) {
  ModuleLoadResult result = ModuleLoader::LoadVerified(module_, {}, trusted_->publicKeyPem);
  EXPECT_EQ(result.Error(), "signature check failed: the module has no signature");
}

// A validly signed image is still checked: the signature says who built it, not that it loads.
TEST_F(ModuleSignature, SignedGarbageIsStillRefusedAsAnImage) {
  const std::vector<uint8_t> garbage(4096, 0xA5);
  auto signature = Ed25519::Sign(garbage, trusted_->privateKeyPem);
  ASSERT_TRUE(signature);
  ModuleLoadResult result = ModuleLoader::LoadVerified(garbage, *signature, trusted_->publicKeyPem);
  EXPECT_EQ(result.Kind(), ModuleLoadError::BadImage);
  EXPECT_EQ(result.Error(), "module image is not an ELF shared object");
}

}  // namespace
}  // namespace engine::hotupdate
