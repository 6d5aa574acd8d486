/*
 * Adds the code files of a demo package to its description: the module, optional symbols, a list
 * of assembly names and a metadata image for each listed assembly. Every file takes the same path
 * through AddRaw, which writes the source into the folder and then appends an entry to rawFiles.
 * The list text and the images both come from AotAssemblies, so they cannot drift apart.
 */
#include "tools/demogen/CodePackage.h"

#include <nlohmann/json.hpp>

#include "engine/hotupdate/MetadataImage.h"
#include "tools/demogen/PayloadBytes.h"

namespace demogen {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kFolder = "_code";

// The view does not own the bytes, so the vector must outlive its use; Add keeps each image in a
// local for that reason.
std::string_view AsText(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Writes the source of one raw file and lists it in the description.
bool AddRaw(std::string_view location, std::string_view bytes, bool sign, Json& rawFiles,
            const SourceFolder& folder, std::string* error) {
  const std::string source = std::string(kFolder) + "/" + std::string(location);
  // Written before it is listed, so a failed write adds no entry pointing at a file that isn't
  // there.
  if (!folder.Write(source, bytes, error)) return false;
  Json raw = {{"location", location}, {"source", source}};
  // Unsigned files carry no sign field at all, rather than a false one.
  if (sign) raw["sign"] = true;
  rawFiles.push_back(std::move(raw));
  return true;
}

}  // namespace

const std::vector<std::string>& CodePackage::AotAssemblies() {
  static const std::vector<std::string> names = {"mscorlib.dll", "System.Core.dll"};
  return names;
}

// Each name ends with CR LF, the last one included: "mscorlib.dll\r\nSystem.Core.dll\r\n".
std::string CodePackage::AssemblyListText() {
  std::string text;
  for (const std::string& name : AotAssemblies()) text += name + "\r\n";
  return text;
}

std::string CodePackage::MetadataLocation(std::string_view listedName) {
  constexpr std::string_view kSuffix = ".dll";
  // Only a final .dll is cut, so System.Core.dll becomes System.Core and keeps its inner dot.
  if (listedName.ends_with(kSuffix)) listedName.remove_suffix(kSuffix.size());
  return std::string(listedName);
}

// The name inside the image is the same one that serves as its location, since both come from
// MetadataLocation.
std::vector<uint8_t> CodePackage::MetadataImageOf(std::string_view listedName) {
  const std::string name = MetadataLocation(listedName);
  const std::string payload =
      PayloadBytes::Make("CSharpPackage/metadata/" + name, kMetadataPayloadBytes);
  return engine::hotupdate::MetadataImage::Encode(
      name, {reinterpret_cast<const uint8_t*>(payload.data()), payload.size()});
}

bool CodePackage::Add(const std::vector<uint8_t>& module,
                      const std::optional<std::vector<uint8_t>>& symbols, Json& description,
                      const SourceFolder& folder, std::string* error) {
  Json& rawFiles = description["rawFiles"];
  // A missing rawFiles starts as an empty list; entries already there are kept and the new ones
  // follow them.
  if (rawFiles.is_null()) rawFiles = Json::array();
  // The module is the one file here marked for signing.
  if (!AddRaw(kModuleLocation, AsText(module), true, rawFiles, folder, error)) return false;
  const std::string symbolsLocation = std::string(kModuleLocation) + std::string(kSymbolsSuffix);
  if (symbols && !AddRaw(symbolsLocation, AsText(*symbols), false, rawFiles, folder, error))
    return false;
  if (!AddRaw(kAssemblyListLocation, AssemblyListText(), false, rawFiles, folder, error))
    return false;
  for (const std::string& name : AotAssemblies()) {
    const std::vector<uint8_t> image = MetadataImageOf(name);
    if (!AddRaw(MetadataLocation(name), AsText(image), false, rawFiles, folder, error))
      return false;
  }
  return true;
}

}  // namespace demogen
