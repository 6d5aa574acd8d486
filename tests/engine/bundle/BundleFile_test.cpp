// The bundle file: written and read back from a path, from an offset inside a larger file and from
// memory; every truncation and a table of hostile headers and indexes refused with a reason; random
// corruption never leads to a read outside the bytes that are there.
#include "engine/bundle/BundleFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "engine/bundle/BundleFormat.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/io/Files.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::BundleAssetKind;
using engine::BundleFile;
using engine::BundleWriter;

// Takes a string_view, so a literal passed here ends at its first zero byte. Contents that hold
// zeros, such as the binary asset in the round trip, have to be built as a vector instead.
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Overwrites a field in place, lowest byte first: the value 200 with width 8 becomes 0xc8 followed
// by seven zeros. The width must not exceed 8, since a 64-bit value cannot be shifted by 64 or
// more. The access through at() throws if a table entry points outside the buffer, so a wrong
// position shows up as a test error instead of stray memory writes.
void Put(std::vector<uint8_t>& bytes, size_t at, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

// Three assets; sorted, the index reads "a" (text), "b" (text), "lobby" (scene).
std::vector<uint8_t> SmallBundle() {
  // Added in reverse of the sorted order, so the layout the later tests rely on also depends on
  // the writer's sorting. The contents are 14, 3 and 5 bytes long, which gives 22 bytes of data at
  // offsets 8, 5 and 0.
  BundleWriter writer;
  EXPECT_TRUE(writer.Add("lobby", BundleAssetKind::Scene, std::string_view("{\"objects\":[]}")));
  EXPECT_TRUE(writer.Add("b", BundleAssetKind::Text, Bytes("\x01\x02\x03")));
  EXPECT_TRUE(writer.Add("a", BundleAssetKind::Text, std::string_view("hello")));
  return writer.Build();
}

class BundleFileTest : public ::testing::Test {
 protected:
  // Puts raw bytes on disk without going through BundleWriter, so a test can store a padded or
  // shortened bundle that the writer would not produce.
  fs::path Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    fs::path path = temp / name;
    EXPECT_TRUE(engine::files::WriteAtomic(path, bytes));
    return path;
  }

  // Must stay declared before folder: members are initialised in declaration order, and folder is
  // bound to what temp.path() returns.
  testing_support::TempDir temp;
  const fs::path& folder = temp.path();
};

TEST_F(BundleFileTest, RoundTripThroughAFile) {
  BundleWriter writer;
  const std::string scene = R"({"name":"Login","objects":[{"name":"Root"}]})";
  // Zero bytes at the front and at the end show that contents are carried by length and not cut at
  // a terminator.
  const std::vector<uint8_t> binary{0x00, 0xff, 0x10, 0x00};
  ASSERT_TRUE(writer.Add("Login", BundleAssetKind::Scene, scene));
  ASSERT_TRUE(writer.Add("Lobby", BundleAssetKind::Scene, std::string_view("{}")));
  ASSERT_TRUE(writer.Add("Window", BundleAssetKind::Template, std::string_view(R"({"root":{}})")));
  // Name and kind together form the key, so a second "Window" is accepted because its kind differs
  // from the template's.
  ASSERT_TRUE(
      writer.Add("Window", BundleAssetKind::Text, std::string_view("same name, other kind")));
  ASSERT_TRUE(writer.Add("blob", BundleAssetKind::Binary, binary));
  // Zero bytes of content is a legal asset. It must come back as a successful load of an empty
  // vector, not as a missing asset.
  ASSERT_TRUE(writer.Add("empty", BundleAssetKind::Text, std::string_view()));
  ASSERT_TRUE(writer.Add("名字", BundleAssetKind::Text, std::string_view("utf-8 name")));
  fs::path path = folder / "all.bundle";
  std::string error;
  ASSERT_TRUE(writer.WriteFile(path, &error)) << error;

  // The assertion on the result has to come before any use of it, since a refused bundle leaves
  // nothing to dereference.
  auto bundle = BundleFile::Open(path, &error);
  ASSERT_TRUE(bundle) << error;
  // Holds because the bundle starts at byte 0 and fills the file; opened at an offset, the size is
  // that of the bundle alone.
  EXPECT_EQ(bundle->Size(), engine::files::FileSize(path));
  std::vector<std::string> names;
  for (const auto& asset : bundle->Assets()) names.push_back(asset.name);
  // The order is by byte value, not by the order of adding: upper case comes before lower case,
  // "Lobby" before "Login" because 'b' is below 'g', and the UTF-8 name last because its first
  // byte is above the ASCII range.
  EXPECT_EQ(names, (std::vector<std::string>{"Lobby", "Login", "Window", "Window", "blob", "empty",
                                             "名字"}));
  EXPECT_EQ(bundle->SceneNames(), (std::vector<std::string>{"Lobby", "Login"}));
  EXPECT_EQ(bundle->Load("Login", BundleAssetKind::Scene), Bytes(scene));
  EXPECT_EQ(bundle->Load("blob", BundleAssetKind::Binary), binary);
  EXPECT_EQ(bundle->Load("Window", BundleAssetKind::Text), Bytes("same name, other kind"));
  EXPECT_EQ(bundle->Load("Window", BundleAssetKind::Template), Bytes(R"({"root":{}})"));
  EXPECT_EQ(bundle->Load("empty", BundleAssetKind::Text), std::vector<uint8_t>());
  EXPECT_EQ(bundle->Load("名字", BundleAssetKind::Text), Bytes("utf-8 name"));
  auto view = bundle->LoadView("blob", BundleAssetKind::Binary);
  ASSERT_TRUE(view);
  EXPECT_EQ(std::vector<uint8_t>(view->begin(), view->end()), binary);
  // A repeated request yields the same address, so a view of a bundle opened from a path is not a
  // fresh copy for each call.
  EXPECT_EQ(bundle->LoadView("blob", BundleAssetKind::Binary)->data(), view->data());
  EXPECT_TRUE(bundle->Contains("Lobby", BundleAssetKind::Scene));
  EXPECT_FALSE(bundle->Contains("Lobby", BundleAssetKind::Template));
}

