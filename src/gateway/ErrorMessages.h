#pragma once

#include <QString>
#include <cstdint>

// The error-message table "VAROErrMsg": user texts keyed by the decimal result code.
class ErrorMessages {
 public:
  // The code's text, or the code's decimal digits when the table has no entry.
  static QString lookup(int32_t code);
};
