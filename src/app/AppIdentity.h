#pragma once

// Who the running program is to the desktop: its name and version, the desktop entry that
// launches it (so docks group its window under the menu entry) and its window icon.
class AppIdentity {
 public:
  // Name and version; enough for --help and --version without a display.
  static void nameApplication();
  // Desktop entry name and window icon; needs a QGuiApplication.
  static void presentApplication();
};
