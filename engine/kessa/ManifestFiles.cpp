/*
 * Builds the file names of a package's version, manifest, hash and bundle files, and writes or
 * reads the small texts that go with them. Name parts are checked before they are put together,
 * and a failed check gives nullopt without a reason. The parsers also return nullopt, but put the
 * reason into *error if the caller passed one, and leave it alone on success. Version and hash
 * texts may end in white space, which is trimmed before the check.
 */
#include "engine/kessa/ManifestFiles.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/kessa/ManifestDigest.h"
#include "engine/kessa/NameCheck.h"

namespace kessa {
namespace {

using Json = nlohmann::json;

// 64 MiB, tested before the text is parsed.
constexpr size_t kMaxBuiltinListSize = size_t{64} << 20;

// Parts that are valid one by one can still add up to a name that is too long, so the finished
// name is measured.
std::optional<std::string> Checked(std::string name) {
  if (name.size() > ManifestFiles::kMaxFileNameLength) return std::nullopt;
  return name;
}

bool AllValid(std::initializer_list<std::string_view> names) {
  return std::all_of(names.begin(), names.end(), NameCheck::IsValid);
}

std::string_view TrimTrailingSpace(std::string_view text) {
  // Only the end is trimmed; leading white space stays and is judged by the caller's check.
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

std::optional<std::string> ManifestFiles::VersionFileName(std::string_view package) {
  if (!AllValid({package})) return std::nullopt;
  return Checked(fmt::format("PackageManifest_{}.version", package));
}

std::optional<std::string> ManifestFiles::ManifestFileName(std::string_view package,
                                                           std::string_view version) {
  if (!AllValid({package, version})) return std::nullopt;
  return Checked(fmt::format("PackageManifest_{}_{}.json", package, version));
}

std::optional<std::string> ManifestFiles::HashFileName(std::string_view package,
                                                       std::string_view version) {
  if (!AllValid({package, version})) return std::nullopt;
  return Checked(fmt::format("PackageManifest_{}_{}.hash", package, version));
}

std::optional<std::string> ManifestFiles::BundleFileName(const ManifestBundle& bundle,
                                                         bool keepExtension) {
  if (!ManifestDigest::IsSha256Hex(bundle.sha256)) return std::nullopt;
  // Without keepExtension the extension is not even looked at, so a bad one does no harm here.
  // With it, the extension "wav" gives a name of 64 + 1 + 3 = 68 characters.
  if (!keepExtension || bundle.extension.empty()) return bundle.sha256;
  if (!NameCheck::IsValid(bundle.extension)) return std::nullopt;
  return Checked(bundle.sha256 + "." + bundle.extension);
}

std::optional<std::string> ManifestFiles::ParseVersionText(std::string_view text,
                                                           std::string* error) {
  std::string_view version = TrimTrailingSpace(text);
  std::string problem = NameCheck::Problem(version);
  if (problem.empty()) return std::string(version);
  SetError(error, fmt::format("version text {} {}", NameCheck::Quote(version), problem));
  return std::nullopt;
}

std::string ManifestFiles::HashText(std::string_view manifestJson) {
  // The digest covers the exact bytes, so pass the text as it is stored, including the final line
  // feed that ToJson adds.
  return ManifestDigest::Sha256Hex(manifestJson);
}

std::optional<std::string> ManifestFiles::ParseHashText(std::string_view text, std::string* error) {
  std::string_view hash = TrimTrailingSpace(text);
  if (ManifestDigest::IsSha256Hex(hash)) return std::string(hash);
  SetError(error,
           fmt::format("hash text {} is not 64 lower-case hex digits", NameCheck::Quote(hash)));
  return std::nullopt;
}

std::string ManifestFiles::BuiltinListJson(std::string_view package,
                                           std::vector<std::string> files) {
  // Sorting and dropping repeats makes the output depend only on the set of names: b, a, b is
  // written as a, b.
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  Json root{{"format", 1}, {"package", package}, {"files", files}};
  return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<std::vector<std::string>> ManifestFiles::ParseBuiltinList(std::string_view json,
                                                                        std::string_view package,
                                                                        std::string* error) {
  const std::string what = "built-in file list";
  if (json.size() > kMaxBuiltinListSize) {
    SetError(error, what + " is too large");
    return std::nullopt;
  }
  // The last argument turns exceptions off: bad JSON gives a discarded value, which fails the
  // is_object test below.
  Json root = Json::parse(json.begin(), json.end(), nullptr, false);
  // The order matters: value() throws on anything but an object. The type of format is tested as
  // well because 1.0 would compare equal to 1.
  if (!root.is_object() || !root.value("format", Json()).is_number_integer() ||
      root["format"] != 1 || !root.contains("files") || !root["files"].is_array()) {
    SetError(error, what + " is not a format 1 list of files");
    return std::nullopt;
  }
  // A list without a package entry yields null here and is refused by the string test. The
  // reference keeps the temporary alive.
  const Json& owner = root.value("package", Json());
  if (!owner.is_string() || owner.get<std::string>() != package) {
    SetError(error,
             fmt::format("{} is not the list of package {}", what, NameCheck::Quote(package)));
    return std::nullopt;
  }
  std::vector<std::string> files;
  for (const Json& entry : root["files"]) {
    if (!entry.is_string()) {
      SetError(error, what + " holds a file name that is not a text");
      return std::nullopt;
    }
    std::string name = entry.get<std::string>();
    // One bad name refuses the whole list, so a caller does not get part of it.
    if (std::string problem = NameCheck::Problem(name); !problem.empty()) {
      SetError(error, fmt::format("{} file name {} {}", what, NameCheck::Quote(name), problem));
      return std::nullopt;
    }
    files.push_back(std::move(name));
  }
  // The names keep the order of the text, and repeats are not removed here.
  return files;
}

}  // namespace kessa
