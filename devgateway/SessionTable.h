#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>

struct Session {
  QString id;
  QString userId;
  QString cn;
  QByteArray aesKey;  // the first 16 bytes of the key text handed out
};

// Signed-in sessions, in memory: a restart signs everybody out. A session ends after the idle
// time without a request; an ended session is remembered for a while so that its refusal can
// still be encrypted under its key.
class SessionTable {
 public:
  using Clock = std::chrono::steady_clock;
  enum class State { Unknown, Expired, Active };
  struct Lookup {
    State state = State::Unknown;
    Session session;
  };

  explicit SessionTable(std::chrono::seconds idle) : idle_(idle) {}

  // Returns the session with the key text to hand out.
  std::pair<Session, QString> open(const QString &userId, const QString &cn);
  // Finds the session and, when it is active, counts this request as activity.
  Lookup touch(const QString &id);
  void close(const QString &id);

 private:
  struct Entry {
    Session session;
    Clock::time_point lastSeen;
    bool closed = false;
  };
  void purge(Clock::time_point now);

  std::chrono::seconds idle_;
  std::mutex mutex_;
  std::map<QString, Entry> entries_;
};
