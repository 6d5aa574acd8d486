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

engine::net::HttpClient& DownloadClients::Pick() {
  auto& clients = Clients();
  if (clients.empty()) {
    for (int i = 0; i < kCount; ++i) clients.push_back(std::make_unique<engine::net::HttpClient>());
  }
  engine::net::HttpClient* best = clients.front().get();
  for (auto& client : clients) {
    if (client->ActiveCount() < best->ActiveCount()) best = client.get();
  }
  return *best;
}

void DownloadClients::Pump() {
  for (auto& client : Clients()) client->Pump();
}

void DownloadClients::Close() { Clients().clear(); }

}  // namespace kessa
