#pragma once

// Fake browsers for tests: desktop entries in temporary XDG folders whose Exec is a script
// that records its arguments. Construct after TempHome (mimeapps.list goes to its
// $XDG_CONFIG_HOME).
#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <utility>
#include <vector>

class FakeBrowsers {
 public:
  enum class Where { DataHome, FirstDataDir, SecondDataDir };

  FakeBrowsers() {
    for (const char *name :
         {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "XDG_CURRENT_DESKTOP"}) {
      saved_.emplace_back(name, qgetenv(name));
    }
    qputenv("XDG_DATA_HOME", folder("data-home").toUtf8());
    qputenv("XDG_DATA_DIRS", (folder("data-a") + u':' + folder("data-b")).toUtf8());
    qputenv("XDG_CONFIG_DIRS", folder("config-sys").toUtf8());
    qunsetenv("XDG_CURRENT_DESKTOP");
    QFile script(scriptPath());
    script.open(QIODevice::WriteOnly);
    // One write per call, so that browsers started together never mix their lines. Each line
    // starts with the process's start time (clock ticks) and id: ids alone wrap around.
    script.write(
        "#!/bin/sh\nline=\"$(cut -d' ' -f22 /proc/$$/stat)\t$$\"\n"
        "for a in \"$@\"; do line=\"$line\t$a\"; done\n"
        "printf '%s\\n' \"$line\" >> \"$(dirname \"$0\")/calls.log\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  ~FakeBrowsers() {
    for (const auto &[name, value] : saved_) {
      if (value.isNull()) {
        qunsetenv(name);
      } else {
        qputenv(name, value);
      }
    }
  }
  FakeBrowsers(const FakeBrowsers &) = delete;
  FakeBrowsers &operator=(const FakeBrowsers &) = delete;

  QString folder(const QString &name) const {
    QDir(dir_.path()).mkpath(name);
    return dir_.path() + u'/' + name;
  }
  QString scriptPath() const { return dir_.path() + QStringLiteral("/fake-browser"); }
  QString applications(Where where) const {
    const char *name = where == Where::DataHome       ? "data-home"
                       : where == Where::FirstDataDir ? "data-a"
                                                      : "data-b";
    return folder(QString::fromLatin1(name) + QStringLiteral("/applications"));
  }

  // A desktop entry whose Exec runs the recording script with the entry's ID first.
  QString install(const QString &desktopId, const QString &name, Where where = Where::FirstDataDir,
                  const QString &extraLines = QString(),
                  const QString &execTail = QStringLiteral("%U")) const {
    return writeEntry(applications(where) + u'/' + desktopId,
                      QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nIcon=%2\n"
                                     "Exec=%3 %4 %5\n%6")
                          .arg(name, QString(desktopId).remove(QStringLiteral(".desktop")),
                               scriptPath(), desktopId, execTail, extraLines));
  }
  static QString writeEntry(const QString &path, const QString &text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text.toUtf8());
    return path;
  }
  // The user's default "https" handler.
  void setDefault(const QString &desktopIds) const {
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    writeEntry(
        config + QStringLiteral("/mimeapps.list"),
        QStringLiteral("[Default Applications]\nx-scheme-handler/https=%1\n").arg(desktopIds));
  }

  // Every recorded call in the order the browsers were started (start time, then process
  // id): the arguments, tab-separated, the desktop ID first.
  QStringList calls() const {
    QFile file(dir_.path() + QStringLiteral("/calls.log"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    std::vector<std::pair<std::pair<qint64, qint64>, QString>> lines;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
      lines.emplace_back(
          std::pair{line.section(u'\t', 0, 0).toLongLong(), line.section(u'\t', 1, 1).toLongLong()},
          line.section(u'\t', 2));
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList out;
    for (const auto &line : lines) out << line.second;
    return out;
  }
  // Waits until at least `count` calls are recorded, and a moment for any extra one.
  QStringList waitForCalls(int count, int timeoutMs = 10000) const {
    QDeadlineTimer deadline(timeoutMs);
    while (calls().size() < count && !deadline.hasExpired()) QThread::msleep(20);
    QThread::msleep(150);
    return calls();
  }

 private:
  QTemporaryDir dir_;
  std::vector<std::pair<const char *, QByteArray>> saved_;
};
