#pragma once

#include "common/FailureCause.h"

// The cause of the last failure on this thread, like errno: the transport notes it where it
// knows it, and the gateway client takes it on the same thread right after the exchange.
class LastFailure {
 public:
  static void set(const Failure &failure);
  // The noted cause, cleared.
  static Failure take();
  static void clear() { take(); }
};
