#pragma once

#include <QString>

// Identity numbers of the national identity card: one letter, eight digits, a check digit.
class IdentityNumber {
 public:
  // A random, valid number: letter A-Z, first digit 1 or 2.
  static QString create();
  // The check digit of a letter followed by eight digits ("A12345678" gives 9); -1 when the
  // text is not of that form.
  static int checkDigit(const QString &letterAndDigits);
};
