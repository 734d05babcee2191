#pragma once

// What every client program sets up first thing in main().
class ProcessSetup {
 public:
  // No core dumps (CoreDumps), and a write over the file-size limit fails with EFBIG, which
  // the save reports, instead of killing the process with SIGXFSZ mid-way.
  static void atStart();
};
