#include "common/SystemLog.h"

#include <syslog.h>

#include <QFile>
#include <QMutex>

namespace {
QMutex &sinkMutex() {
  static QMutex mutex;
  return mutex;
}
SystemLog::Sink &installedSink() {
  static SystemLog::Sink sink;
  return sink;
}
}  // namespace

void SystemLog::write(const QString &line) {
  QMutexLocker lock(&sinkMutex());
  if (installedSink()) {
    installedSink()(line);
    return;
  }
  // VARO_LOG_FILE sends the lines to a file instead (for inspecting a run).
  static const QString logFile = qEnvironmentVariable("VARO_LOG_FILE");
  if (!logFile.isEmpty()) {
    QFile file(logFile);
    if (file.open(QIODevice::Append)) file.write(line.toUtf8() + '\n');
    return;
  }
  static const bool opened = [] {
    openlog("varo", LOG_PID, LOG_USER);
    return true;
  }();
  (void)opened;
  syslog(LOG_INFO, "%s", line.toUtf8().constData());
}

void SystemLog::setSink(Sink sink) {
  QMutexLocker lock(&sinkMutex());
  installedSink() = std::move(sink);
}

QString logLine(const char *format, const QString &value) {
  QString text = QString::fromUtf8(format);
  const qsizetype at = text.indexOf(QStringLiteral("%@"));
  if (at >= 0) text.replace(at, 2, value);
  return text;
}
