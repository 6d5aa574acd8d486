// Opening: read the 32-byte header; check the magic, the format version, and that the index and
// data it announces fit in the bytes that are there (all sums in 64 bits, nothing allocated before
// its size is checked); read the index and parse each entry against the index's end; check each
// asset's range against the data size; refuse repeated names and overlapping ranges. Loads then
// copy only ranges that were checked when the bundle was opened.
#include "engine/bundle/BundleFile.h"

#include <fmt/format.h>

#include <algorithm>
#include <tuple>

#include "engine/bundle/BundleFormat.h"
#include "engine/bundle/BundleSource.h"

namespace engine {
namespace {

namespace format = bundleformat;

struct Header {
  uint32_t version = 0;
  uint32_t count = 0;
  uint64_t indexSize = 0;
  uint64_t dataSize = 0;
};

// Returns false so that a failing bool method can report and return in one statement; a null error
// drops the text.
bool SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// Fills header and returns the reason for refusal, or an empty string when the checks pass.
// available must be at least the 32 header bytes, or the subtraction for afterHeader would wrap;
// ReadIndex checks that first.
std::string HeaderProblem(const uint8_t* bytes, uint64_t available, Header& header) {
  if (!std::equal(format::kMagic.begin(), format::kMagic.end(), bytes))
    return "it does not start with the bundle magic";
  header.version = static_cast<uint32_t>(format::GetLittleEndian(bytes + 8, 4));
  header.count = static_cast<uint32_t>(format::GetLittleEndian(bytes + 12, 4));
  header.indexSize = format::GetLittleEndian(bytes + 16, 8);
  header.dataSize = format::GetLittleEndian(bytes + 24, 8);
  if (header.version != format::kVersion)
    return fmt::format("format version {} is not {}", header.version, format::kVersion);
  if (header.indexSize > format::kMaxIndexSize)
    return fmt::format("index of {} bytes is above the limit of {}", header.indexSize,
                       format::kMaxIndexSize);
  const uint64_t afterHeader = available - format::kHeaderSize;
  if (header.indexSize > afterHeader)
    return fmt::format("index of {} bytes runs past the end ({} bytes after the header)",
                       header.indexSize, afterHeader);
  // Subtracting keeps a huge announced size from wrapping a sum, and the check above keeps the
  // difference from going below zero. With 100 bytes after the header and an index of 40, data may
  // take up to 60.
  if (header.dataSize > afterHeader - header.indexSize)
    return fmt::format("data of {} bytes runs past the end ({} bytes after the index)",
                       header.dataSize, afterHeader - header.indexSize);
  // Caps the count before ParseEntries allocates by it: an index of 100 bytes has room for at most
  // 100 / 20 = 5 entries, even with no name bytes counted.
  if (header.count > header.indexSize / format::kEntryFixedSize)
    return fmt::format("{} assets cannot fit in an index of {} bytes", header.count,
                       header.indexSize);
  return {};
}

// Parses the entry at offset at and moves at past its fixed part and name, so the next call starts
// at the next entry. Returns an empty string on success. at must not exceed the index size on
// entry, which holds because it grows only after the bytes are known to be there.
std::string EntryProblem(const std::vector<uint8_t>& index, size_t& at, uint32_t i,
                         uint64_t dataSize, BundleAssetInfo& entry) {
  if (index.size() - at < format::kEntryFixedSize)
    return fmt::format("index entry {} is cut off", i);
  const uint8_t* p = index.data() + at;
  std::optional<BundleAssetKind> kind = BundleAssetKindFromByte(p[0]);
  if (!kind) return fmt::format("index entry {} has the unknown kind {}", i, p[0]);
  if (p[1] != 0) return fmt::format("index entry {} has the unknown flags {}", i, p[1]);
  const auto nameLength = static_cast<size_t>(format::GetLittleEndian(p + 2, 2));
  entry.kind = *kind;
  entry.offset = format::GetLittleEndian(p + 4, 8);
  entry.size = format::GetLittleEndian(p + 12, 8);
  at += format::kEntryFixedSize;
  if (nameLength > index.size() - at)
    return fmt::format("index entry {} has a name that runs past the end of the index", i);
  entry.name.assign(reinterpret_cast<const char*>(index.data() + at), nameLength);
  at += nameLength;
  if (!format::IsValidAssetName(entry.name))
    return fmt::format("index entry {} has an empty, overlong or unprintable name", i);
  // Same subtraction form: with 100 data bytes, offset 90 allows size 10 but not 11, and offset
  // 100 allows only an empty asset.
  if (entry.offset > dataSize || entry.size > dataSize - entry.offset)
    return fmt::format("index entry {} lies at {} with {} bytes, outside the data's {} bytes", i,
                       entry.offset, entry.size, dataSize);
  return {};
}

std::string ParseEntries(const std::vector<uint8_t>& index, const Header& header,
                         std::vector<BundleAssetInfo>& out) {
  out.resize(header.count);  // bounded: the count fits in the index, which fits in the file
  size_t at = 0;
  for (uint32_t i = 0; i < header.count; ++i) {
    if (std::string p = EntryProblem(index, at, i, header.dataSize, out[i]); !p.empty()) return p;
  }
  if (at != index.size())
    return fmt::format("index holds {} bytes after its last entry", index.size() - at);
  return {};
}

// The one key for sorting and duplicate checks; Find compares in the same order. It holds
// references, so the entry must outlive it.
auto NameKindKey(const BundleAssetInfo& a) { return std::tie(a.name, a.kind); }

// Sorts the entries in place, which Find's binary search and SceneNames depend on, and puts equal
// keys side by side so that comparing neighbours finds a repeat. The same name under two kinds is
// allowed.
std::string SortAndCheckEntries(std::vector<BundleAssetInfo>& assets) {
  std::sort(assets.begin(), assets.end(),
            [](const auto& a, const auto& b) { return NameKindKey(a) < NameKindKey(b); });
  for (size_t i = 1; i < assets.size(); ++i) {
    if (NameKindKey(assets[i - 1]) == NameKindKey(assets[i]))
      return fmt::format("the {} asset \"{}\" appears twice", BundleAssetKindName(assets[i].kind),
                         assets[i].name);
  }
  // Empty assets take no bytes, so they may share an offset with another asset or lie inside its
  // range.
  std::vector<std::pair<uint64_t, uint64_t>> ranges;  // offset, size of the non-empty assets
  for (const auto& a : assets) {
    if (a.size > 0) ranges.emplace_back(a.offset, a.size);
  }
  std::sort(ranges.begin(), ranges.end());
  // In offset order, an overlap shows up between some pair of neighbours. Ranges 0+10 and 10+5
  // touch and pass; 0+10 and 9+1 are refused, as 9 < 10. The sum cannot wrap because EntryProblem
  // kept each range inside the data.
  for (size_t i = 1; i < ranges.size(); ++i) {
    if (ranges[i].first < ranges[i - 1].first + ranges[i - 1].second)
      return fmt::format("assets at {} and {} overlap", ranges[i - 1].first, ranges[i].first);
  }
  return {};
}

}  // namespace

BundleFile::BundleFile(std::unique_ptr<BundleSource> source, std::string label)
    : source_(std::move(source)), label_(std::move(label)) {}

BundleFile::~BundleFile() = default;

std::unique_ptr<BundleFile> BundleFile::Open(const std::filesystem::path& path,
                                             std::string* error) {
  return OpenAt(path, 0, error);
}

std::unique_ptr<BundleFile> BundleFile::OpenAt(const std::filesystem::path& path, uint64_t offset,
                                               std::string* error) {
  std::string problem;
  std::unique_ptr<BundleSource> source = BundleSource::FromFile(path, offset, &problem);
  if (!source) {
    SetError(error, fmt::format("bundle {} refused: {}", path.string(), problem));
    return nullptr;
  }
  return OpenSource(std::move(source), path.string(), error);
}

std::unique_ptr<BundleFile> BundleFile::OpenMemory(std::vector<uint8_t> bytes, std::string* error) {
  return OpenSource(BundleSource::FromMemory(std::move(bytes)), "memory", error);
}

std::unique_ptr<BundleFile> BundleFile::OpenStream(SeekableStream& stream, std::string* error) {
  std::string problem;
  std::unique_ptr<BundleSource> source = BundleSource::FromStream(stream, &problem);
  if (!source) {
    SetError(error, fmt::format("bundle stream refused: {}", problem));
    return nullptr;
  }
  return OpenSource(std::move(source), "stream", error);
}

std::unique_ptr<BundleFile> BundleFile::OpenSource(std::unique_ptr<BundleSource> source,
                                                   std::string label, std::string* error) {
  std::unique_ptr<BundleFile> bundle(new BundleFile(std::move(source), std::move(label)));
  std::string problem;
  if (bundle->ReadIndex(&problem)) return bundle;
  // label was moved into the bundle, so the message takes it from there. Returning destroys the
  // bundle and with it the source.
  SetError(error, fmt::format("bundle {} refused: {}", bundle->label_, problem));
  return nullptr;
}

// Runs the checks in the order they rely on each other: size before header, header before the
// index buffer, entries before sorting. dataStart_ and size_ are set last; an index of 60 bytes
// and 100 data bytes give 32 + 60 = 92 and 192.
bool BundleFile::ReadIndex(std::string* error) {
  const uint64_t available = source_->Size();
  if (available < format::kHeaderSize)
    return SetError(error, fmt::format("it is {} bytes, shorter than the {}-byte header", available,
                                       format::kHeaderSize));
  uint8_t headerBytes[format::kHeaderSize];
  if (!source_->Read(0, headerBytes, sizeof headerBytes))
    return SetError(error, "its header cannot be read");
  Header header;
  if (std::string p = HeaderProblem(headerBytes, available, header); !p.empty())
    return SetError(error, p);
  std::vector<uint8_t> index(static_cast<size_t>(header.indexSize));
  if (!source_->Read(format::kHeaderSize, index.data(), index.size()))
    return SetError(error, "its index cannot be read");
  if (std::string p = ParseEntries(index, header, assets_); !p.empty()) return SetError(error, p);
  if (std::string p = SortAndCheckEntries(assets_); !p.empty()) return SetError(error, p);
  dataStart_ = format::kHeaderSize + header.indexSize;
  size_ = dataStart_ + header.dataSize;
  return true;
}

std::vector<std::string> BundleFile::SceneNames() const {
  std::vector<std::string> names;
  for (const auto& asset : assets_) {
    if (asset.kind == BundleAssetKind::Scene) names.push_back(asset.name);
  }
  return names;  // already sorted: the assets are sorted by name
}

// Binary search over the sorted entries, using string views so no name is copied. lower_bound
// gives the first entry not below the key, which may be a different one, hence the equality check.
// The pointer goes stale on Close.
const BundleAssetInfo* BundleFile::Find(std::string_view name, BundleAssetKind kind) const {
  auto it = std::lower_bound(assets_.begin(), assets_.end(), std::pair(name, kind),
                             [](const BundleAssetInfo& a, const auto& key) {
                               return std::pair(std::string_view(a.name), a.kind) < key;
                             });
  if (it == assets_.end() || it->name != name || it->kind != kind) return nullptr;
  return &*it;
}

bool BundleFile::Contains(std::string_view name, BundleAssetKind kind) const {
  return Find(name, kind) != nullptr;
}

// Tells a closed bundle from a missing asset; Close empties the entries, so without the first
// check both would read as missing.
const BundleAssetInfo* BundleFile::FindForLoad(std::string_view name, BundleAssetKind kind,
                                               std::string* error) const {
  if (!IsOpen()) {
    SetError(error, fmt::format("bundle {} is closed", label_));
    return nullptr;
  }
  const BundleAssetInfo* asset = Find(name, kind);
  if (!asset)
    SetError(error, fmt::format("bundle {} holds no {} asset \"{}\"", label_,
                                BundleAssetKindName(kind), name));
  return asset;
}

// out must have room for asset.size bytes. Offsets in the index count from the data area, so
// dataStart_ is added to get a position in the bundle.
bool BundleFile::ReadAsset(const BundleAssetInfo& asset, uint8_t* out, std::string* error) const {
  if (source_->Read(dataStart_ + asset.offset, out, static_cast<size_t>(asset.size))) return true;
  return SetError(error, fmt::format("bundle {}: the {} asset \"{}\" cannot be read", label_,
                                     BundleAssetKindName(asset.kind), asset.name));
}

// Gives each caller its own buffer and leaves loaded_ alone. An empty asset yields an empty
// vector; nullopt means failure.
std::optional<std::vector<uint8_t>> BundleFile::Load(std::string_view name, BundleAssetKind kind,
                                                     std::string* error) {
  const BundleAssetInfo* asset = FindForLoad(name, kind, error);
  if (!asset) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<size_t>(asset->size));
  if (!ReadAsset(*asset, bytes.data(), error)) return std::nullopt;
  return bytes;
}

