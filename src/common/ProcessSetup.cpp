/*
 * Disables core dumps, then ignores SIGXFSZ for the whole process.
 */
#include "common/ProcessSetup.h"

#include <csignal>

#include "common/CoreDumps.h"

void ProcessSetup::atStart() {
  CoreDumps::disable();
  std::signal(SIGXFSZ, SIG_IGN);
}
