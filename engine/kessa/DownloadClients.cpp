/*
 * Keeps one process-wide list of HTTP clients, which At fills on first use and Pump walks.
 */
#include "engine/kessa/DownloadClients.h"

#include <memory>
#include <vector>

namespace kessa {
namespace {

std::vector<std::unique_ptr<engine::net::HttpClient>>& Clients() {
  static std::vector<std::unique_ptr<engine::net::HttpClient>> clients;
  return clients;
}

}  // namespace

engine::net::HttpClient& DownloadClients::At(int index) {
  auto& clients = Clients();
  while (clients.size() < static_cast<size_t>(kCount)) clients.push_back(std::make_unique<engine::net::HttpClient>());
  // An index past the end wraps: 5 % 4 gives client 1.
  return *clients[static_cast<size_t>(index) % clients.size()];
}

void DownloadClients::Pump() {
  for (auto& client : Clients()) client->Pump();
}

// References from At dangle after this; a later At builds new clients.
void DownloadClients::Close() { Clients().clear(); }

}  // namespace kessa
