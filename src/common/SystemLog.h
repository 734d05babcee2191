#pragma once

#include <QString>
#include <functional>

// The system log: fixed diagnostic lines, never a plain parameter value or a secret.
// Lines go to syslog with the ident "varo" unless a sink is installed (tests capture with one).
class SystemLog {
 public:
  using Sink = std::function<void(const QString &line)>;

  static void write(const QString &line);
  // Installs a sink that receives every line instead of syslog; an empty sink restores syslog.
  static void setSink(Sink sink);
};

// Formats a fixed line with one value in place of "%@", as the log lines are written.
QString logLine(const char *format, const QString &value);
