// The signed statement of a code file and its signature file: the version read back as written,
// and every malformed signature file refused with a reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/hotupdate/ModuleStatement.h"

namespace engine::hotupdate {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(ModuleStatementTest, TheStatementNamesTheDigestAndTheVersion) {
  const std::string text = [] {
    auto bytes = ModuleStatement::Of(Bytes("abc"), "1.0.4");
    return std::string(bytes.begin(), bytes.end());
  }();
  EXPECT_EQ(text,
            "vantor code file\nsha256 ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n"
            "version 1.0.4\n");
  EXPECT_NE(ModuleStatement::Of(Bytes("abc"), "1.0.5"), ModuleStatement::Of(Bytes("abc"), "1.0.4"));
}

TEST(ModuleStatementTest, ASignatureFileReadsBackAsWritten) {
  std::vector<uint8_t> signature(64);
  for (size_t i = 0; i < signature.size(); ++i) signature[i] = uint8_t(i * 7);
  const std::string file = ModuleStatement::WriteSignatureFile("v2", signature);
  auto read = ModuleStatement::ReadSignatureFile(Bytes(file), nullptr);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->version, "v2");
  EXPECT_EQ(read->signature, signature);
}

TEST(ModuleStatementTest, MalformedSignatureFilesAreRefusedWithAReason) {
  const std::string good = ModuleStatement::WriteSignatureFile("v2", std::vector<uint8_t>(64, 0xAB));
  struct Case {
    std::string file;
    const char* reason;
  };
  const Case cases[] = {
      {"", "the module has no signature"},
      {std::string(64, '\xAB'), "the signature file names no valid version"},  // a bare signature
      {"version \n" + good.substr(good.find('\n') + 1), "the signature file names no valid version"},
      {"version a b\n" + good.substr(good.find('\n') + 1), "the signature file names no valid version"},
      {"version " + std::string(129, 'v') + "\n" + good.substr(good.find('\n') + 1),
       "the signature file names no valid version"},
      {good.substr(0, good.size() - 1), "the signature file holds no signature of 64 bytes"},
      {good + "x", "the signature file holds no signature of 64 bytes"},
      {good.substr(0, good.size() - 3) + "\n", "the signature file holds no signature of 64 bytes"},
      {good.substr(0, good.size() - 2) + "G\n", "the signature file holds no signature of 64 bytes"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ModuleStatement::ReadSignatureFile(Bytes(c.file), &error)) << c.file;
    EXPECT_EQ(error, c.reason) << c.file;
  }
}

}  // namespace
}  // namespace engine::hotupdate
