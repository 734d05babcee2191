#pragma once

#include <QMap>
#include <QString>
#include <optional>

// Reads and compares names written in the one-line form "CN=X, OU=Y, O=Z" (see X509NameText),
// whatever the order of their attributes.
class SubjectName {
 public:
  using Parts = QMap<QString, QString>;

  // Label → value, split from the right. None for an absent or "" text, or one that is not
  // a list of label=value pairs; an empty map for white space only.
  static std::optional<Parts> parse(const std::optional<QString> &text);
  // Same labels with the same values, exact and case-sensitive; an empty name equals nothing.
  static bool same(const QString &first, const QString &second);
};
