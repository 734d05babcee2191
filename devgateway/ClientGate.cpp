/*
 * Keeps a list of open connections for each client address, with one mutex guarding all lists and
 * idle flags. A Ticket ties a connection to its entry and removes it on destruction.
 */
#include "ClientGate.h"

#include <sys/socket.h>

#include <algorithm>

std::unique_ptr<ClientGate::Ticket> ClientGate::admit(const std::string &address, int socket) {
  std::lock_guard lock(mutex_);
  Client &client = clients_[address];
  if (client.connections.size() >= perAddress_) {
    const auto oldestIdle = std::find_if(client.connections.begin(), client.connections.end(),
                                         [](const auto &entry) { return entry->idle; });
    if (oldestIdle == client.connections.end()) return nullptr;
    // Wakes its owner's wait; the owner closes the socket once it has left the gate, so the
    // descriptor cannot have been reused by then.
    ::shutdown((*oldestIdle)->socket, SHUT_RDWR);
    (*oldestIdle)->idle = false;
    // The evicted connection's Ticket still shares the entry, so its later leave() simply finds
    // nothing to remove.
    client.connections.erase(oldestIdle);
  }
  auto entry = std::make_shared<Entry>(Entry{socket});
  client.connections.push_back(entry);
  return std::make_unique<Ticket>(*this, address, std::move(entry));
}

void ClientGate::setIdle(const std::shared_ptr<Entry> &entry, bool idle) {
  std::lock_guard lock(mutex_);
  // Needs the lock because admit() reads this flag from other connections' threads.
  entry->idle = idle;
}

void ClientGate::leave(const std::string &address, const std::shared_ptr<Entry> &entry) {
  std::lock_guard lock(mutex_);
  const auto client = clients_.find(address);
  if (client == clients_.end()) return;
  auto &connections = client->second.connections;
  connections.erase(std::remove(connections.begin(), connections.end(), entry), connections.end());
  // Dropping empty records keeps the map from growing with every address seen.
  if (connections.empty()) clients_.erase(client);
}
