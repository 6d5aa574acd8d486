// The base download wait object: its do-nothing defaults and the size text of a byte count.
#include <gtest/gtest.h>

#include "Scripts/Oltrave/FileSystem/Downloader/FileListDwnloader.h"

using Vantor::FileListDwnloader;

namespace {

// Checks the text form of a byte count and the answers the base wait object gives when nothing
// overrides it. The static GetTotalSizeInString formats a given count, while the member form
// formats whatever the virtual totalSize returns.
struct SizeCase {
  uint32_t bytes;
  const char* text;
};

// The count becomes megabytes rounded to two decimals, and a result up to 1 is then shown as that
// times 1024 in K. So 5243 bytes round to 0.01 and give 10.24K, 5242 round to 0, and 1053819 is
// the first count to reach 1.01M.
TEST(FileListDwnloaderTest, SizeTextRoundsMegabytesFirst) {
  const SizeCase cases[] = {
      {0, "0K"},          {5242, "0K"},       {5243, "10.24K"},    {102400, "102.4K"},
      {1048576, "1024K"}, {1053818, "1024K"}, {1053819, "1.01M"},  {1572864, "1.5M"},
      {10485760, "10M"},  {4294967295u, "4096M"},
  };
  for (const SizeCase& c : cases) EXPECT_EQ(FileListDwnloader::GetTotalSizeInString(c.bytes), c.text) << c.bytes;
}

class FixedSize : public FileListDwnloader {
 public:
  uint32_t totalSize() override { return 1572864; }
};

TEST(FileListDwnloaderTest, TheObjectsTextIsThatOfItsOwnTotalSize) {
  FixedSize sized;
  EXPECT_EQ(sized.GetTotalSizeInString(), "1.5M");
}

// A waiting routine goes straight on, because keepWaiting is false from the start.
TEST(FileListDwnloaderTest, DefaultsDoNothingAndDoNotHoldARoutine) {
  FileListDwnloader base;
  base.LoadAssetList("scene");
  base.PreloadAsset("key");
  base.DwnloadStart();
  base.Prepare();
  base.StartDownloadThread();
  base.AddAbInfo(nullptr);
  EXPECT_FALSE(base.keepWaiting());
  EXPECT_TRUE(base.IsAllFinished());
  EXPECT_EQ(base.percent(), 0.0f);
  EXPECT_EQ(base.totalSize(), 0u);
  EXPECT_FALSE(base.IsStarted());
  EXPECT_EQ(base.GetTotalSizeInString(), "0K");
  EXPECT_EQ(base.errorCode, 0);
  EXPECT_FALSE(base.isNetworkLost);
}

}  // namespace
