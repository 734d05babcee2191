#pragma once

// Passwords, PINs and keys pass through the client's memory: a crash must not leave them in
// a core file, nor may another process of the user read that memory (ptrace, /proc/PID/mem).
class CoreDumps {
 public:
  // Called first thing in main(); true when both settings took.
  static bool disable();
};