TEST_F(BundleFileTest, MissingAssetAndClosedBundleAreRefusedWithReason) {
  auto bundle = BundleFile::OpenMemory(SmallBundle());
  ASSERT_TRUE(bundle);
  std::string error;
  // "a" exists, but as text. Asking for it as a template must fail just as an unknown name does,
  // and the message names the kind that was asked for.
  EXPECT_FALSE(bundle->Load("a", BundleAssetKind::Template, &error));
  EXPECT_EQ(error, "bundle memory holds no template asset \"a\"");
  EXPECT_FALSE(bundle->LoadView("nothing", BundleAssetKind::Text, &error));
  EXPECT_EQ(error, "bundle memory holds no text asset \"nothing\"");
  // Closing empties the asset list but keeps the label, which is why the later refusal can still
  // say "bundle memory". It also reports the closed state and not a missing asset, although "a"
  // was there before.
  bundle->Close();
  EXPECT_FALSE(bundle->IsOpen());
  EXPECT_TRUE(bundle->Assets().empty());
  EXPECT_FALSE(bundle->Load("a", BundleAssetKind::Text, &error));
  EXPECT_EQ(error, "bundle memory is closed");
}

TEST_F(BundleFileTest, WriterOutputDependsOnlyOnTheAssets) {
  // Adds the same three assets as SmallBundle in the opposite order; the outputs must match byte
  // for byte.
  BundleWriter reversed;
  ASSERT_TRUE(reversed.Add("a", BundleAssetKind::Text, std::string_view("hello")));
  ASSERT_TRUE(reversed.Add("b", BundleAssetKind::Text, Bytes("\x01\x02\x03")));
  ASSERT_TRUE(reversed.Add("lobby", BundleAssetKind::Scene, std::string_view("{\"objects\":[]}")));
  EXPECT_EQ(reversed.Build(), SmallBundle());
  // Building twice from one writer gives the same bytes, so Build neither uses up the added assets
  // nor changes them.
  EXPECT_EQ(reversed.Build(), reversed.Build());
}

TEST_F(BundleFileTest, WriterRefusesBadNamesAndRepeats) {
  BundleWriter writer;
  std::string error;
  // The refused names are an empty one, one with a control character and one of 1025 bytes. The
  // reader turns away the same sorts of name in the hostile table, so the writer must not produce
  // them.
  EXPECT_FALSE(writer.Add("", BundleAssetKind::Text, std::string_view("x"), &error));
  EXPECT_FALSE(writer.Add("tab\tname", BundleAssetKind::Text, std::string_view("x"), &error));
  EXPECT_FALSE(writer.Add(std::string(1025, 'n'), BundleAssetKind::Text, std::string_view("x")));
  // The cast makes a kind value outside the known ones. The name is valid here, so the kind alone
  // causes the refusal.
  EXPECT_FALSE(writer.Add("k", static_cast<BundleAssetKind>(9), std::string_view("x"), &error));
  EXPECT_EQ(error, "asset \"k\" has an unknown kind");
  ASSERT_TRUE(writer.Add("k", BundleAssetKind::Text, std::string_view("x")));
  // Different contents do not make it a different asset: the name and kind already exist, so the
  // second add is refused and does not replace the first.
  EXPECT_FALSE(writer.Add("k", BundleAssetKind::Text, std::string_view("y"), &error));
  EXPECT_EQ(error, "the text asset \"k\" is already in the bundle");
  // Only the one accepted add counts; the refused ones before and after it leave no entry behind.
  EXPECT_EQ(writer.Count(), 1u);
}

