#pragma once

// Who the running program is to the desktop: its name and version, the desktop entry that
// launches it (so docks group its window under the menu entry) and its window icon.
class AppIdentity {
 public:
  // Name and version; enough for --help and --version without a display.
  static void nameApplication();
  // The desktop entry name; needs a QGuiApplication, before the first window is shown.
  static void presentApplication();
  // The window icon: three images to read, so it waits for the first paint.
  static void setWindowIcon();
};
