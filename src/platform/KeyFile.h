#pragma once

#include <QMap>
#include <QString>
#include <optional>

#include "common/BoundedFile.h"

// The "[Group]" / "key=value" text format of desktop entries and mimeapps.list.
class KeyFile {
 public:
  using Group = QMap<QString, QString>;

  // None when the file cannot be read as UTF-8 text within the limit of its kind.
  static std::optional<KeyFile> read(const QString &path, BoundedFile::Kind kind);
  static KeyFile parse(const QString &text);

  bool hasGroup(const QString &group) const { return groups_.contains(group); }
  // The raw value (escapes still in place); none when missing.
  std::optional<QString> raw(const QString &group, const QString &key) const;
  // A string value with the escapes \s \n \t \r \\ undone.
  std::optional<QString> string(const QString &group, const QString &key) const;
  bool boolean(const QString &group, const QString &key) const;

  static QString unescape(const QString &raw);

 private:
  QMap<QString, Group> groups_;
};
