#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// Bounds the connections one client address may hold at once. A connection that waits for
// the client's first or next request is idle; when an address is at its bound, its oldest idle
// connection is closed to make room, so idle connections can never keep out one that is about to
// talk.
class ClientGate {
 public:
  explicit ClientGate(size_t perAddress) : perAddress_(perAddress) {}

  class Ticket;
  // None when the address holds its bound of connections and none of them is idle.
  std::unique_ptr<Ticket> admit(const std::string &address, int socket);

 private:
  struct Entry {
    int socket;
    bool idle = true;
  };
  struct Client {
    std::deque<std::shared_ptr<Entry>> connections;  // oldest first
  };

  void setIdle(const std::shared_ptr<Entry> &entry, bool idle);
  void leave(const std::string &address, const std::shared_ptr<Entry> &entry);

  const size_t perAddress_;
  std::mutex mutex_;
  std::map<std::string, Client> clients_;
};

// One admitted connection; leaves the gate when destroyed, before its socket is closed.
class ClientGate::Ticket {
 public:
  Ticket(ClientGate &gate, std::string address, std::shared_ptr<Entry> entry)
      : gate_(gate), address_(std::move(address)), entry_(std::move(entry)) {}
  ~Ticket() { gate_.leave(address_, entry_); }
  Ticket(const Ticket &) = delete;
  Ticket &operator=(const Ticket &) = delete;

  // The client is talking: not to be closed for another one.
  void active() { gate_.setIdle(entry_, false); }
  // Waiting for the client's next request: may give way to another connection.
  void idle() { gate_.setIdle(entry_, true); }

 private:
  ClientGate &gate_;
  std::string address_;
  std::shared_ptr<Entry> entry_;
};