TEST_F(BundleFileTest, WriteFileLeavesNoTemporaryFileBehind) {
  BundleWriter writer;
  ASSERT_TRUE(writer.Add("a", BundleAssetKind::Text, std::string_view("hello")));
  ASSERT_TRUE(writer.WriteFile(folder / "one.bundle"));
  std::vector<std::string> entries;
  // Lists what is really in the folder after the write, so a leftover under whatever name would
  // appear as an extra entry and fail the comparison.
  for (const auto& entry : fs::directory_iterator(folder))
    entries.push_back(entry.path().filename());
  EXPECT_EQ(entries, std::vector<std::string>{"one.bundle"});
}

TEST_F(BundleFileTest, EmptyBundleOpensWithNoAssets) {
  // With no assets the index and the data are both empty, so the output is just the header, and
  // the reader must accept those zero lengths.
  auto bundle = BundleFile::OpenMemory(BundleWriter().Build());
  ASSERT_TRUE(bundle);
  EXPECT_TRUE(bundle->Assets().empty());
  EXPECT_EQ(bundle->Size(), engine::bundleformat::kHeaderSize);
}

TEST_F(BundleFileTest, OpensAtAnOffsetInsideALargerFile) {
  std::vector<uint8_t> bundle = SmallBundle();
  // Whatever precedes or follows the bundle is not part of it.
  std::vector<uint8_t> file(1000 + bundle.size() + 77, 0xCD);
  // The filler differs on each side, 0xAB for the 1000 bytes in front and 0xCD for the 77 behind,
  // which makes a file of 1000 + 121 + 77 = 1198 bytes.
  std::fill_n(file.begin(), 1000, 0xAB);
  std::copy(bundle.begin(), bundle.end(), file.begin() + 1000);
  fs::path path = Write("packed.bin", file);

  std::string error;
  auto opened = BundleFile::OpenAt(path, 1000, &error);
  ASSERT_TRUE(opened) << error;
  // The size comes to 121 bytes and not to the 198 that remain in the file after offset 1000, so
  // the trailing filler is left out.
  EXPECT_EQ(opened->Size(), bundle.size());
  EXPECT_EQ(opened->Load("a", BundleAssetKind::Text), Bytes("hello"));
  EXPECT_EQ(opened->Load("b", BundleAssetKind::Text), Bytes("\x01\x02\x03"));
  auto view = opened->LoadView("lobby", BundleAssetKind::Scene);
  ASSERT_TRUE(view);
  EXPECT_EQ(std::vector<uint8_t>(view->begin(), view->end()), Bytes("{\"objects\":[]}"));

  // Opening without an offset starts at the filler and finds no magic there. Offset 999 is one
  // byte early and fails too: the magic is expected exactly at the offset and is not searched for.
  EXPECT_FALSE(BundleFile::Open(path, &error));
  EXPECT_EQ(error, "bundle " + path.string() + " refused: it does not start with the bundle magic");
  EXPECT_FALSE(BundleFile::OpenAt(path, 999, &error));
  // One byte past the 1198-byte file is refused with a message of its own that gives both the
  // offset and the file size.
  EXPECT_FALSE(BundleFile::OpenAt(path, file.size() + 1, &error));
  EXPECT_EQ(error, "bundle " + path.string() + " refused: offset " +
                       std::to_string(file.size() + 1) + " lies past the end of the file (" +
                       std::to_string(file.size()) + " bytes)");
}

TEST_F(BundleFileTest, OpensFromMemoryAndHandsOutViewsOfTheBuffer) {
  auto bundle = BundleFile::OpenMemory(SmallBundle());
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->Label(), "memory");
  // Both views must share one address, which shows that they point into the buffer the bundle
  // holds and are not separate copies.
  auto first = bundle->LoadView("a", BundleAssetKind::Text);
  auto second = bundle->LoadView("a", BundleAssetKind::Text);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->data(), second->data());
  EXPECT_EQ(std::string(first->begin(), first->end()), "hello");
  EXPECT_EQ(bundle->SceneNames(), std::vector<std::string>{"lobby"});
}

