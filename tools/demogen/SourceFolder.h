#pragma once
// The folder of one package's sources: hand-written content copied in, generated files written
// beside it, all handed to the package builder as its content folder. A source is rebuilt whole by
// every run and never served, so it is written once and plainly, without the atomic dance of
// served files.
#include <filesystem>
#include <string>
#include <string_view>

namespace demogen {

class SourceFolder {
 public:
  explicit SourceFolder(std::filesystem::path root) : root_(std::move(root)) {}

  const std::filesystem::path& root() const { return root_; }

  // Writes bytes at the relative path, creating its folders; false with the reason in *error.
  bool Write(std::string_view relative, std::string_view bytes, std::string* error) const;

  // Copies every file below from into the folder; a missing from copies nothing.
  bool CopyTree(const std::filesystem::path& from, std::string* error) const;

 private:
  std::filesystem::path root_;
};

}  // namespace demogen
