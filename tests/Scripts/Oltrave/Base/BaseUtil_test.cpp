#include "Scripts/Oltrave/Base/BaseUtil.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "support/EngineTest.h"
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/TempDir.h"

using Vantor::BaseUtil;
using Bytes = std::vector<uint8_t>;
using engine::LogLevel;

namespace {

// Both constants are lower case, so tests of the upper-case calls pass them through Upper.
constexpr const char* kEmptyMd5 = "d41d8cd98f00b204e9800998ecf8427e";
constexpr const char* kAbcMd5 = "900150983cd24fb0d6963f7d28e17f72";

std::string Upper(std::string s) {
  // The cast matters because toupper is undefined for negative values, which a plain char can
  // hold.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

Bytes Of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Sets TZ while alive.
class TimeZone {
 public:
  explicit TimeZone(const char* tz) {
    // The old value is copied because setenv may invalidate the pointer that getenv returned. An
    // unset TZ leaves mOld empty.
    if (const char* old = std::getenv("TZ")) mOld = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~TimeZone() {
    // An empty mOld means there was nothing to restore, so a TZ that was set but empty also ends
    // up unset.
    if (mOld.empty()) unsetenv("TZ");
    else setenv("TZ", mOld.c_str(), 1);
    // The C library must be told to read TZ again, or local times would keep using the zone just
    // removed.
    tzset();
  }

 private:
  std::string mOld;
};

// Takes the right to override file permissions out of the effective set while alive, so that even
// root cannot open a read-only file for writing.
class NoPermissionOverride {
 public:
  // Version 3 of the capability interface spreads its bits over two 32-bit words, hence the arrays
  // of two. CAP_DAC_OVERRIDE lies in the first. Only the effective bit is cleared; the permitted
  // set stays, which lets the destructor raise the bit again. If either call fails, mActive stays
  // false and nothing is restored.
  NoPermissionOverride() {
    if (syscall(SYS_capget, &mHeader, mSaved) != 0) return;
    __user_cap_data_struct reduced[2] = {mSaved[0], mSaved[1]};
    reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
    mActive = syscall(SYS_capset, &mHeader, reduced) == 0;
  }
  ~NoPermissionOverride() {
    if (mActive) syscall(SYS_capset, &mHeader, mSaved);
  }

 private:
  // A pid of 0 means the calling thread.
  __user_cap_header_struct mHeader{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct mSaved[2]{};
  bool mActive = false;
};

}  // namespace

TEST(BaseUtilTest, DigestsOfWholeArraysAndRanges) {
  // One hasher serves a whole-array call and then a range call, so a digest must leave it ready
  // for the next.
  BaseUtil::Md5Hasher own;
  EXPECT_EQ(BaseUtil::CalcFileMd5(Bytes{}), Upper(kEmptyMd5));
  EXPECT_EQ(BaseUtil::CalcFileMd5(Of("abc")), Upper(kAbcMd5));
  EXPECT_EQ(BaseUtil::CalcFileMd5(own, Of("abc")), Upper(kAbcMd5));
  EXPECT_EQ(BaseUtil::CalcFileMd5(Bytes{}, 0, 0), kEmptyMd5);
  EXPECT_EQ(BaseUtil::CalcFileMd5(Of("xxabcxx"), 2, 3), kAbcMd5);
  EXPECT_EQ(BaseUtil::CalcFileMd5(own, Of("xxabc"), 2, 3), kAbcMd5);
  // An offset equal to the length is valid with a count of 0 and gives the digest of no bytes.
  EXPECT_EQ(BaseUtil::CalcFileMd5(Of("abc"), 3, 0), kEmptyMd5);
}

TEST(BaseUtilTest, RangeOutsideTheArrayIsLoggedAndGivesNothing) {
  struct Case {
    int offset, count;
  };
  // With 3 bytes, {2, 2} would end at 4 and {4, 0} starts past the end. The INT32_MAX pair would
  // overflow if offset and count were added as int, so the bounds check must not rely on that sum.
  for (Case c : {Case{-1, 1}, Case{0, -1}, Case{2, 2}, Case{4, 0}, Case{INT32_MAX, INT32_MAX}}) {
    // A fresh capture for each case makes the count of one error belong to that case.
    testing_support::LogCapture log;
    EXPECT_EQ(BaseUtil::CalcFileMd5(Of("abc"), c.offset, c.count), "") << c.offset << " " << c.count;
    EXPECT_EQ(log.texts(LogLevel::Error).size(), 1u);
  }
  testing_support::LogCapture log;
  BaseUtil::CalcFileMd5(Of("abc"), 2, 2);
  EXPECT_TRUE(log.Has(LogLevel::Error, "CalcFileMd5: 2 bytes from 2 lie outside an array of 3"));
}

TEST(BaseUtilTest, TextDigestIgnoresSurroundingWhiteSpace) {
  struct Case {
    const char* text;
    const char* md5;
  };
  // Trimming covers Unicode spaces too: the bytes E3 80 80 are U+3000 and C2 A0 are U+00A0. Inner
  // spaces stay, so "a b" has its own digest. The literal is split before abc because those
  // letters would otherwise be read as more hex digits of the escape.
  for (Case c : {Case{"abc", kAbcMd5}, Case{" abc ", kAbcMd5}, Case{"\t\r\nabc\n", kAbcMd5},
                 Case{"\xE3\x80\x80" "abc\xC2\xA0", kAbcMd5}, Case{"", kEmptyMd5}, Case{"   ", kEmptyMd5},
                 Case{"a b", "0cc9cd4dd26c5137b675a0d819cb9ab0"}, Case{" 鱼 ", "0857fa4e346f38ac6636279bb64cf0d1"}}) {
    EXPECT_EQ(BaseUtil::MD5Service(c.text), c.md5) << c.text;
  }
}

TEST(BaseUtilTest, FileDigestIsStreamedAndUpperCase) {
  testing_support::TempDir dir;
  // The 204817 bytes are not a multiple of MD5's 64-byte block, so the last block is partial.
  std::string big(200 * 1024 + 17, '\0');
  // Adding i >> 9 shifts the pattern every 512 bytes, so neighbouring stretches differ and a chunk
  // that is skipped or read twice changes the digest.
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 31 + (i >> 9));
  auto small = dir.Write("abc.bin", "abc");
  auto large = dir.Write("large.bin", big);
  auto empty = dir.Write("empty.bin", "");
  EXPECT_EQ(BaseUtil::GetFileMd5FromStream(small.string()), Upper(kAbcMd5));
  EXPECT_EQ(BaseUtil::GetFileMd5FromStream(empty.string()), Upper(kEmptyMd5));
  EXPECT_EQ(BaseUtil::GetFileMd5FromStream(large.string()), BaseUtil::CalcFileMd5(Of(big)));
}

// A path that cannot be opened as a file is an ordinary result here: empty text and no log.
// CalcFileSizeAndMd5 logs an error for the same paths.
TEST(BaseUtilTest, MissingFileOrFolderGivesNothingWithoutALog) {
  testing_support::TempDir dir;
  testing_support::LogCapture log;
  EXPECT_EQ(BaseUtil::GetFileMd5FromStream((dir / "missing.bin").string()), "");
  EXPECT_EQ(BaseUtil::GetFileMd5FromStream(dir.path().string()), "");
  EXPECT_EQ(BaseUtil::GetFileMd5FromStream(""), "");
  EXPECT_TRUE(log.lines().empty()) << log.Dump();
}

// Cached files lie in the data folder, which other programs may write: a link there is not hashed,
// whatever it points at.
TEST(BaseUtilTest, ALinkIsNotDigested) {
  testing_support::TempDir dir, outside;
  std::filesystem::create_symlink(outside.Write("abc.bin", "abc"), dir / "abc.bin");
  testing_support::LogCapture log;
  EXPECT_EQ(BaseUtil::GetFileMd5FromStream((dir / "abc.bin").string()), "");
  EXPECT_EQ(log.Count("the data file " + (dir / "abc.bin").string() + " is a link; it is not followed"), 1u)
      << log.Dump();
}

TEST(BaseUtilTest, ReadFailureIsLoggedAndGivesNothing) {
  // Reading the process's own memory file at offset 0 fails with an I/O error.
  testing_support::LogCapture log;
  EXPECT_EQ(BaseUtil::GetFileMd5FromStream("/proc/self/mem"), "");
  // Stops the test when the log is empty, since the next lines index its first entry.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
  EXPECT_EQ(log.lines()[0].text, "Md5Util.GetMD5HashFromFile(/proc/self/mem) has error:read failed: Input/output error");
}

TEST(BaseUtilTest, ReadOnlyFileCanBeDigested) {
  testing_support::TempDir dir;
  auto file = dir.Write("sealed.bin", "abc");
  std::filesystem::permissions(file, std::filesystem::perms::owner_read);
  // Must be in force before the trial open below. If that open still succeeds, the test could not
  // tell a read-only open from a read-write one, so it is skipped.
  NoPermissionOverride guard;
  int fd = ::open(file.c_str(), O_RDWR);
  if (fd >= 0) {
    ::close(fd);
    GTEST_SKIP() << "this process can write a read-only file";
  }
  EXPECT_EQ(BaseUtil::GetFileMd5FromStream(file.string()), Upper(kAbcMd5));
  // Starting from -1 shows that the size was really written.
  int64_t size = -1;
  std::string md5;
  BaseUtil::CalcFileSizeAndMd5(BaseUtil::sGlobalProvider, file.string(), size, md5);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(md5, Upper(kAbcMd5));
}

TEST(BaseUtilTest, FileSizeAndDigest) {
  testing_support::TempDir dir;
  BaseUtil::Md5Hasher hasher;
  int64_t size = -1;
  std::string md5 = "old";
  BaseUtil::CalcFileSizeAndMd5(hasher, dir.Write("abc.bin", "abc").string(), size, md5);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(md5, Upper(kAbcMd5));

  // On failure both outputs keep what the caller had in them, so a caller cannot detect failure
  // from an empty digest. Exactly one error is logged, naming the path.
  for (std::string path : {(dir / "missing.bin").string(), dir.path().string(), std::string("/proc/self/mem")}) {
    testing_support::LogCapture log;
    size = 42;
    md5 = "kept";
    BaseUtil::CalcFileSizeAndMd5(hasher, path, size, md5);
    EXPECT_EQ(size, 42) << path;
    EXPECT_EQ(md5, "kept") << path;
    ASSERT_EQ(log.texts(LogLevel::Error).size(), 1u) << path;
    EXPECT_TRUE(log.HasPrefix("CalcFileSizeAndMd5(" + path + ") failed: ")) << log.Dump();
  }
}

TEST(BaseUtilTest, FloatPrecisionRoundsHalfToEven) {
  struct Case {
    float v;
    int n;
    float expected;
  };
  // The ties are exact in binary, so they really test the rule: 0.125 * 100 = 12.5 goes to the
  // even 12, and 0.375 * 100 = 37.5 to 38. The last two rows cover the largest digit count and a
  // value far too big to have decimals.
  for (Case c : {Case{0.125f, 2, 0.12f}, Case{0.375f, 2, 0.38f}, Case{2.5f, 0, 2.0f}, Case{3.5f, 0, 4.0f},
                 Case{-2.5f, 0, -2.0f}, Case{1.23456f, 3, 1.235f}, Case{-0.0625f, 3, -0.062f}, Case{7.0f, 15, 7.0f},
                 Case{3e20f, 2, 3e20f}}) {
    EXPECT_EQ(BaseUtil::FloatPrecision(c.v, c.n), c.expected) << c.v << " " << c.n;
  }
  EXPECT_TRUE(std::isnan(BaseUtil::FloatPrecision(NAN, 2)));
  // Digit counts from 0 to 15 are accepted; one below and one above throw.
  EXPECT_THROW(BaseUtil::FloatPrecision(1.0f, -1), std::out_of_range);
  EXPECT_THROW(BaseUtil::FloatPrecision(1.0f, 16), std::out_of_range);
}

// Seconds of the same clock the code reads: std::time can lag it by a tick of the coarse kernel
// clock, so near a second's turn it would still tell the second before.
static int64_t NowSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

TEST(BaseUtilTest, UnixSecondsAreUtcWhateverTheTimeZone) {
  for (const char* tz : {"UTC0", "CST-8", "PST8PDT"}) {
    TimeZone zone(tz);
    // Reading the clock before and after gives bounds that hold even if a second turns over during
    // the call.
    int64_t before = NowSeconds();
    int64_t stamp = BaseUtil::GetTimeStamp();
    int64_t after = NowSeconds();
    EXPECT_GE(stamp, before) << tz;
    EXPECT_LE(stamp, after) << tz;
  }
}

TEST(BaseUtilTest, TimeStampQueryCountsLocalTicks) {
  EXPECT_TRUE(std::regex_match(BaseUtil::TimeStamp(), std::regex(R"(\?timestamp=[0-9]{18,})")));
  for (int hours : {0, 8}) {
    // POSIX zone strings count westward, so CST-8 is eight hours ahead of UTC.
    TimeZone zone(hours == 0 ? "UTC0" : "CST-8");
    int64_t before = NowSeconds();
    std::string text = BaseUtil::TimeStamp();
    int64_t after = NowSeconds();
    int64_t ticks = std::stoll(text.substr(std::string("?timestamp=").size()));
    // A tick is a ten-millionth of a second. Subtracting the tick count of the Unix epoch and
    // dividing gives local seconds; taking off the zone's offset, 28800 for 8 hours, makes them
    // comparable with the UTC clock.
    int64_t seconds = (ticks - 621355968000000000LL) / 10000000 - hours * 3600;
    EXPECT_GE(seconds, before) << hours;
    EXPECT_LE(seconds, after) << hours;
  }
}

namespace {

// The version comes from a built-in text, so this test needs the engine fixture that the others do
// without.
class BaseUtilVersionTest : public testing_support::EngineTest {};

TEST_F(BaseUtilVersionTest, VersionIsTheLocalVersion) {
  temp.Write("resources/localversion.txt", "3.4.5");
  EXPECT_EQ(Vantor::BaseUtil::GetVersion(), "3.4.5");
}

}  // namespace
