/*
 * Keeps the preferences as one JSON object in memory, which Data reads on first access and Save
 * writes back whole after a change. After the writable folder changes, Reset must come before the
 * next access, or the old values are saved into the new folder.
 */
#include "engine/io/Prefs.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/player/Application.h"

namespace engine {
namespace {

std::optional<nlohmann::json>& Loaded() {
  static std::optional<nlohmann::json> loaded;
  return loaded;
}

std::filesystem::path File() { return Application::writableFolder() / "prefs.json"; }

nlohmann::json& Data() {
  auto& loaded = Loaded();
  if (loaded) return *loaded;
  // Set before reading, so a missing or unreadable file leaves an empty object and is not read
  // again.
  loaded = nlohmann::json::object();
  if (auto text = files::ReadOwnText(File())) {
    // The false turns exceptions off: broken text gives a value that is no object.
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_object()) loaded = std::move(parsed);
    else Log::Warning("the preference file " + File().string() + " is unreadable; starting empty");
  }
  return *loaded;
}

void Save() {
  if (!files::WriteAtomic(File(), Data().dump(1)))
    Log::Error("the preference file " + File().string() + " cannot be written");
}

}  // namespace

bool Prefs::HasKey(std::string_view key) { return Data().contains(key); }

std::string Prefs::GetText(std::string_view key, std::string_view fallback) {
  auto& data = Data();
  auto it = data.find(key);
  if (it == data.end()) return std::string(fallback);
  if (it->is_string()) return it->get<std::string>();
  // After SetInt with 5 this answers "5"; GetInt does not convert text the other way.
  if (it->is_number_integer()) return std::to_string(it->get<long long>());
  return std::string(fallback);
}

int Prefs::GetInt(std::string_view key, int fallback) {
  auto& data = Data();
  auto it = data.find(key);
  if (it == data.end() || !it->is_number_integer()) return fallback;
  return it->get<int>();
}

void Prefs::SetText(std::string_view key, std::string_view value) {
  Data()[std::string(key)] = std::string(value);
  Save();
}

void Prefs::SetInt(std::string_view key, int value) {
  Data()[std::string(key)] = value;
  Save();
}

void Prefs::DeleteKey(std::string_view key) {
  Data().erase(std::string(key));
  Save();
}

void Prefs::Reset() { Loaded().reset(); }

}  // namespace engine