TEST_F(BundleFileTest, MissingFolderAndNonFileAreRefused) {
  std::string error;
  EXPECT_FALSE(BundleFile::Open(folder / "none.bundle", &error));
  EXPECT_EQ(error, "bundle " + (folder / "none.bundle").string() +
                       " refused: cannot open: No such file or directory");
  EXPECT_FALSE(BundleFile::Open(folder, &error));
  EXPECT_EQ(error, "bundle " + folder.string() + " refused: is not a regular file");
  // A named pipe in place of a bundle is refused at once instead of waiting for a writer.
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  EXPECT_FALSE(BundleFile::Open(folder / "pipe", &error));
  EXPECT_EQ(error, "bundle " + (folder / "pipe").string() + " refused: is not a regular file");
  // Bundles are cached in the data folder, which other programs may write: a link is never followed,
  // even to a sound bundle.
  const fs::path real = Write("real.bundle", SmallBundle());
  ASSERT_TRUE(BundleFile::Open(real, &error)) << error;
  fs::create_symlink(real, folder / "link.bundle");
  EXPECT_FALSE(BundleFile::Open(folder / "link.bundle", &error));
  EXPECT_EQ(error, "bundle " + (folder / "link.bundle").string() + " refused: is a link; it is not followed");
}

TEST_F(BundleFileTest, EveryTruncationIsRefused) {
  const std::vector<uint8_t> bundle = SmallBundle();
  // Starts at 0, the empty buffer, and stops one byte short of the 121-byte bundle, so cuts fall
  // in the header, the index and the data.
  for (size_t length = 0; length < bundle.size(); ++length) {
    std::string error;
    std::vector<uint8_t> cut(bundle.begin(), bundle.begin() + static_cast<long>(length));
    EXPECT_FALSE(BundleFile::OpenMemory(cut, &error)) << "length " << length;
    // Which reason applies depends on where the cut falls, so only the start of the message is
    // compared. The string is new in each round, so text from an earlier refusal cannot satisfy
    // the check.
    EXPECT_EQ(error.rfind("bundle memory refused: ", 0), 0u) << error;
  }
  // The same refusal through a file: with the last byte gone the header still announces 22 bytes
  // of data while 21 follow the index.
  fs::path path = Write("cut.bundle", std::vector<uint8_t>(bundle.begin(), bundle.end() - 1));
  std::string error;
  EXPECT_FALSE(BundleFile::Open(path, &error));
  EXPECT_EQ(error, "bundle " + path.string() +
                       " refused: data of 22 bytes runs past the end (21 "
                       "bytes after the index)");
}

// Layout of SmallBundle: header 0-31; entry "a" at 32 (kind 32, flags 33, name length 34, offset
// 36, size 44, name 52); entry "b" at 53 (kind 53, offset 57, size 65, name 73); entry "lobby" at
// 74 (kind 74, name length 76, offset 78, size 86, name 94-98); data from 99.
struct HostileCase {
  // Short description of the damage; it also becomes the test's name once the characters gtest
  // does not accept are replaced.
  const char* what;
  // Position, new value and width in bytes of the one field that Put overwrites in a fresh
  // SmallBundle. The rest of the bundle stays valid, so the refusal can be traced to this field.
  size_t at;
  uint64_t value;
  size_t width;
  // The message after the "bundle memory refused: " prefix, compared in full, so a case also fails
  // when the bundle is refused for another reason than the intended one.
  const char* reason;
};

class HostileBundleTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileBundleTest, IsRefusedWithItsReason) {
  const HostileCase& c = GetParam();
  std::vector<uint8_t> bytes = SmallBundle();
  // The table's positions are fixed numbers that hold only for this layout: 99 bytes of header and
  // index and 22 of data. If SmallBundle or the format changes, this stops the test before a write
  // lands in the wrong field.
  ASSERT_EQ(bytes.size(), 99u + 22u);
  Put(bytes, c.at, c.value, c.width);
  std::string error;
  EXPECT_FALSE(BundleFile::OpenMemory(bytes, &error));
  EXPECT_EQ(error, std::string("bundle memory refused: ") + c.reason);
}

// The largest 64-bit value, which is -1 when read as signed. As an offset it also wraps: adding a
// size of 3 gives 2, so a range check on the plain sum would let it through.
constexpr uint64_t kAllOnes = ~uint64_t{0};

