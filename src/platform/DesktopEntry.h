#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class SystemLog;

// One application's desktop entry (the "[Desktop Entry]" group of a .desktop file).
class DesktopEntry {
 public:
  // None when the file cannot be read or has no "[Desktop Entry]" group.
  static std::optional<DesktopEntry> read(const QString &path);

  // Where a desktop file ID is installed: the first data folder (most important first) whose
  // "applications/" holds it, directly or in sub-folders ("kde-foo.desktop" = "kde/foo.desktop").
  static std::optional<QString> find(const QString &desktopId);

  QString filePath() const { return filePath_; }
  std::optional<QString> name() const { return name_; }
  std::optional<QString> icon() const { return icon_; }
  // An application that may be started: type Application, not Hidden, with an Exec line and,
  // when it names one, a TryExec program that exists.
  bool isLaunchable() const;
  // The argument vectors that open the addresses with this application; none when the Exec
  // line is not valid.
  std::optional<QList<QStringList>> commandsFor(const QStringList &urls) const;
  // Starts the application on the addresses without waiting and without a shell; false when
  // the Exec line is not valid (which is logged) or a process could not start.
  bool launch(const SystemLog &log, const QStringList &urls) const;
  // The working folder (Path key), "" when none.
  QString workingDirectory() const { return path_.value_or(QString()); }

 private:
  QString filePath_;
  QString type_;
  bool hidden_ = false;
  std::optional<QString> name_;
  std::optional<QString> icon_;
  std::optional<QString> exec_;
  std::optional<QString> tryExec_;
  std::optional<QString> path_;
};
