#pragma once

#include <QString>
#include <QStringList>

class SystemLog;

// Collects the lines of one system log (a client context's) for the lifetime of the object.
class LogCapture {
 public:
  explicit LogCapture(SystemLog &log);
  ~LogCapture();
  LogCapture(const LogCapture &) = delete;
  LogCapture &operator=(const LogCapture &) = delete;

  QStringList lines() const;
  // Each line after the milliseconds since the capture began: where a flow waited.
  QStringList timedLines() const;
  bool contains(const QString &text) const;

 private:
  struct State;
  SystemLog &log_;
  State *state_;
};
