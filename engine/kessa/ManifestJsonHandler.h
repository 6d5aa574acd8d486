#pragma once
// Receives the JSON parser's events for a manifest and fills a Manifest as they come, with no JSON
// tree in between. The first fault is the one a walk of the finished tree would meet (the top
// object's fields, then every bundle, then every bundle's dependencies, then the assets), not the
// first in text order, so each object keeps the state of its fields until it closes; a key given
// twice counts with its last value. Names of bundles are resolved in Finish, once every bundle is
// known, since a dependency may name a bundle that comes later.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/kessa/Manifest.h"

namespace kessa {

class ManifestJsonHandler {
 public:
  explicit ManifestJsonHandler(Manifest& manifest) : manifest_(manifest) {}

  // The parser's events; each returns true to go on. A malformed text ends in parse_error.
  bool null();
  bool boolean(bool value);
  bool number_integer(int64_t value);
  bool number_unsigned(uint64_t value);
  bool number_float(double value, const std::string& text);
  bool string(std::string& value);
  bool binary(nlohmann::json::binary_t& value);
  bool start_object(size_t elements);
  bool key(std::string& key);
  bool end_object();
  bool start_array(size_t elements);
  bool end_array();
  bool parse_error(size_t position, const std::string& token,
                   const nlohmann::json::exception& error);

  // After the whole text parsed: the first fault as "<field> <problem>", empty when the manifest
  // has the right shape (its values are Manifest::Problem's to check).
  std::string Finish();

 private:
  // What one event carries: a scalar, or the opening of a list or object that is not read.
  struct Item {
    enum class Kind { Null, Bool, Negative, Count, Fraction, Text, List, Object };
    Kind kind = Kind::Null;
    bool flag = false;
    int64_t negative = 0;
    uint64_t count = 0;
    double fraction = 0;
    std::string* text = nullptr;
  };
  // The state of one field of an object: how its (last) value looked.
  enum class Shape : uint8_t {
    Missing,
    Ok,
    NotText,
    NotBool,
    Negative,
    Fractional,
    NotNumber,
    NotList
  };
  // Where the next event lands: the open list or object being read.
  enum class At : uint8_t {
    Top,
    Root,
    BundleList,
    Bundle,
    TagList,
    DependencyList,
    AssetList,
    Asset,
    Done
  };
  enum class Field : uint8_t {
    Unknown,
    Format,
    Package,
    Version,
    KeepExtension,
    Bundles,
    Assets,  // top object
    Name,
    Size,
    Sha256,
    Tags,
    Dependencies,
    Raw,
    Extension,  // bundle
    Location,
    BundleOf,
    Type  // asset
  };
  struct UnknownKey {
    bool seen = false;
    std::string first;  // the smallest unknown key, the one a sorted walk meets first
    void Note(const std::string& key);
  };
  struct RootFields {
    bool isObject = false;
    UnknownKey unknown;
    bool formatSeen = false;
    std::string formatProblem;  // the value as written when it is not the supported format
    Shape package = Shape::Missing, version = Shape::Missing, keepExtension = Shape::Missing;
    Shape bundles = Shape::Missing, assets = Shape::Missing;
  };
  struct BundleFields {
    UnknownKey unknown;
    Shape name = Shape::Missing, sha256 = Shape::Missing, raw = Shape::Missing;
    Shape tags = Shape::Missing, size = Shape::Missing, extension = Shape::Missing;
    size_t tagCount = 0;
    size_t badTag = SIZE_MAX;  // the first tag that is no text
    Shape dependencies = Shape::Missing;
    size_t dependencyCount = 0;
    size_t badDependency = SIZE_MAX;  // the first dependency that is neither name nor index
    Shape badDependencyShape = Shape::Ok;
  };
  struct AssetFields {
    UnknownKey unknown;
    Shape location = Shape::Missing, type = Shape::Missing, bundle = Shape::Missing;
    bool knownType = false;
    std::string typeName;  // kept when it names no type
  };
  // A dependency list that needs more than a range check of its indices once all bundles are read.
  struct DependencyNote {
    size_t bundle = 0;
    Shape shape = Shape::Ok;
    size_t count = 0;
    size_t bad = SIZE_MAX;
    Shape badShape = Shape::Ok;
  };
  // A bundle given by name: index `owner`'s (bundle or asset) reference at `position`.
  struct NameReference {
    size_t owner = 0;
    size_t position = 0;
    std::string name;
  };

  static std::string_view ShapeProblem(Shape shape);
  static Shape CountShape(const Item& item);
  static Shape TextShape(const Item& item) {
    return item.kind == Item::Kind::Text ? Shape::Ok : Shape::NotText;
  }
  // Notes whether the value is a text and, when it is, moves it into target.
  static void TakeText(const Item& item, Shape& shape, std::string& target) {
    shape = TextShape(item);
    if (item.text) target = std::move(*item.text);
  }
  static std::string FormatText(const Item& item);
  static Field RootField(const std::string& key);
  static Field BundleField(const std::string& key);
  static Field AssetField(const std::string& key);

  bool Scalar(const Item& item);
  bool Open(Item::Kind kind);
  bool Close();
  bool OpenContainer(Item::Kind kind);
  void RootValue(const Item& item);
  void BundleValue(const Item& item);
  void TagValue(const Item& item);
  void DependencyValue(const Item& item);
  void AssetValue(const Item& item);
  void BeginBundle();
  void EndBundle();
  void BeginAsset();
  void EndAsset();
  void ResetBundles();
  void ResetAssets();
  void DropNames(std::vector<NameReference>& names, size_t owner);
  bool BundleStored() const { return bundleCount_ <= Manifest::kMaxBundles; }
  bool AssetStored() const { return assetCount_ <= Manifest::kMaxAssets; }
  ManifestBundle& CurrentBundle() {
    return BundleStored() ? manifest_.bundles.back() : spareBundle_;
  }
  ManifestAsset& CurrentAsset() { return AssetStored() ? manifest_.assets.back() : spareAsset_; }
  std::string BundleProblem() const;
  std::string AssetProblem() const;
  std::string RootProblem() const;
  bool ResolveName(const std::string& name, size_t& out) const;
  std::string DependenciesProblem();
  std::string AssetReferencesProblem();

  Manifest& manifest_;
  At at_ = At::Top;
  Field field_ = Field::Unknown;
  size_t skipDepth_ = 0;  // > 0 inside a value that is not read
  RootFields root_;
  BundleFields bundle_;
  AssetFields asset_;
  size_t bundleCount_ = 0;  // elements of the bundle list, also those past the limit
  size_t assetCount_ = 0;
  std::string bundleFault_;  // the first bundle's fault, in list order
  std::string assetFault_;
  size_t assetFaultIndex_ = SIZE_MAX;
  std::vector<DependencyNote> dependencyNotes_;
  std::vector<NameReference> dependencyNames_;
  std::vector<NameReference> assetNames_;
  ManifestBundle spareBundle_;  // takes the bundles past the limit, which are counted only
  ManifestAsset spareAsset_;
};

}  // namespace kessa
