/*
 * Measures start-up by printing the clock at the window's first paint and then ending the process.
 */
#include "FirstPaintExit.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "AfterFirstPaint.h"

namespace {
void reportAndExit() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::printf("first-paint-ns %lld\n",
              static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  std::fflush(stdout);
  // _Exit runs no destructors and need not flush stdio, hence the fflush before it.
  std::_Exit(0);
}
}  // namespace

void FirstPaintExit::watchIfAsked(QWidget *window) {
  if (qEnvironmentVariableIsEmpty("VARO_FIRST_PAINT_EXIT")) return;
  AfterFirstPaint::run(window, reportAndExit);
}
