/*
 * Makes and checks identity numbers by a weighted digit sum: create draws a letter and eight
 * digits, then has checkDigit supply the last one, so both follow one rule.
 */
#include "controller/IdentityNumber.h"

#include <QRandomGenerator>
#include <array>

namespace {
// Two-digit codes of the letters A to Z.
constexpr std::array<int, 26> kLetterCodes = {10, 11, 12, 13, 14, 15, 16, 17, 34, 18, 19, 20, 21,
                                              22, 35, 23, 24, 25, 26, 27, 28, 29, 32, 30, 31, 33};
constexpr int kDigits = 8;
constexpr quint32 kFirstNumber = 10000000;
constexpr quint32 kNumberCount = 20000000;
}  // namespace

int IdentityNumber::checkDigit(const QString &text) {
  if (text.size() != 1 + kDigits) return -1;
  const QChar letter = text.at(0);
  if (letter < u'A' || letter > u'Z') return -1;
  const int code = kLetterCodes[letter.unicode() - u'A'];
  // The code's tens digit counts once and its units digit nine times; the eight digits then weigh
  // 8 down to 1. A12345678 gives 1 + 0 + 120 = 121, whose remainder 1 leaves 10 - 1 = 9.
  int sum = code / 10 + (code % 10) * 9;
  for (int i = 0; i < kDigits; ++i) {
    const QChar digit = text.at(1 + i);
    if (!digit.isDigit()) return -1;
    sum += digit.digitValue() * (kDigits - i);
  }
  return sum % 10 == 0 ? 0 : 10 - sum % 10;
}

QString IdentityNumber::create() {
  // The system's generator draws from the operating system's cryptographic source.
  QRandomGenerator *random = QRandomGenerator::system();
  const QChar letter(u'A' + random->bounded(26));
  // bounded excludes its limit, so the number runs from 10000000 to 29999999.
  const quint32 number = kFirstNumber + random->bounded(kNumberCount);
  const QString text = letter + QStringLiteral("%1").arg(number, kDigits, 10, QLatin1Char('0'));
  return text + QString::number(checkDigit(text));
}
