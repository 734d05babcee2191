#pragma once

#include <functional>

// Called often (every few tens of milliseconds) while the core blocks on a request or a
// key generation, so that a window can keep painting. The UI installs one; others need none.
class WaitingHook {
 public:
  using Hook = std::function<void()>;

  static void set(Hook hook);
  static void call();
  // True while a blocking exchange runs; a timer must not start another one meanwhile.
  static bool busy();

  // Marks one blocking wait for its lifetime.
  class Scope {
   public:
    Scope();
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;
  };
};