std::optional<std::span<const uint8_t>> BundleFile::LoadView(std::string_view name,
                                                             BundleAssetKind kind,
                                                             std::string* error) {
  const BundleAssetInfo* asset = FindForLoad(name, kind, error);
  if (!asset) return std::nullopt;
  const auto size = static_cast<size_t>(asset->size);
  // An open bundle in memory holds at least its header, so a null here means a file or stream.
  if (const uint8_t* memory = source_->Memory())
    return std::span<const uint8_t>(memory + dataStart_ + asset->offset, size);
  // The entry's index is a stable key, since assets_ does not change between opening and Close.
  const auto position = static_cast<size_t>(asset - assets_.data());
  auto it = loaded_.find(position);
  if (it != loaded_.end()) return std::span<const uint8_t>(it->second);
  std::vector<uint8_t> bytes(size);
  if (!ReadAsset(*asset, bytes.data(), error)) return std::nullopt;
  // Map nodes do not move, so spans handed out earlier stay valid as more assets are added. A
  // failed read stores nothing, and the next call tries again.
  return std::span<const uint8_t>(loaded_.emplace(position, std::move(bytes)).first->second);
}

// Ends the life of pointers from Find and spans from LoadView. label_ stays for later error
// messages, and a second call changes nothing further.
void BundleFile::Close() {
  source_.reset();
  assets_.clear();
  loaded_.clear();
  size_ = 0;
  dataStart_ = 0;
}

}  // namespace engine
