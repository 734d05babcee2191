#pragma once

#include <sys/resource.h>

#include <functional>

// Fault injection without root: run a piece of the program in a forked child under limits
// that make the system refuse what a full disk or a plain user would be refused.
namespace ChildProcess {
// Runs fn in a forked child; its return value is the child's exit status (-1 when it died).
int run(const std::function<int()> &fn);
// File writes beyond `bytes` fail with EFBIG instead of killing the process (SIGXFSZ ignored).
// Also usable as a QProcess child-process modifier.
void limitFileSize(rlim_t bytes);
// For the calling process itself, while it lives: file writes beyond `bytes` fail with EFBIG;
// the old limit comes back afterwards (only the soft limit is lowered).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit &) = delete;
  FileSizeLimit &operator=(const FileSizeLimit &) = delete;

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};
// Drops every effective capability, so that permission checks apply even to root.
void dropCapabilities();
// Empties the bounding set, so that a program started next holds no capabilities even as
// root; for a QProcess child-process modifier.
void dropCapabilityBounds();
}  // namespace ChildProcess
