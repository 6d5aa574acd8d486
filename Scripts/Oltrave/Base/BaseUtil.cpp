/*
 * Turns bytes, text and files into MD5 hex text, and makes timestamps and rounded decimals.
 * Digests of memory go through HexOf to Md5Hasher::Compute, while files go through HashFile, which
 * drives the same Begin, Update, Finish sequence chunk by chunk. Overloads without a hasher
 * argument share sGlobalProvider, whose single context is restarted by each Begin, so one digest
 * must be finished before the next starts on the same hasher.
 */
#include "Scripts/Oltrave/Base/BaseUtil.h"

#include "Scripts/Oltrave/Base/BaseAppSetting.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "engine/io/Files.h"
#include "engine/io/Log.h"

namespace Vantor {

std::string BaseUtil::GetVersion() { return BaseAppSetting::GetLocalVersion(); }

namespace {

// 100-nanosecond ticks from 0001-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochTicks = 621355968000000000LL;

// Indexed by the digit count in FloatPrecision, so the last entry, 1e15, sets the limit of 15
// checked there. Each of these powers is exact in a double.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Writes the high half of each byte first: 0x3F becomes "3F", or "3f" in lower case. The 16 digest
// bytes fill the 32 characters exactly.
std::string Hex(const BaseUtil::Md5Hasher::Digest& digest, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out(32, '0');
  for (size_t i = 0; i < digest.size(); ++i) {
    out[2 * i] = digits[digest[i] >> 4];
    out[2 * i + 1] = digits[digest[i] & 0xF];
  }
  return out;
}

// Empty text means the digest failed. Empty input is no failure and gives the usual 32 digits.
std::string HexOf(BaseUtil::Md5Hasher& hasher, std::span<const uint8_t> bytes, bool upper) {
  auto digest = hasher.Compute(bytes);
  return digest ? Hex(*digest, upper) : std::string();
}

// White space as the system's text type knows it, in UTF-8: the ASCII controls and blank, NEL,
// no-break space, and the Unicode space separators.
constexpr std::string_view kWhite[] = {
    " ", "\t", "\n", "\v", "\f", "\r", "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
    "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

// Byte length of the white-space character at the front, or 0, which ends the loop in TrimWhite.
// No entry is a prefix of another, so the table's order does not matter.
size_t WhitePrefix(std::string_view s) {
  for (std::string_view w : kWhite) {
    if (s.starts_with(w)) return w.size();
  }
  return 0;
}

size_t WhiteSuffix(std::string_view s) {
  for (std::string_view w : kWhite) {
    if (s.ends_with(w)) return w.size();
  }
  return 0;
}

// The result is a view into the caller's text, so it must not outlive that text. Text of white
// space alone comes back empty.
std::string_view TrimWhite(std::string_view s) {
  while (size_t n = WhitePrefix(s)) s.remove_prefix(n);
  while (size_t n = WhiteSuffix(s)) s.remove_suffix(n);
  return s;
}

// Streams a file through hasher in chunks. On success sets digest and size; otherwise error.
bool HashFile(BaseUtil::Md5Hasher& hasher, const std::string& fileName, BaseUtil::Md5Hasher::Digest& digest,
              int64_t& size, std::string& error) {
  // The files hashed here are cached in the data folder: never read through a link placed there.
  int fd = engine::files::OpenOwnFile(fileName);
  if (fd < 0) {
    error = "open failed: it is missing, a link or not a regular file";
    return false;
  }
  std::vector<uint8_t> chunk(64 * 1024);
  int64_t total = 0;
  bool ok = hasher.Begin();
  if (!ok) error = "MD5 is not available";
  // End of file, a read error and a digest failure all leave through the end of this loop, so the
  // descriptor is closed on each path.
  while (ok) {
    ssize_t n = ::read(fd, chunk.data(), chunk.size());
    // A signal arrived before any data was read; the read is repeated rather than reported as an
    // error.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The text is taken before close, which may change errno.
      error = fmt::format("read failed: {0}", std::strerror(errno));
      ok = false;
      break;
    }
    if (n == 0) break;
    // Counting the bytes read keeps the size in step with what was hashed, even if the file's
    // length changes meanwhile.
    total += n;
    ok = hasher.Update(std::span<const uint8_t>(chunk.data(), size_t(n)));
    if (!ok) error = "digest update failed";
  }
  ::close(fd);
  if (!ok) return false;
  auto result = hasher.Finish();
  if (!result) {
    error = "digest failed";
    return false;
  }
  // The outputs are written only here, after every step has succeeded.
  digest = *result;
  size = total;
  return true;
}

}  // namespace

BaseUtil::Md5Hasher BaseUtil::sGlobalProvider;

// The allocation may give null; Begin tests for that, so the failure surfaces there.
BaseUtil::Md5Hasher::Md5Hasher() : mContext(EVP_MD_CTX_new()) {}

BaseUtil::Md5Hasher::~Md5Hasher() { EVP_MD_CTX_free(mContext); }

// Initialising again discards whatever an abandoned run left in the context. Update and Finish
// rely on a Begin that returned true.
bool BaseUtil::Md5Hasher::Begin() {
  if (mContext && EVP_DigestInit_ex(mContext, EVP_md5(), nullptr) == 1) return true;
  engine::Log::Error("Md5Hasher: MD5 is not available");
  return false;
}

bool BaseUtil::Md5Hasher::Update(std::span<const uint8_t> bytes) {
  // An empty span may carry a null pointer and adds nothing to the digest, so the library is not
  // called.
  if (bytes.empty()) return true;
  if (EVP_DigestUpdate(mContext, bytes.data(), bytes.size()) == 1) return true;
  engine::Log::Error("Md5Hasher: digest update failed");
  return false;
}

std::optional<BaseUtil::Md5Hasher::Digest> BaseUtil::Md5Hasher::Finish() {
  Digest digest{};
  unsigned int length = 0;
  // Finalising keeps the context allocated, so the hasher can be used again after another Begin.
  if (EVP_DigestFinal_ex(mContext, digest.data(), &length) == 1 && length == digest.size()) return digest;
  engine::Log::Error("Md5Hasher: digest failed");
  return std::nullopt;
}

std::optional<BaseUtil::Md5Hasher::Digest> BaseUtil::Md5Hasher::Compute(std::span<const uint8_t> bytes) {
  if (!Begin() || !Update(bytes)) return std::nullopt;
  return Finish();
}

int64_t BaseUtil::GetTimeStamp() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::string BaseUtil::TimeStamp() {
  using namespace std::chrono;
  // One clock reading serves both the tick count and the zone offset, so both belong to the same
  // moment.
  auto now = system_clock::now();
  std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  int64_t ticks = duration_cast<nanoseconds>(now.time_since_epoch()).count() / 100;
  // The zone offset is in seconds and a second has 10,000,000 ticks: at UTC+8, 28800 seconds add
  // 288,000,000,000 ticks.
  return fmt::format("?timestamp={0}", kUnixEpochTicks + ticks + int64_t(local.tm_gmtoff) * 10'000'000);
}

float BaseUtil::FloatPrecision(float v, int n) {
  if (n < 0 || n > 15) throw std::out_of_range(fmt::format("FloatPrecision: digits {0} outside 0 to 15", n));
  double value = v;
  if (!(std::fabs(value) < 1e16)) return v;  // no fraction digits left to round (or not finite)
  double power = kPowersOfTen[n];
  double scaled = value * power;
  double rounded = std::round(scaled);
  // std::round takes halves away from zero, so an exact half is redone on half the value: 2.5
  // gives round(1.25) = 1, doubled to 2, and 3.5 gives round(1.75) = 2, doubled to 4.
  if (std::fabs(scaled - std::trunc(scaled)) == 0.5) rounded = 2.0 * std::round(scaled / 2.0);
  return float(rounded / power);
}

std::string BaseUtil::GetFileMd5FromStream(const std::string& fileName) {
  std::error_code ec;
  auto status = std::filesystem::status(fileName, ec);
  // A missing path or a directory ends quietly here. This check follows links, so a link to a
  // regular file passes it and is refused, with a log line, by HashFile.
  if (ec || !std::filesystem::exists(status) || std::filesystem::is_directory(status)) return "";
  Md5Hasher::Digest digest{};
  int64_t size = 0;
  std::string error;
  if (HashFile(sGlobalProvider, fileName, digest, size, error)) return Hex(digest, true);
  engine::Log::Error(fmt::format("Md5Util.GetMD5HashFromFile({0}) has error:{1}", fileName, error));
  return "";
}

std::string BaseUtil::MD5Service(std::string_view strInput) {
  std::string_view text = TrimWhite(strInput);
  return HexOf(sGlobalProvider, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), false);
}

