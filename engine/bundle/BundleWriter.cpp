/*
 * Gathers assets in memory and lays them out as one image: header, index, then the assets' bytes
 * back to back. Both Add forms end in the span version, which checks an asset and keeps its own
 * copy of the bytes. Build reads that list without changing it, so it may be called between adds.
 * WriteFile goes through Build and writes only an image that has opened.
 */
#include "engine/bundle/BundleWriter.h"

#include <fmt/format.h>

#include <algorithm>
#include <tuple>

#include "engine/bundle/BundleFile.h"
#include "engine/bundle/BundleFormat.h"
#include "engine/io/Files.h"

namespace engine {
namespace {

namespace format = bundleformat;

bool SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

}  // namespace

bool BundleWriter::Add(std::string name, BundleAssetKind kind, std::span<const uint8_t> bytes,
                       std::string* error) {
  if (!format::IsValidAssetName(name))
    return SetError(error,
                    fmt::format("asset name \"{}\" is empty, overlong or unprintable", name));
  if (!BundleAssetKindFromByte(static_cast<uint8_t>(kind)))
    return SetError(error, fmt::format("asset \"{}\" has an unknown kind", name));
  // Name and kind together identify an asset: "menu" may be stored once as text and once as a
  // template, but not twice as text. All checks precede the push, so a refused call leaves the
  // list as it was.
  for (const Asset& asset : assets_) {
    if (asset.name == name && asset.kind == kind)
      return SetError(error, fmt::format("the {} asset \"{}\" is already in the bundle",
                                         BundleAssetKindName(kind), name));
  }
  assets_.push_back({std::move(name), kind, {bytes.begin(), bytes.end()}});
  return true;
}

bool BundleWriter::Add(std::string name, BundleAssetKind kind, std::string_view bytes,
                       std::string* error) {
  auto data = reinterpret_cast<const uint8_t*>(bytes.data());
  return Add(std::move(name), kind, std::span<const uint8_t>(data, bytes.size()), error);
}

std::vector<uint8_t> BundleWriter::Build() const {
  std::vector<const Asset*> sorted;
  for (const Asset& asset : assets_) sorted.push_back(&asset);
  // Add keeps the pairs unique, so there are no ties whose order std::sort could leave open.
  std::sort(sorted.begin(), sorted.end(), [](const Asset* a, const Asset* b) {
    return std::tie(a->name, a->kind) < std::tie(b->name, b->kind);
  });
  // The header states both sizes ahead of what they measure, so they are summed first.
  uint64_t indexSize = 0;
  uint64_t dataSize = 0;
  for (const Asset* asset : sorted) {
    indexSize += format::kEntryFixedSize + asset->name.size();
    dataSize += asset->bytes.size();
  }
  std::vector<uint8_t> out(format::kMagic.begin(), format::kMagic.end());
  out.reserve(format::kHeaderSize + indexSize + dataSize);
  format::PutLittleEndian(out, format::kVersion, 4);
  format::PutLittleEndian(out, sorted.size(), 4);
  format::PutLittleEndian(out, indexSize, 8);
  format::PutLittleEndian(out, dataSize, 8);
  // Offsets count from the start of the data block, not of the file: assets of 10, 5 and 7 bytes
  // get 0, 10 and 15, and dataSize is 22.
  uint64_t offset = 0;
  for (const Asset* asset : sorted) {
    out.push_back(static_cast<uint8_t>(asset->kind));
    out.push_back(0);  // flags
    format::PutLittleEndian(out, asset->name.size(), 2);
    format::PutLittleEndian(out, offset, 8);
    format::PutLittleEndian(out, asset->bytes.size(), 8);
    out.insert(out.end(), asset->name.begin(), asset->name.end());
    offset += asset->bytes.size();
  }
  // Same order as the index and no padding, or the offsets would point into other assets.
  for (const Asset* asset : sorted) out.insert(out.end(), asset->bytes.begin(), asset->bytes.end());
  return out;
}

bool BundleWriter::WriteFile(const std::filesystem::path& path, std::string* error) const {
  std::vector<uint8_t> bytes = Build();
  std::string problem;
  if (!BundleFile::OpenMemory(bytes, &problem))
    return SetError(error, "built bundle does not read back: " + problem);
  if (!files::WriteAtomic(path, bytes))
    return SetError(error, fmt::format("cannot write {}", path.string()));
  return true;
}

}  // namespace engine
