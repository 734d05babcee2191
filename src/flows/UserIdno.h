#pragma once

#include <QString>

// The identity number as it is signed in with: upper case, then spaces and tabs (only those)
// stripped at both ends.
inline QString normalisedIdno(const QString &text) {
  QString out = text.toUpper();
  const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
  while (!out.isEmpty() && blank(out.front())) out.remove(0, 1);
  while (!out.isEmpty() && blank(out.back())) out.chop(1);
  return out;
}
