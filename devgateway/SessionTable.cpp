/*
 * Keeps sessions in a map under one mutex, moving each from active to closed and finally out of
 * the map. Closing or timing out only sets a flag, so touch can still return the session, with its
 * key, as Expired. Old entries are removed only when a new session opens.
 */
#include "SessionTable.h"

#include "Secrets.h"

namespace {
constexpr int kAesKeyBytes = 16;
constexpr auto kRemembered = std::chrono::hours(1);
}  // namespace

std::pair<Session, QString> SessionTable::open(const QString &userId, const QString &cn,
                                               qint64 generation) {
  // The text is plain ASCII, so the AES key is its first 16 characters.
  const QString keyText = Secrets::randomText(32);
  Session session{Secrets::randomHex(16), userId, cn, keyText.toUtf8().left(kAesKeyBytes),
                  generation};
  std::lock_guard lock(mutex_);
  const auto now = now_();
  purge(now);
  entries_[session.id] = Entry{session, now, false};
  return {session, keyText};
}

SessionTable::Lookup SessionTable::touch(const QString &id) {
  std::lock_guard lock(mutex_);
  const auto now = now_();
  const auto it = entries_.find(id);
  if (it == entries_.end()) return {};
  Entry &entry = it->second;
  if (entry.closed || now - entry.lastSeen > idle_) {
    // Marked for good; lastSeen stays as it was, so refused requests do not prolong the entry's
    // life.
    entry.closed = true;
    return {State::Expired, entry.session};
  }
  entry.lastSeen = now;
  return {State::Active, entry.session};
}

void SessionTable::close(const QString &id) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(id);
  if (it != entries_.end()) it->second.closed = true;
}

// The caller must hold mutex_.
void SessionTable::purge(Clock::time_point now) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    const bool stale = now - it->second.lastSeen > idle_ + kRemembered;
    it = stale ? entries_.erase(it) : std::next(it);
  }
}
