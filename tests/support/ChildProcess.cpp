/*
 * Runs code in a forked child and tightens what a process may do, through file size limits and
 * capabilities. The plain functions change the calling process for good, so they belong in a
 * child; FileSizeLimit undoes its change.
 */
#include "support/ChildProcess.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace ChildProcess {
int run(const std::function<int()> &fn) {
  const pid_t pid = fork();
  // _exit skips the exit handlers and static destructors copied from the parent. Only the low 8
  // bits survive: a returned -1 reads as 255.
  if (pid == 0) _exit(fn());
  if (pid < 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void limitFileSize(rlim_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  getrlimit(RLIMIT_FSIZE, &old_);
  // The hard limit stays, since raising it again would need privilege.
  const rlimit limit{bytes, old_.rlim_max};
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &old_);
  std::signal(SIGXFSZ, oldHandler_);
}

void dropCapabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  syscall(SYS_capget, &header, data);
  for (auto &set : data) set.effective = 0;
  syscall(SYS_capset, &header, data);
}

void dropCapabilityBounds() {
  // Numbers the kernel does not know just make prctl fail, which is harmless.
  for (int cap = 0; cap <= 63; ++cap) prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
}
}  // namespace ChildProcess
