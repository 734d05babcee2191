/*
 * Cuts the first and last armour lines off a PEM text.
 */
#include "gateway/CsrText.h"

#include "common/RegexText.h"

QString CsrText::stripArmour(const QString &pem) {
  if (pem.isEmpty()) return pem;
  // "-----BEGIN X-----\nAB\n-----END X-----\n" becomes "AB\n".
  return RegexText::replace(pem, QStringLiteral("^-+[^-]+-+\\n|\\n-+[^-]+-+$"), QString(""));
}
