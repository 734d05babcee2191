#pragma once

#include <QString>
#include <optional>

// Regular-expression replacement and matching, path splitting and time texts.
class RegexText {
 public:
  // Every match replaced by the template ("$1".. for groups, "\" escapes the next character).
  // A dot also matches line breaks. "" when the pattern does not compile or the text is absent.
  static QString replace(const std::optional<QString> &text, const QString &pattern,
                         const QString &replacement);
  // True when the whole text matches; no options (a dot does not match a line break).
  static bool match(const QString &text, const QString &pattern);
  static QString folderOf(const QString &fullPath);
  static QString fileNameOf(const QString &fullPath);
  // The present local time in a Unicode (TR 35) date pattern such as "yyyyMMddHHmmssSSS".
  static QString currentTime(const QString &unicodePattern);
};
