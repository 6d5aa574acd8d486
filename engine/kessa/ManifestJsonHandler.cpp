/*
 * Turns the parser's events into manifest fields with a small state machine: at_ holds the open
 * list or object, field_ the last key read in it, and skipDepth_ the nesting inside a value that
 * is passed over. Events funnel into Scalar, Open and Close, which store values and note their
 * shapes instead of stopping the parse. A bundle's or asset's own faults are judged when it
 * closes; whatever depends on other bundles waits for Finish. Finish therefore has to run after a
 * complete parse, and it also puts the resolved bundle indices into the manifest.
 */
#include "engine/kessa/ManifestJsonHandler.h"

#include <fmt/format.h>

#include <array>
#include <string_view>
#include <utility>

#include "engine/kessa/NameCheck.h"

namespace kessa {
namespace {

// The field a key names in one kind of object, T{} (unknown) for any other key.
template <class T, size_t N>
T FindField(const std::string& key, const std::array<std::pair<std::string_view, T>, N>& table) {
  for (const auto& [name, field] : table) {
    if (name == key) return field;
  }
  // Field::Unknown is the first enumerator, so value zero is the unknown field. Another enumerator
  // in first place would make unknown keys pass for that field.
  return T{};
}

}  // namespace

// Events

bool ManifestJsonHandler::null() { return Scalar({}); }

// The members an event does not set keep their defaults (false, 0, null). The value functions rely
// on this when they copy flag or count before the shape is judged.
bool ManifestJsonHandler::boolean(bool value) {
  return Scalar({.kind = Item::Kind::Bool, .flag = value});
}

bool ManifestJsonHandler::number_integer(int64_t value) {
  // The parser gives whole numbers that are not negative as unsigned: these are the negative ones.
  return Scalar({.kind = Item::Kind::Negative, .negative = value});
}

bool ManifestJsonHandler::number_unsigned(uint64_t value) {
  return Scalar({.kind = Item::Kind::Count, .count = value});
}

bool ManifestJsonHandler::number_float(double value, const std::string&) {
  return Scalar({.kind = Item::Kind::Fraction, .fraction = value});
}

// The item points at the parser's own string, which is valid during this call. Whoever keeps the
// text moves it out, so a text can be taken once per event.
bool ManifestJsonHandler::string(std::string& value) {
  return Scalar({.kind = Item::Kind::Text, .text = &value});
}

bool ManifestJsonHandler::binary(nlohmann::json::binary_t&) { return Scalar({}); }  // not in text

// The element count is ignored: for JSON text the parser cannot know it before reading the
// elements.
bool ManifestJsonHandler::start_object(size_t) { return Open(Item::Kind::Object); }

bool ManifestJsonHandler::start_array(size_t) { return Open(Item::Kind::List); }

bool ManifestJsonHandler::end_object() { return Close(); }

bool ManifestJsonHandler::end_array() { return Close(); }

// Returning false ends the parse. The details are dropped here, so the caller learns of a
// malformed text from the parse call's result and not from Finish.
bool ManifestJsonHandler::parse_error(size_t, const std::string&,
                                      const nlohmann::json::exception&) {
  return false;
}

// Sets field_ for the value that follows. After an inner list or object closes, field_ may still
// hold one of its keys, which does no harm because the next value in an object comes after another
// key.
bool ManifestJsonHandler::key(std::string& key) {
  if (skipDepth_ > 0) return true;
  switch (at_) {
    case At::Root:
      field_ = RootField(key);
      if (field_ == Field::Unknown) root_.unknown.Note(key);
      if (field_ == Field::Bundles) ResetBundles();  // a repeated key: its last value counts
      if (field_ == Field::Assets) ResetAssets();
      break;
    case At::Bundle:
      field_ = BundleField(key);
      if (field_ == Field::Unknown) bundle_.unknown.Note(key);
      // Tags are appended one by one, so a repeated key has to empty the list and forget its count
      // and first bad entry. With "tags":["a",5] followed by "tags":["b"], the bundle ends with
      // "b" and no fault.
      if (field_ == Field::Tags) {
        bundle_.tags = Shape::Missing;
        bundle_.tagCount = 0;
        bundle_.badTag = SIZE_MAX;
        CurrentBundle().tags.clear();
      }
      if (field_ == Field::Dependencies) {
        bundle_.dependencies = Shape::Missing;
        bundle_.dependencyCount = 0;
        bundle_.badDependency = SIZE_MAX;
        CurrentBundle().dependencies.clear();
        // Name references live outside the bundle. Left over from the earlier list, they would be
        // matched by position against entries of the new one.
        DropNames(dependencyNames_, bundleCount_ - 1);
      }
      break;
    case At::Asset:
      field_ = AssetField(key);
      if (field_ == Field::Unknown) asset_.unknown.Note(key);
      // With "bundle":"a" followed by "bundle":3, a name left behind would be resolved in Finish
      // and overwrite the 3.
      if (field_ == Field::BundleOf) DropNames(assetNames_, assetCount_ - 1);
      break;
    default:
      break;
  }
  return true;
}

void ManifestJsonHandler::UnknownKey::Note(const std::string& key) {
  // Keeps the smallest key in string order: "zeta" and then "alpha" leaves "alpha", the reverse
  // order does too.
  if (seen && first <= key) return;
  seen = true;
  first = key;
}

// Dispatch

bool ManifestJsonHandler::Scalar(const Item& item) {
  if (skipDepth_ > 0) return true;
  switch (at_) {
    case At::Root:
      RootValue(item);
      break;
    case At::BundleList:  // a bundle that is no object
      // at_ stays at BundleList during both calls, which is how EndBundle knows that the element
      // was no object. The element still takes a place in the list, so later bundles keep their
      // index.
      BeginBundle();
      EndBundle();
      break;
    case At::Bundle:
      BundleValue(item);
      break;
    case At::TagList:
      TagValue(item);
      break;
    case At::DependencyList:
      DependencyValue(item);
      break;
    case At::AssetList:
      BeginAsset();
      EndAsset();
      break;
    case At::Asset:
      AssetValue(item);
      break;
    default:
      break;  // a top value that is no object: root_.isObject stays false
  }
  return true;
}

// Inside a passed-over value only the depth is tracked. For "tags":{"a":[1]} the object sets the
// depth to 1, the inner list raises it to 2, and the two closings bring it back to 0 with at_
// still at Bundle.
bool ManifestJsonHandler::Open(Item::Kind kind) {
  if (skipDepth_ > 0) {
    ++skipDepth_;
    return true;
  }
  if (OpenContainer(kind)) return true;
  // A list or object where something else belongs: noted as its field's value, then passed over.
  Scalar({.kind = kind});
  // Set after the Scalar call, since Scalar ignores everything while the depth is above zero and
  // the wrong shape would go unnoted.
  skipDepth_ = 1;
  return true;
}

// Enters a list or object that the format has at this place, and otherwise returns false with
// nothing changed. The field is marked Ok on opening, so an empty list counts as a proper one.
bool ManifestJsonHandler::OpenContainer(Item::Kind kind) {
  const bool list = kind == Item::Kind::List;
  if (at_ == At::Top && !list) {
    root_.isObject = true;
    at_ = At::Root;
  } else if (at_ == At::Root && list && field_ == Field::Bundles) {
    root_.bundles = Shape::Ok;
    at_ = At::BundleList;
  } else if (at_ == At::Root && list && field_ == Field::Assets) {
    root_.assets = Shape::Ok;
    at_ = At::AssetList;
  } else if (at_ == At::BundleList && !list) {
    BeginBundle();
    at_ = At::Bundle;
  } else if (at_ == At::Bundle && list && field_ == Field::Tags) {
    bundle_.tags = Shape::Ok;
    at_ = At::TagList;
  } else if (at_ == At::Bundle && list && field_ == Field::Dependencies) {
    bundle_.dependencies = Shape::Ok;
    at_ = At::DependencyList;
  } else if (at_ == At::AssetList && !list) {
    BeginAsset();
    at_ = At::Asset;
  } else {
    return false;
  }
  return true;
}

// Undoes one Open: either one level of a passed-over value, or one step of at_ back to the
// enclosing list or object.
bool ManifestJsonHandler::Close() {
  if (skipDepth_ > 0) {
    --skipDepth_;
    return true;
  }
  switch (at_) {
    case At::Root:
      at_ = At::Done;
      break;
    case At::BundleList:
      at_ = At::Root;
      break;
    case At::Bundle:
      // Has to come before at_ changes: EndBundle reads at_ to tell an object from another kind of
      // element. The same holds for EndAsset below.
      EndBundle();
      at_ = At::BundleList;
      break;
    case At::TagList:
      at_ = At::Bundle;
      break;
    case At::DependencyList:
      at_ = At::Bundle;
      break;
    case At::AssetList:
      at_ = At::Root;
      break;
    case At::Asset:
      EndAsset();
      at_ = At::AssetList;
      break;
    default:
      break;
  }
  return true;
}

// Values

void ManifestJsonHandler::RootValue(const Item& item) {
  switch (field_) {
    case Field::Format:
      root_.formatSeen = true;
      // An empty problem text means the format is supported. The kind is compared too, so a number
      // written with a fraction, such as 1.0, is refused whatever the supported number is.
      root_.formatProblem = item.kind == Item::Kind::Count && item.count == Manifest::kFormat
                                ? std::string()
                                : FormatText(item);
      break;
    case Field::Package:
      TakeText(item, root_.package, manifest_.package);
      break;
    case Field::Version:
      TakeText(item, root_.version, manifest_.version);
      break;
    case Field::KeepExtension:
      // The flag is false for a value that is no bool, but that value never counts as a setting
      // because RootProblem reports the shape. Without the key the manifest's own default stays.
      root_.keepExtension = item.kind == Item::Kind::Bool ? Shape::Ok : Shape::NotBool;
      manifest_.keepExtension = item.flag;
      break;
    // Lists were taken by OpenContainer, so a value arriving here is of another kind. The key
    // event has already emptied what an earlier list stored.
    case Field::Bundles:
      root_.bundles = Shape::NotList;
      break;
    case Field::Assets:
      root_.assets = Shape::NotList;
      break;
    default:
      break;
  }
}

void ManifestJsonHandler::BundleValue(const Item& item) {
  // Past the limit this is the spare bundle, so the code below runs the same way without growing
  // the manifest.
  ManifestBundle& bundle = CurrentBundle();
  switch (field_) {
    case Field::Name:
      TakeText(item, bundle_.name, bundle.name);
      break;
    case Field::Sha256:
      TakeText(item, bundle_.sha256, bundle.sha256);
      break;
    case Field::Extension:
      TakeText(item, bundle_.extension, bundle.extension);
      break;
    case Field::Size:
      bundle_.size = CountShape(item);
      bundle.size = item.count;
      break;
    case Field::Raw:
      bundle_.raw = item.kind == Item::Kind::Bool ? Shape::Ok : Shape::NotBool;
      bundle.raw = item.flag;
      break;
    case Field::Tags:
      bundle_.tags = Shape::NotList;
      break;
    case Field::Dependencies:
      bundle_.dependencies = Shape::NotList;
      break;
    default:
      break;
  }
}

void ManifestJsonHandler::TagValue(const Item& item) {
  // Counts past the limit, so that the excess can be reported, but stores nothing there or after
  // the first bad tag. For ["a", 5, "b"] the count is 3, the bad index 1, and only "a" is stored.
  const size_t index = bundle_.tagCount++;
  if (index >= Manifest::kMaxTagsPerBundle || bundle_.badTag != SIZE_MAX) return;
  if (!item.text) {
    bundle_.badTag = index;
    return;
  }
  CurrentBundle().tags.push_back(std::move(*item.text));
}

void ManifestJsonHandler::DependencyValue(const Item& item) {
  // Storing stops at the limit or the first bad entry, so up to there an entry's place in the
  // stored list equals its place in the text. DependenciesProblem relies on this to match names to
  // entries. For ["b", 2, -1] the stored list is 0, 2, with "b" noted for position 0 and index 2
  // noted as bad because it is negative.
  const size_t index = bundle_.dependencyCount++;
  if (index >= Manifest::kMaxDependenciesPerBundle || bundle_.badDependency != SIZE_MAX) return;
  std::vector<size_t>& dependencies = CurrentBundle().dependencies;
  if (item.text) {
    if (BundleStored())
      dependencyNames_.push_back({bundleCount_ - 1, index, std::move(*item.text)});
    // The placeholder holds the position, so that a number after the name does not move up into
    // its place.
    dependencies.push_back(0);  // set once the name is resolved
    return;
  }
  const Shape shape = CountShape(item);
  if (shape != Shape::Ok) {
    bundle_.badDependency = index;
    bundle_.badDependencyShape = shape;
    return;
  }
  dependencies.push_back(static_cast<size_t>(item.count));
}

void ManifestJsonHandler::AssetValue(const Item& item) {
  ManifestAsset& asset = CurrentAsset();
  switch (field_) {
    case Field::Location:
      TakeText(item, asset_.location, asset.location);
      break;
    case Field::Type: {
      // A text that names no type still has the shape Ok. That fault is kept apart in knownType,
      // with the text itself saved for the message.
      asset_.type = TextShape(item);
      if (!item.text) break;
      std::optional<AssetType> type = AssetTypeFromName(*item.text);
      asset_.knownType = type.has_value();
      if (type)
        asset.type = *type;
      else
        asset_.typeName = std::move(*item.text);
      break;
    }
    case Field::BundleOf:
      if (item.text) {
        asset_.bundle = Shape::Ok;
        // An asset has one bundle, so position is unused and stays 0. The asset's index is set
        // when AssetReferencesProblem resolves the name.
        if (AssetStored()) assetNames_.push_back({assetCount_ - 1, 0, std::move(*item.text)});
        break;
      }
      asset_.bundle = CountShape(item);
      asset.bundle = static_cast<size_t>(item.count);
      break;
    default:
      break;
  }
}

// Objects of the lists

void ManifestJsonHandler::BeginBundle() {
  // Counted first, because BundleStored and CurrentBundle test the count with the new bundle
  // included. The bundle that brings the count to exactly kMaxBundles is still stored; the next
  // one goes to the spare.
  ++bundleCount_;
  bundle_ = {};
  if (BundleStored())
    manifest_.bundles.emplace_back();
  else
    spareBundle_ = {};
}

void ManifestJsonHandler::EndBundle() {
  const bool isObject = at_ == At::Bundle;
  // The first fault in list order wins; later bundles are still read but no longer judged here.
  if (bundleFault_.empty()) {
    bundleFault_ =
        isObject ? BundleProblem() : fmt::format("bundles[{}] is not an object", bundleCount_ - 1);
  }
  // A missing dependency list is plain too, since the key is optional. Names and out-of-range
  // indices need no note, because DependenciesProblem checks the stored entries of all bundles
  // anyway.
  const bool plain = bundle_.dependencies != Shape::NotList &&
                     bundle_.dependencyCount <= Manifest::kMaxDependenciesPerBundle &&
                     bundle_.badDependency == SIZE_MAX;
  if (plain || !BundleStored()) return;
  // Notes are added as bundles close, hence in ascending bundle order, which lets
  // DependenciesProblem walk them with one cursor.
  dependencyNotes_.push_back({bundleCount_ - 1, bundle_.dependencies, bundle_.dependencyCount,
                              bundle_.badDependency, bundle_.badDependencyShape});
}

void ManifestJsonHandler::BeginAsset() {
  ++assetCount_;
  asset_ = {};
  if (AssetStored())
    manifest_.assets.emplace_back();
  else
    spareAsset_ = {};
}

void ManifestJsonHandler::EndAsset() {
  // The index is kept besides the text because an earlier asset may still turn out to name an
  // unknown bundle. If asset 5 lacks its type and asset 2 names no bundle, asset 2 has to be
  // reported.
  if (assetFaultIndex_ != SIZE_MAX) return;
  assetFault_ = at_ == At::Asset ? AssetProblem()
                                 : fmt::format("assets[{}] is not an object", assetCount_ - 1);
  if (!assetFault_.empty()) assetFaultIndex_ = assetCount_ - 1;
}

// Sets the list back to its state before the first element, faults included, so indices start at 0
// again. bundle_ needs no reset, as BeginBundle clears it.
void ManifestJsonHandler::ResetBundles() {
  root_.bundles = Shape::Missing;
  manifest_.bundles.clear();
  bundleCount_ = 0;
  bundleFault_.clear();
  dependencyNotes_.clear();
  dependencyNames_.clear();
}

void ManifestJsonHandler::ResetAssets() {
  root_.assets = Shape::Missing;
  manifest_.assets.clear();
  assetCount_ = 0;
  assetFault_.clear();
  assetFaultIndex_ = SIZE_MAX;
  assetNames_.clear();
}

// References are added in list order, so those of the owner being read sit together at the end.
// Popping from the back until another owner appears removes exactly them.
void ManifestJsonHandler::DropNames(std::vector<NameReference>& names, size_t owner) {
  while (!names.empty() && names.back().owner == owner) names.pop_back();
}

// Faults, in the order a walk of the finished tree meets them

std::string ManifestJsonHandler::Finish() {
  // Comes first because it refuses lists over the limits. After it, no bundle or asset has gone to
  // a spare, and positions in the manifest equal positions in the text. A fault found in the later
  // steps leaves the manifest partly resolved.
  if (std::string p = RootProblem(); !p.empty()) return p;
  if (!bundleFault_.empty()) return bundleFault_;
  manifest_.BuildIndex();  // bundles named by dependencies and assets are looked up
  if (std::string p = DependenciesProblem(); !p.empty()) return p;
  return AssetReferencesProblem();
}

std::string ManifestJsonHandler::RootProblem() const {
  if (!root_.isObject) return "manifest is not an object";
  if (root_.unknown.seen)
    return "manifest has the unknown key " + NameCheck::Quote(root_.unknown.first);
  if (!root_.formatSeen) return "format is missing";
  if (!root_.formatProblem.empty())
    return fmt::format("format is {}, not {}", root_.formatProblem, Manifest::kFormat);
  const std::pair<std::string_view, Shape> texts[] = {{"manifest.package", root_.package},
                                                      {"manifest.version", root_.version}};
  for (const auto& [field, shape] : texts) {
    if (shape != Shape::Ok) return fmt::format("{} {}", field, ShapeProblem(shape));
  }
  // The key may be missing, so only a wrong kind is a fault.
  if (root_.keepExtension == Shape::NotBool)
    return fmt::format("manifest.keepExtension {}", ShapeProblem(Shape::NotBool));
  // A missing list and a value of another kind give the same message.
  if (root_.bundles != Shape::Ok) return "bundles is not a list";
  if (root_.assets != Shape::Ok) return "assets is not a list";
  if (bundleCount_ > Manifest::kMaxBundles)
    return fmt::format("bundles holds more than {} bundles", Manifest::kMaxBundles);
  if (assetCount_ > Manifest::kMaxAssets)
    return fmt::format("assets holds more than {} assets", Manifest::kMaxAssets);
  return {};
}

std::string ManifestJsonHandler::BundleProblem() const {
  // Runs from EndBundle, while bundle_ and the count still describe the bundle that is closing.
  // Checks go in a fixed order whatever the order of the keys in the text.
  const size_t index = bundleCount_ - 1;
  if (bundle_.unknown.seen)
    return fmt::format("bundles[{}] has the unknown key {}", index,
                       NameCheck::Quote(bundle_.unknown.first));
  const std::pair<std::string_view, Shape> before[] = {{"name", bundle_.name},
                                                       {"sha256", bundle_.sha256}};
  for (const auto& [field, shape] : before) {
    if (shape != Shape::Ok)
      return fmt::format("bundles[{}].{} {}", index, field, ShapeProblem(shape));
  }
  // raw, tags and extension are optional: their checks let Missing pass, while name, sha256 and
  // size must be Ok.
  if (bundle_.raw == Shape::NotBool)
    return fmt::format("bundles[{}].raw {}", index, ShapeProblem(bundle_.raw));
  if (bundle_.tags == Shape::NotList)
    return fmt::format("bundles[{}].tags {}", index, ShapeProblem(bundle_.tags));
  // Comes before the bad tag, and has to: tags past the limit are not examined, so badTag says
  // nothing about them.
  if (bundle_.tagCount > Manifest::kMaxTagsPerBundle)
    return fmt::format("bundles[{}].tags holds more than {} tags", index,
                       Manifest::kMaxTagsPerBundle);
  if (bundle_.badTag != SIZE_MAX)
    return fmt::format("bundles[{}].tags[{}] {}", index, bundle_.badTag,
                       ShapeProblem(Shape::NotText));
  if (bundle_.size != Shape::Ok)
    return fmt::format("bundles[{}].size {}", index, ShapeProblem(bundle_.size));
  if (bundle_.extension == Shape::NotText)
    return fmt::format("bundles[{}].extension {}", index, ShapeProblem(bundle_.extension));
  return {};
}

std::string ManifestJsonHandler::AssetProblem() const {
  const size_t index = assetCount_ - 1;
  if (asset_.unknown.seen)
    return fmt::format("assets[{}] has the unknown key {}", index,
                       NameCheck::Quote(asset_.unknown.first));
  const std::pair<std::string_view, Shape> texts[] = {{"location", asset_.location},
                                                      {"type", asset_.type}};
  for (const auto& [field, shape] : texts) {
    if (shape != Shape::Ok)
      return fmt::format("assets[{}].{} {}", index, field, ShapeProblem(shape));
  }
  // Means something only once the loop above has found type to be a text; for a missing type
  // knownType is false as well.
  if (!asset_.knownType)
    return fmt::format("assets[{}].type is not a known type: {}", index,
                       NameCheck::Quote(asset_.typeName));
  // Checks the shape alone. The range has to wait, since the text may give the assets before the
  // bundles.
  if (asset_.bundle != Shape::Ok)
    return fmt::format("assets[{}].bundle {}", index, ShapeProblem(asset_.bundle));
  return {};
}

// Needs the index that Finish builds. When the name is not found, out keeps its value.
bool ManifestJsonHandler::ResolveName(const std::string& name, size_t& out) const {
  std::optional<size_t> index = manifest_.FindBundle(name);
  if (!index) return false;
  out = *index;
  return true;
}

// Walks bundles, notes and name references side by side. All three are in ascending order, so one
// cursor for each of the latter two is enough and no search is needed.
std::string ManifestJsonHandler::DependenciesProblem() {
  const size_t total = manifest_.bundles.size();
  size_t note = 0;
  size_t named = 0;
  for (size_t i = 0; i < total; ++i) {
    const DependencyNote* own = note < dependencyNotes_.size() && dependencyNotes_[note].bundle == i
                                    ? &dependencyNotes_[note++]
                                    : nullptr;
    if (own && own->shape == Shape::NotList)
      return fmt::format("bundles[{}].dependencies {}", i, ShapeProblem(own->shape));
    if (own && own->count > Manifest::kMaxDependenciesPerBundle)
      return fmt::format("bundles[{}].dependencies holds more than {} bundles", i,
                         Manifest::kMaxDependenciesPerBundle);
    std::vector<size_t>& dependencies = manifest_.bundles[i].dependencies;
    for (size_t j = 0; j < dependencies.size(); ++j) {
      const bool byName = named < dependencyNames_.size() && dependencyNames_[named].owner == i &&
                          dependencyNames_[named].position == j;
      if (byName) {
        const std::string& name = dependencyNames_[named++].name;
        // Replaces the placeholder 0 in the stored list with the index of the named bundle.
        if (!ResolveName(name, dependencies[j]))
          return fmt::format("bundles[{}].dependencies[{}] names no bundle of the manifest: {}", i,
                             j, NameCheck::Quote(name));
        continue;
      }
      // With 3 bundles the valid indices are 0 to 2, so a 3 gives "refers to bundle 3 of 3".
      if (dependencies[j] >= total)
        return fmt::format("bundles[{}].dependencies[{}] refers to bundle {} of {}", i, j,
                           dependencies[j], total);
    }
    // Checked after the stored entries because those all stand before the bad one: in [9, -1] with
    // 3 bundles, the 9 is reported.
    if (own && own->bad != SIZE_MAX)
      return fmt::format("bundles[{}].dependencies[{}] {}", i, own->bad,
                         ShapeProblem(own->badShape));
  }
  return {};
}

std::string ManifestJsonHandler::AssetReferencesProblem() {
  const size_t total = manifest_.bundles.size();
  size_t named = 0;
  for (size_t i = 0; i < manifest_.assets.size(); ++i) {
    // Comes before the asset's reference is looked at, so its own fault precedes a bad reference,
    // while the references of earlier assets have already been checked.
    if (i == assetFaultIndex_) return assetFault_;
    ManifestAsset& asset = manifest_.assets[i];
    if (named < assetNames_.size() && assetNames_[named].owner == i) {
      const std::string& name = assetNames_[named++].name;
      if (!ResolveName(name, asset.bundle))
        return fmt::format("assets[{}].bundle names no bundle of the manifest: {}", i,
                           NameCheck::Quote(name));
      continue;
    }
    if (asset.bundle >= total)
      return fmt::format("assets[{}].bundle refers to bundle {} of {}", i, asset.bundle, total);
  }
  // Empty here: RootProblem has limited the count, so a faulty asset is among the stored ones and
  // the loop would have returned at its index.
  return assetFault_;
}

// Texts and tables

std::string_view ManifestJsonHandler::ShapeProblem(Shape shape) {
  // Each text continues a sentence that begins with the field's name, as in "bundles[2].size is
  // negative". Ok has no text.
  switch (shape) {
    case Shape::Missing:
      return "is missing";
    case Shape::NotText:
      return "is not a text";
    case Shape::NotBool:
      return "is not true or false";
    case Shape::Negative:
      return "is negative";
    case Shape::Fractional:
      return "is not a whole number";
    case Shape::NotNumber:
      return "is not a number";
    case Shape::NotList:
      return "is not a list";
    case Shape::Ok:
      break;
  }
  return {};
}

// The kind decides, not the numeric value: 2.0 is Fractional although it is whole, and so is a
// number too large for 64 bits, which the parser delivers as a float.
ManifestJsonHandler::Shape ManifestJsonHandler::CountShape(const Item& item) {
  switch (item.kind) {
    case Item::Kind::Count:
      return Shape::Ok;
    case Item::Kind::Negative:
      return Shape::Negative;
    case Item::Kind::Fraction:
      return Shape::Fractional;
    default:
      return Shape::NotNumber;
  }
}

// The value as the JSON writer gives it; a list or object by its kind only, so that a deep or
// huge one costs nothing to name.
std::string ManifestJsonHandler::FormatText(const Item& item) {
  using Json = nlohmann::json;
  // A text is written with its quotes, so the text "1" can be told from the number 1 in the
  // message, and an empty text still yields a non-empty problem.
  switch (item.kind) {
    case Item::Kind::Null:
      return "null";
    case Item::Kind::Bool:
      return item.flag ? "true" : "false";
    case Item::Kind::Negative:
      return Json(item.negative).dump();
    case Item::Kind::Count:
      return Json(item.count).dump();
    case Item::Kind::Fraction:
      return Json(item.fraction).dump();
    case Item::Kind::Text:
      return Json(*item.text).dump();
    case Item::Kind::List:
      return "a list";
    case Item::Kind::Object:
      return "an object";
  }
  return {};
}

ManifestJsonHandler::Field ManifestJsonHandler::RootField(const std::string& key) {
  // Keys match exactly, case included. A key added here also needs a case in RootValue, or its
  // value is accepted and dropped without a message.
  static constexpr std::array<std::pair<std::string_view, Field>, 6> kTable{{
      {"format", Field::Format},
      {"package", Field::Package},
      {"version", Field::Version},
      {"keepExtension", Field::KeepExtension},
      {"bundles", Field::Bundles},
      {"assets", Field::Assets},
  }};
  return FindField(key, kTable);
}

ManifestJsonHandler::Field ManifestJsonHandler::BundleField(const std::string& key) {
  // Each kind of object has its own table, so a key that belongs to another kind counts as
  // unknown: "tags" is fine in a bundle but a fault in an asset.
  static constexpr std::array<std::pair<std::string_view, Field>, 7> kTable{{
      {"name", Field::Name},
      {"size", Field::Size},
      {"sha256", Field::Sha256},
      {"tags", Field::Tags},
      {"dependencies", Field::Dependencies},
      {"raw", Field::Raw},
      {"extension", Field::Extension},
  }};
  return FindField(key, kTable);
}

ManifestJsonHandler::Field ManifestJsonHandler::AssetField(const std::string& key) {
  // The key "bundle" accepts a name or an index; AssetValue tells them apart by the kind of the
  // value.
  static constexpr std::array<std::pair<std::string_view, Field>, 3> kTable{{
      {"location", Field::Location},
      {"bundle", Field::BundleOf},
      {"type", Field::Type},
  }};
  return FindField(key, kTable);
}

}  // namespace kessa
