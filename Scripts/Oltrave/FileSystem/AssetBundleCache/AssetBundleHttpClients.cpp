/*
 * Deals requests out in rotation over a fixed set of HTTP clients built on first use, whose
 * progress is published by a callback registered with the player.
 */
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleHttpClients.h"

#include <array>
#include <memory>

#include "engine/player/Player.h"

namespace Vantor {
namespace {

struct Clients {
  std::array<std::unique_ptr<engine::net::HttpClient>, AssetBundleHttpClients::kCount> all;
  size_t next = 0;
  Clients() {
    for (auto& client : all) client = std::make_unique<engine::net::HttpClient>();
    engine::Player::AddPump([] { AssetBundleHttpClients::Pump(); });
  }
};

Clients& TheClients() {
  static Clients clients;
  return clients;
}

}  // namespace

engine::net::HttpClient& AssetBundleHttpClients::Next() {
  Clients& clients = TheClients();
  engine::net::HttpClient& client = *clients.all[clients.next];
  // Wraps from 3 back to 0; the cursor has no lock, so calls must not overlap.
  clients.next = (clients.next + 1) % kCount;
  return client;
}

void AssetBundleHttpClients::Pump() {
  for (auto& client : TheClients().all) client->Pump();
}

}  // namespace Vantor
