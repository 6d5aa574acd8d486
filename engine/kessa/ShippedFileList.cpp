/*
 * Answers from one process-wide map of package name to file names. IsShipped goes through ListOf,
 * which reads a package's list when the map has none; LoadAll fills the map ahead of the
 * questions, and Forget empties it so that later questions read the disk again.
 */
#include "engine/kessa/ShippedFileList.h"

#include <fmt/format.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "engine/io/Files.h"
#include "engine/kessa/ManagerLog.h"
#include "engine/kessa/ManifestFiles.h"
#include "engine/kessa/NameCheck.h"
#include "engine/player/Application.h"

namespace kessa {
namespace fs = std::filesystem;
namespace {

// The transparent comparator lets ListOf search with a string_view without building a string.
std::map<std::string, std::set<std::string>, std::less<>>& Lists() {
  static std::map<std::string, std::set<std::string>, std::less<>> lists;
  return lists;
}

fs::path ShippedRoot() { return engine::Application::shippedFolder() / ManifestFiles::kShippedRootName; }

// A package without a list, or with one that fails its checks, ships nothing.
std::set<std::string> ReadList(std::string_view package) {
  const fs::path path = ShippedRoot() / package / ManifestFiles::kBuiltinListName;
  auto json = engine::files::ReadText(path);
  if (!json) return {};
  std::string error;
  auto files = ManifestFiles::ParseBuiltinList(*json, package, &error);
  if (!files) {
    ManagerLog::Error(fmt::format("package {}: shipped file list ignored: {}", NameCheck::Quote(package), error));
    return {};
  }
  return {files->begin(), files->end()};
}

const std::set<std::string>& ListOf(std::string_view package) {
  auto& lists = Lists();
  auto it = lists.find(package);
  // An empty result is stored too, so a package without a list costs one read, not one per
  // question, until Forget.
  if (it == lists.end()) it = lists.emplace(std::string(package), ReadList(package)).first;
  return it->second;
}

}  // namespace

void ShippedFileList::LoadAll() {
  std::error_code ec;
  fs::directory_iterator it(ShippedRoot(), ec);
  // A missing root folder sets ec, so the loop ends before its first pass and nothing is loaded.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string package = it->path().filename().string();
    if (!it->is_directory(ec) || !NameCheck::IsValid(package)) continue;
    // Replaces a list read earlier, where ListOf would keep it.
    Lists()[package] = ReadList(package);
  }
}

void ShippedFileList::Forget() { Lists().clear(); }

bool ShippedFileList::IsShipped(std::string_view package, std::string_view fileName) {
  // Checked before ListOf, so an invalid package name neither becomes part of a path nor leaves an
  // entry in the map.
  if (!NameCheck::IsValid(package) || !NameCheck::IsValid(fileName)) return false;
  return ListOf(package).count(std::string(fileName)) > 0;
}

}  // namespace kessa