// Expected numbers follow from the layout. With a count of 2, two entries of 21 bytes use 42 of
// the index's 67 and leave 25; with 4, the fixed parts alone need 80. An index length of 60 cuts
// entry 2, whose fixed 20 bytes start at 42 and end at 62. Offset 3 puts "b" at 3 to 5, inside "a"
// at 0 to 4. A size of 15 at offset 8 ends at 23, one past the data.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileBundleTest,
    ::testing::Values(
        HostileCase{"bad magic", 0, 'X', 1, "it does not start with the bundle magic"},
        HostileCase{"newer format", 8, 2, 4, "format version 2 is not 1"},
        HostileCase{"huge count", 12, 0xffffffff, 4,
                    "4294967295 assets cannot fit in an index of 67 bytes"},
        HostileCase{"fewer assets than entries", 12, 2, 4,
                    "index holds 25 bytes after its last entry"},
        HostileCase{"more assets than fit", 12, 4, 4,
                    "4 assets cannot fit in an index of 67 bytes"},
        HostileCase{"index shorter than its entries", 16, 60, 8, "index entry 2 is cut off"},
        HostileCase{"huge index", 16, uint64_t{1} << 63, 8,
                    "index of 9223372036854775808 bytes is above the limit of 67108864"},
        HostileCase{"index past the end", 16, 200, 8,
                    "index of 200 bytes runs past the end (89 bytes after the header)"},
        HostileCase{"negative data size", 24, kAllOnes, 8,
                    "data of 18446744073709551615 bytes runs past the end (22 bytes after the "
                    "index)"},
        HostileCase{"offset past the data", 36, 23, 8,
                    "index entry 0 lies at 23 with 5 bytes, outside the data's 22 bytes"},
        HostileCase{"negative offset", 57, kAllOnes, 8,
                    "index entry 1 lies at 18446744073709551615 with 3 bytes, outside the data's "
                    "22 bytes"},
        HostileCase{"negative size", 65, kAllOnes, 8,
                    "index entry 1 lies at 5 with 18446744073709551615 bytes, outside the data's "
                    "22 bytes"},
        HostileCase{"size past the data", 86, 15, 8,
                    "index entry 2 lies at 8 with 15 bytes, outside the data's 22 bytes"},
        HostileCase{"overlapping assets", 57, 3, 8, "assets at 0 and 3 overlap"},
        HostileCase{"unknown kind", 53, 0, 1, "index entry 1 has the unknown kind 0"},
        HostileCase{"kind beyond the known", 74, 9, 1, "index entry 2 has the unknown kind 9"},
        HostileCase{"flags set", 33, 1, 1, "index entry 0 has the unknown flags 1"},
        HostileCase{"name past the index", 76, 0xffff, 2,
                    "index entry 2 has a name that runs past the end of the index"},
        HostileCase{"empty name", 34, 0, 2,
                    "index entry 0 has an empty, overlong or unprintable name"},
        HostileCase{"control character in name", 94, '\n', 1,
                    "index entry 2 has an empty, overlong or unprintable name"},
        HostileCase{"same name twice", 73, 'a', 1, "the text asset \"a\" appears twice"}),
    [](const auto& info) {
      std::string name = info.param.what;
      // gtest takes only letters, digits and underscores in a parameter name, so "bad magic"
      // becomes "bad_magic". The cast is needed because isalnum is undefined for negative char
      // values. Two descriptions that differ only in replaced characters would give the same name,
      // which gtest rejects.
      for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

// Whatever a corrupted byte of the header or index does, the bundle is refused or every asset it
// lists loads with exactly its listed size (the sanitizers watch for reads out of bounds).
TEST_F(BundleFileTest, CorruptedHeaderOrIndexNeverReadsOutOfBounds) {
  const std::vector<uint8_t> original = SmallBundle();
  // The first 99 bytes are the 32 of the header and the 67 of the index. The data after them is
  // left alone, since changing it alters contents but no position or length.
  for (size_t at = 0; at < 99; ++at) {
    // The lowest bit, the highest bit and the whole byte. For the size of "a" this turns 5 into 4,
    // 133 or 250: the first still fits in the data, the others reach past its 22 bytes.
    for (uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xff}}) {
      // Starts again from the intact bundle, so exactly one byte is wrong in each attempt.
      std::vector<uint8_t> bytes = original;
      bytes[at] ^= flip;
      auto bundle = BundleFile::OpenMemory(bytes);
      // A refusal is a valid outcome here. Only a bundle that was accepted has to prove that its
      // listed assets can be loaded.
      if (!bundle) continue;
      for (const auto& asset : bundle->Assets()) {
        auto loaded = bundle->Load(asset.name, asset.kind);
        ASSERT_TRUE(loaded) << "byte " << at;
        EXPECT_EQ(loaded->size(), asset.size);
        EXPECT_LE(asset.offset + asset.size, bundle->Size());
      }
    }
  }
}

}  // namespace
