#pragma once

#include <QString>
#include <optional>

#include "platform/nss/NssDatabase.h"

// Asks for the password of a certificate database that has one: a dialog on the desktop,
// a file on the command line.
class NssPasswordPrompt {
 public:
  virtual ~NssPasswordPrompt() = default;
  // None gives up. `retry` is true after a wrong password.
  virtual std::optional<QString> password(const NssDatabase &database, bool retry) = 0;
};