std::string BaseUtil::CalcFileMd5(const std::vector<uint8_t>& bytes) { return CalcFileMd5(sGlobalProvider, bytes); }

std::string BaseUtil::CalcFileMd5(Md5Hasher& hasher, const std::vector<uint8_t>& bytes) {
  return HexOf(hasher, bytes, true);
}

std::string BaseUtil::CalcFileMd5(const std::vector<uint8_t>& bytes, int offset, int count) {
  return CalcFileMd5(sGlobalProvider, bytes, offset, count);
}

std::string BaseUtil::CalcFileMd5(Md5Hasher& hasher, const std::vector<uint8_t>& bytes, int offset, int count) {
  // The sum is taken in 64 bits because offset 2147483647 plus count 1 would overflow an int. A
  // count of 0 at the very end of the array is allowed and gives the digest of no bytes.
  if (offset < 0 || count < 0 || int64_t(offset) + count > int64_t(bytes.size())) {
    engine::Log::Error(fmt::format("CalcFileMd5: {0} bytes from {1} lie outside an array of {2}", count, offset,
                                   bytes.size()));
    return "";
  }
  return HexOf(hasher, std::span(bytes).subspan(size_t(offset), size_t(count)), false);
}

void BaseUtil::CalcFileSizeAndMd5(Md5Hasher& hasher, const std::string& fileName, int64_t& size, std::string& md5) {
  Md5Hasher::Digest digest{};
  int64_t length = 0;
  std::string error;
  if (!HashFile(hasher, fileName, digest, length, error)) {
    engine::Log::Error(fmt::format("CalcFileSizeAndMd5({0}) failed: {1}", fileName, error));
    return;
  }
  md5 = Hex(digest, true);
  size = length;
}

}  // namespace Vantor
