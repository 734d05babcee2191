#pragma once

#include <QThread>
#include <chrono>
#include <functional>

class ConnectionThreads;
class QObject;

// Where connections wait for their client without holding a thread: one Qt event loop watches
// every waiting socket. A socket with data (or closed by its peer, or shut down to evict it)
// goes back to a worker thread; one that is still silent at its deadline is dropped.
class WaitingRoom {
 public:
  using Clock = std::chrono::steady_clock;
  // Owns the connection: runs once the socket is readable; destroying it drops the connection.
  using Resume = std::function<void()>;

  explicit WaitingRoom(ConnectionThreads &workers);
  ~WaitingRoom();
  WaitingRoom(const WaitingRoom &) = delete;
  WaitingRoom &operator=(const WaitingRoom &) = delete;

  // From any thread. After close(), the connection is dropped at once.
  void park(int socket, Clock::time_point deadline, Resume resume);
  // Drops every waiting connection, and those parked later; returns once they are gone.
  void close();

 private:
  void watch(int socket, Clock::time_point deadline, Resume resume);

  ConnectionThreads &workers_;
  QThread thread_;
  QObject *context_;     // lives in thread_
  bool closed_ = false;  // read and written in thread_ only
};
