#pragma once
// Small exact helpers of the asset system: Unix seconds, the "?timestamp=" cache-busting query,
// decimal rounding, and MD5 digests as hex text (upper case for file checks against the catalog,
// lower case for derived names). Main thread only: the shared hasher is not guarded.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct evp_md_ctx_st;

namespace Vantor {

class BaseUtil {
 public:
  // A reusable MD5 hasher; one per thread.
  class Md5Hasher {
   public:
    using Digest = std::array<uint8_t, 16>;
    Md5Hasher();
    ~Md5Hasher();
    Md5Hasher(const Md5Hasher&) = delete;
    Md5Hasher& operator=(const Md5Hasher&) = delete;

    // Streaming use: Begin, any number of Update, Finish. A failure of the digest library is logged
    // and gives false or nullopt.
    bool Begin();
    bool Update(std::span<const uint8_t> bytes);
    std::optional<Digest> Finish();
    std::optional<Digest> Compute(std::span<const uint8_t> bytes);

   private:
    evp_md_ctx_st* mContext;
  };

  static Md5Hasher sGlobalProvider;

  // The local version (BaseAppSetting::GetLocalVersion).
  static std::string GetVersion();

  // Seconds since 1970-01-01 00:00 UTC.
  static int64_t GetTimeStamp();

  // "?timestamp=" and the local date and time in 100-nanosecond ticks since 0001-01-01.
  static std::string TimeStamp();

  // v rounded to n decimal places (n from 0 to 15, else std::out_of_range), halfway to even.
  static float FloatPrecision(float v, int n);

  // Upper-case digest of a file's content, streamed; "" for a missing file (no log) or on a failure
  // (logged). The file is opened read-only.
  static std::string GetFileMd5FromStream(const std::string& fileName);

  // Lower-case digest of the UTF-8 bytes of strInput without surrounding white space.
  static std::string MD5Service(std::string_view strInput);

  // Upper-case digests of a whole array.
  static std::string CalcFileMd5(const std::vector<uint8_t>& bytes);
  static std::string CalcFileMd5(Md5Hasher& hasher, const std::vector<uint8_t>& bytes);

  // Lower-case digests of count bytes from offset; a range outside the array is logged and gives "".
  static std::string CalcFileMd5(const std::vector<uint8_t>& bytes, int offset, int count);
  static std::string CalcFileMd5(Md5Hasher& hasher, const std::vector<uint8_t>& bytes, int offset, int count);

  // Sets md5 to the file's upper-case digest and size to its length; on a failure both keep their
  // values and the failure is logged.
  static void CalcFileSizeAndMd5(Md5Hasher& hasher, const std::string& fileName, int64_t& size, std::string& md5);
};

}  // namespace Vantor
