/*
 * Checks an XOR file stream and the plain file stream beside it against real files in a temporary
 * directory. The first two cases look at one direction each, with the raw bytes on disk as the
 * reference, and the third joins them in a round trip. The plain cases cover failures, unshared
 * opening and positioned reads. The last case loads an encoded bundle straight from a stream,
 * which stays open until both assets have been read.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <ios>

#include "Scripts/Oltrave/FileSystem/FileStream/AssetBundleEncryptStream.h"
#include "Scripts/Oltrave/FileSystem/FileStream/FileStream.h"
#include "engine/bundle/LoadedBundle.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/core/TextAsset.h"
#include "support/TempDir.h"
#include "support/TestBytes.h"

namespace {

using Vantor::AssetBundleEncryptStream;
using Vantor::FileAccess;
using Vantor::FileMode;
using Vantor::FileShare;
using Vantor::FileStream;

// Goes round the stream classes, so it shows the bytes as they lie on disk; a file that can't be
// opened gives an empty string.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(AssetBundleEncryptStream, ReadXorsOnlyTheBytesReadAndLeavesTheRestOfTheArray) {
  testing_support::TempDir dir;
  auto path = dir.Write("f.bin", "\x01\x02\x03");
  AssetBundleEncryptStream stream(0xF0, path.string(), FileMode::Open, FileAccess::Read, FileShare::None, 4096, false);
  std::vector<uint8_t> array(8, 0xEE);
  // Six bytes are asked for but the file holds three, so only indexes 2 to 4 change: 0x01 ^ 0xF0 =
  // 0xF1. XORing the whole requested range would turn the filler after them into 0x1E.
  EXPECT_EQ(stream.Read(array, 2, 6), 3);
  EXPECT_EQ(array, (std::vector<uint8_t>{0xEE, 0xEE, 0xF1, 0xF2, 0xF3, 0xEE, 0xEE, 0xEE}));
  // The end of the file is a count of 0, not an exception.
  EXPECT_EQ(stream.Read(array, 0, 8), 0);
}

TEST(AssetBundleEncryptStream, WriteXorsWithoutChangingTheCallersArray) {
  testing_support::TempDir dir;
  auto path = dir / "out.bin";
  std::vector<uint8_t> array{0x10, 0x20, 0x30, 0x40};
  {
    // The inner scope destroys the stream before the file is read back, so nothing is left in a
    // buffer.
    AssetBundleEncryptStream stream(0x0F, path.string(), FileMode::Create);
    stream.Write(array, 1, 2);
  }
  EXPECT_EQ(array, (std::vector<uint8_t>{0x10, 0x20, 0x30, 0x40}));
  // Offset 1 and count 2 pick the middle bytes: 0x20 ^ 0x0F = 0x2F and 0x30 ^ 0x0F = 0x3F.
  EXPECT_EQ(ReadAll(path), std::string("\x2F\x3F"));
}

TEST(AssetBundleEncryptStream, WrittenThenReadGivesThePlainBytesBack) {
  testing_support::TempDir dir;
  auto path = dir / "round.bin";
  const std::string plain = testing_support::Pattern(10000, 3);
  std::vector<uint8_t> bytes(plain.begin(), plain.end());
  {
    AssetBundleEncryptStream out(0x77, path.string(), FileMode::Create);
    out.Write(bytes, 0, static_cast<int>(bytes.size()));
  }
  // A stream that skipped the XOR both ways would still pass the round trip; this line catches it.
  EXPECT_NE(ReadAll(path), plain);
  AssetBundleEncryptStream in(0x77, path.string(), FileMode::Open);
  std::vector<uint8_t> back(bytes.size());
  int got = 0;
  while (got < static_cast<int>(back.size())) {
    // A read may return less than it was asked for, so the offset moves by n; a count of 0 fails
    // the assertion below instead of looping forever.
    int n = in.Read(back, got, std::min(1000, static_cast<int>(back.size()) - got));
    ASSERT_GT(n, 0);
    got += n;
  }
  EXPECT_EQ(back, bytes);
}

TEST(FileStream, FailsAsAFileStreamDoes) {
  testing_support::TempDir dir;
  EXPECT_THROW(FileStream((dir / "missing").string(), FileMode::Open), std::ios_base::failure);
  auto path = dir.Write("f.bin", "abc");
  FileStream stream(path.string(), FileMode::Open, FileAccess::Read, FileShare::Read, 4096, false);
  std::vector<uint8_t> array(2);
  // Offset 1 plus count 2 runs past the two-element array.
  EXPECT_THROW(stream.Read(array, 1, 2), std::out_of_range);
  EXPECT_THROW(stream.Write(array, 0, 1), std::ios_base::failure);
  stream.Close();
  // The range is valid this time, so the closed stream is what makes the read fail.
  EXPECT_THROW(stream.Read(array, 0, 1), std::ios_base::failure);
}

TEST(FileStream, NoSharingKeepsASecondUnsharedOpenOut) {
  testing_support::TempDir dir;
  auto path = dir.Write("f.bin", "abc");
  FileStream first(path.string(), FileMode::Open, FileAccess::Read, FileShare::None, 4096, false);
  EXPECT_THROW(FileStream(path.string(), FileMode::Open, FileAccess::Read, FileShare::None, 4096, false),
               std::ios_base::failure);
}

TEST(FileStream, SeeksAndReadsAtAnyPositionThroughItsBuffer) {
  testing_support::TempDir dir;
  const std::string content = testing_support::Pattern(20000, 9);
  auto path = dir.Write("f.bin", content);
  FileStream stream(path.string(), FileMode::Open);
  EXPECT_EQ(stream.Length(), 20000);
  // The order jumps back and forth so that buffered data can't be reused blindly. At 19990 only
  // 20000 - 19990 = 10 of the 16 bytes are left, and the read at 4095 crosses the 4096 mark.
  for (int64_t at : {19990, 5, 4096, 4095, 12000, 0}) {
    uint8_t out[16];
    int64_t n = stream.ReadAt(static_cast<uint64_t>(at), out, sizeof out);
    ASSERT_EQ(n, std::min<int64_t>(16, 20000 - at)) << at;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)), content.substr(static_cast<size_t>(at), static_cast<size_t>(n)));
  }
}

TEST(AssetBundleEncryptStream, BundleOpensFromTheStreamAndReadsLazily) {
  testing_support::TempDir dir;
  engine::BundleWriter writer;
  const std::string big = testing_support::Pattern(50000, 5);
  writer.Add("big_txt", engine::BundleAssetKind::Text, big);
  writer.Add("small_txt", engine::BundleAssetKind::Text, std::string("small"));
  std::vector<uint8_t> bytes = writer.Build();
  // XOR with the same key undoes itself, so the stream opened with 0x42 below yields the plain
  // bundle again.
  for (uint8_t& b : bytes) b ^= 0x42;
  auto path = dir / "x.ab";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  AssetBundleEncryptStream stream(0x42, path.string(), FileMode::Open, FileAccess::Read, FileShare::None, 4096, false);
  auto bundle = engine::LoadedBundle::LoadFromStream(stream);
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->LoadAsset<engine::TextAsset>("small_txt")->text(), "small");
  EXPECT_EQ(bundle->LoadAsset<engine::TextAsset>("big_txt")->text(), big);
  stream.Close();  // a closed stream fails the next read instead of crashing
  bundle->Unload(true);
  EXPECT_FALSE(bundle->IsLoaded());
}

}  // namespace
