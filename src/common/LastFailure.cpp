/*
 * Keeps one failure per thread; taking it empties the slot.
 */
#include "common/LastFailure.h"

namespace {
thread_local Failure noted;
}  // namespace

void LastFailure::set(const Failure &failure) {
  noted = failure;
}

Failure LastFailure::take() {
  Failure taken = noted;
  noted = Failure{};
  return taken;
}
