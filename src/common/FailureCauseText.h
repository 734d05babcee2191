#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "common/FailureCause.h"

// The one table of the user's texts for failure causes, shared by the desktop and the
// command line.
class FailureCauseText {
 public:
  static QString text(const Failure &failure);
  // The message with the cause after it; the message alone when there is no cause.
  static QString appended(const QString &message, const Failure &failure);

  // Result codes of a failed write whose cause is the whole story.
  static std::optional<FailureCause> causeOfCode(int32_t code);
  static int32_t codeOfWriteFailure(FailureCause cause);
};
