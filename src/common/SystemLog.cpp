#include "common/SystemLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace {
// The lines tell what the user did and hold replies: owner-only, like the user's other
// private files, also when the file was made earlier with a wider mode.
void appendToFile(const QString &path, const QByteArray &bytes) {
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0) {
    ::fchmod(fd, 0600);
  }
  qsizetype written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += n;
  }
  ::close(fd);
}
}  // namespace

// VARO_LOG_FILE sends the lines to a file instead (for inspecting a run).
SystemLog::SystemLog() : file_(qEnvironmentVariable("VARO_LOG_FILE")) {}

void SystemLog::write(const QString &line) const {
  std::lock_guard lock(mutex_);
  if (sink_) {
    sink_(line);
    return;
  }
  if (!file_.isEmpty()) {
    appendToFile(file_, line.toUtf8() + '\n');
    return;
  }
  if (!syslogOpened_) {
    openlog("varo", LOG_PID, LOG_USER);
    syslogOpened_ = true;
  }
  syslog(LOG_INFO, "%s", line.toUtf8().constData());
}

void SystemLog::setSink(Sink sink) {
  std::lock_guard lock(mutex_);
  sink_ = std::move(sink);
}

QString logLine(const char *format, const QString &value) {
  QString text = QString::fromUtf8(format);
  const qsizetype at = text.indexOf(QStringLiteral("%@"));
  if (at >= 0) text.replace(at, 2, value);
  return text;
}
