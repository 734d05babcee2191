#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <functional>

// Left-button presses and key presses as the X server delivers them, before Qt drops those
// aimed at a window that an open sheet blocks: a click on the main window while a dialog is
// open is still the user's activity. Does nothing on other platforms.
class X11ActivityFilter : public QAbstractNativeEventFilter {
 public:
  using Handler = std::function<void()>;
  explicit X11ActivityFilter(Handler handler);
  ~X11ActivityFilter() override;

  bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

  // Whether one X event is a left-button press or a key press, as a core event or as an
  // XInput 2 event (inputOpcode: the extension's major opcode, 0 when it is not there).
  static bool isActivity(const void *xcbEvent, uint8_t inputOpcode);

 private:
  Handler handler_;
  uint8_t inputOpcode_ = 0;
  bool installed_ = false;
};
