#pragma once

#include <QString>

// The request text as sent: the PEM armour lines removed, inner line breaks and the final
// line break kept.
class CsrText {
 public:
  static QString stripArmour(const QString &pem);
};
