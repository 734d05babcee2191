#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

struct Session {
  QString id;
  QString userId;
  QString cn;
  QByteArray aesKey;  // the first 16 bytes of the key text handed out
  // The user's session generation at sign-in: ending a user's sessions moves it on.
  qint64 generation = 0;
};

// Signed-in sessions, in memory: a restart signs everybody out. A session ends after the idle
// time without a request; an ended session is remembered for a while so that its refusal can
// still be encrypted under its key.
class SessionTable {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;
  enum class State { Unknown, Expired, Active };
  struct Lookup {
    State state = State::Unknown;
    Session session;
  };

  // `now` is the clock of the idle time-out (tests turn it by hand).
  explicit SessionTable(std::chrono::seconds idle, Now now = Clock::now)
      : idle_(idle), now_(std::move(now)) {}

  // Returns the session with the key text to hand out.
  std::pair<Session, QString> open(const QString &userId, const QString &cn, qint64 generation = 0);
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
  Now now_;
  std::mutex mutex_;
  std::map<QString, Entry> entries_;
};
