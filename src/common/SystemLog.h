#pragma once

#include <QString>
#include <functional>
#include <mutex>

// The system log: fixed diagnostic lines, never a plain parameter value or a secret.
// Lines go to syslog with the ident "varo", or to the file VARO_LOG_FILE names, unless a sink
// is installed (tests capture with one). Any thread may write.
class SystemLog {
 public:
  using Sink = std::function<void(const QString &line)>;

  SystemLog();
  SystemLog(const SystemLog &) = delete;
  SystemLog &operator=(const SystemLog &) = delete;

  void write(const QString &line) const;
  // Installs a sink that receives every line instead; an empty sink restores the default.
  void setSink(Sink sink);

 private:
  const QString file_;
  mutable std::mutex mutex_;
  Sink sink_;
  mutable bool syslogOpened_ = false;
};

// Formats a fixed line with one value in place of "%@", as the log lines are written.
QString logLine(const char *format, const QString &value);
