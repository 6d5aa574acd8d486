#pragma once
// A fresh temporary folder, removed with everything in it when the object goes away.
#include <filesystem>
#include <string_view>

namespace testing_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view rel) const { return path_ / rel; }
  // Writes a file below the folder (creating its folders) and returns its path.
  std::filesystem::path Write(std::string_view rel, std::string_view content) const;

 private:
  std::filesystem::path path_;
};

}  // namespace testing_support
