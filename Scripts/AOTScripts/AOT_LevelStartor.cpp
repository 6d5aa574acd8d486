/*
 * Spawns the start template that belongs to a domain value read from scene data. The registration
 * at the bottom exposes that field, and the FieldReader turns its JSON value into the enum. On
 * start, StartTemplate maps the domain to a location, the default package opens it, and the load
 * handle is either released or passed to the spawned instance's AssetRefMark.
 */
#include "Scripts/AOTScripts/AOT_LevelStartor.h"

#include <stdexcept>

#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetRefMark.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Template.h"
#include "engine/io/Log.h"
#include "engine/kessa/Manager.h"

namespace engine::detail {

// A scene names the domain by number or by name.
template <>
struct FieldReader<Vantor::AOT_LevelStartor::EDomain> {
  using EDomain = Vantor::AOT_LevelStartor::EDomain;
  static void Read(EDomain& out, const nlohmann::json& j, const TemplateContext&) {
    if (j.is_number_integer()) {
      // Numbers outside the enum are kept: 7 is logged as "7" and has no start template, so
      // OnStart stops after its log line.
      out = static_cast<EDomain>(j.get<int>());
      return;
    }
    if (!j.is_string()) throw std::invalid_argument("a domain is a number or one of Login, Lobby, Fish");
    const std::string name = j.get<std::string>();
    // Names are compared with DomainName, case included, so "fish" reaches the throw below. A new
    // domain needs an entry in this list as well as in the switch.
    for (EDomain d : {EDomain::Login, EDomain::Lobby, EDomain::Fish}) {
      if (Vantor::AOT_LevelStartor::DomainName(d) != name) continue;
      out = d;
      return;
    }
    throw std::invalid_argument("unknown domain \"" + name + "\"");
  }
};

}  // namespace engine::detail

namespace Vantor {

std::string AOT_LevelStartor::DomainName(EDomain domain) {
  switch (domain) {
    case EDomain::Login: return "Login";
    case EDomain::Lobby: return "Lobby";
    case EDomain::Fish: return "Fish";
  }
  return std::to_string(static_cast<int>(domain));
}

const char* AOT_LevelStartor::StartTemplate(EDomain domain) {
  switch (domain) {
    case EDomain::Lobby: return "GameStart_Lobby_prefab";
    case EDomain::Fish: return "GameStart_Fish_prefab";
    default: return nullptr;
  }
}

void AOT_LevelStartor::OnWake() {
  sceneObject().SetName("AOT_LevelStartor");
  engine::Log::Info(sceneObject().name() + " is Awake");
}

void AOT_LevelStartor::OnStart() {
  engine::Log::Info("AOT_LevelStartor Start:" + DomainName(domain));
  const char* location = StartTemplate(domain);
  // Login ends here without an error, because having no template is a normal case.
  if (!location) return;
  std::shared_ptr<kessa::Package> package = kessa::Manager::defaultPackage();
  if (!package) {
    engine::Log::Error(std::string("AOT_LevelStartor: no default package to load ") + location + " from");
    return;
  }
  // The package logs a template that does not load; the spawn logs a malformed one.
  std::shared_ptr<kessa::AssetLoad> handle = package->OpenAsset<engine::Template>(location);
  engine::Ref<engine::SceneObject> instance = handle->Spawn();
  if (!instance) {
    handle->Release();  // nothing holds the template: let its bundle go
    return;
  }
  // The handle is moved into the mark instead of released, so it must not be used here afterwards.
  instance->Attach<Pelmo::Framework::Asset::AssetRefMark>()->ResetRef(std::move(handle));
}

namespace {
const bool registered = [] {
  engine::ComponentRegistry::Register<AOT_LevelStartor>("AOT_LevelStartor").Field("domain", &AOT_LevelStartor::domain);
  return true;
}();
}  // namespace

}  // namespace Vantor
