#pragma once

#include <memory>

class BlockingWork;
class SystemLog;

// What the core's classes share within one client: the system log and where slow steps run.
// The client context owns one and lends it to the classes it makes; each test makes its own.
class CoreServices {
 public:
  CoreServices();
  ~CoreServices();
  CoreServices(const CoreServices &) = delete;
  CoreServices &operator=(const CoreServices &) = delete;

  SystemLog &log() const { return *log_; }
  BlockingWork &work() const { return *work_; }

 private:
  // Held apart so that this header names them only: a change to one recompiles its users.
  std::unique_ptr<SystemLog> log_;
  std::unique_ptr<BlockingWork> work_;
};
