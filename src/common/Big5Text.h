#pragma once

#include <QByteArray>
#include <QString>

// Big5 with the Microsoft code page 950 additions (F9D6 "碁" ...) and the ETEN extensions
// (C6A1 "ヾ" ...). A byte or pair that no table knows becomes U+FFFD; the rest is kept.
class Big5Text {
 public:
  static QString decode(const QByteArray &bytes);
  // The ETEN character of a pair that code page 950 leaves to private use, or 0.
  static char16_t etenCharacter(int pair);
};
