#pragma once

class QWidget;

// A start-up measuring hook, off unless VARO_FIRST_PAINT_EXIT is set: once the window has painted
// for the first time, prints "first-paint-ns N" (CLOCK_MONOTONIC) and ends the process at once,
// so that the time and the resident memory are those of a fresh window.
class FirstPaintExit {
 public:
  // Watches `window` when the variable is set; does nothing otherwise.
  static void watchIfAsked(QWidget *window);
};
