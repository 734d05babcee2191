/*
 * Keeps one process-wide hook and a count of running waits in function-local statics, so busy()
 * stays true until the last of several nested Scopes has ended.
 */
#include "common/WaitingHook.h"

#include <atomic>

namespace {
WaitingHook::Hook &installedHook() {
  static WaitingHook::Hook hook;
  return hook;
}
std::atomic<int> &depth() {
  static std::atomic<int> value{0};
  return value;
}
}  // namespace

void WaitingHook::set(Hook hook) {
  installedHook() = std::move(hook);
}

void WaitingHook::call() {
  if (installedHook()) installedHook()();
}

bool WaitingHook::busy() {
  return depth().load() > 0;
}

WaitingHook::Scope::Scope() {
  ++depth();
}
WaitingHook::Scope::~Scope() {
  --depth();
}
