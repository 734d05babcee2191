/*
 * Watches the X events Qt receives and calls the handler on a key press or left-button press. The
 * constructor asks the server for the XInput opcode and registers the filter, but only when the
 * application has an X11 connection; otherwise the object stays inert. From then on
 * nativeEventFilter passes each xcb event to isActivity, which needs that opcode to tell XInput 2
 * events from those of other extensions.
 */
#include "controller/X11ActivityFilter.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
constexpr uint8_t kLeftButton = 1;
// XInput 2 event types and where a device event keeps its button or key.
constexpr uint16_t kXiKeyPress = 2;
constexpr uint16_t kXiButtonPress = 4;
constexpr size_t kXiDetailOffset = 16;

uint8_t inputExtensionOpcode(xcb_connection_t *connection) {
  static const char kName[] = "XInputExtension";
  const auto cookie = xcb_query_extension(connection, sizeof kName - 1, kName);
  std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> reply(
      xcb_query_extension_reply(connection, cookie, nullptr), &std::free);
  // 0 can stand for "absent" because extension opcodes start at 128.
  return reply && reply->present ? reply->major_opcode : 0;
}
}  // namespace

X11ActivityFilter::X11ActivityFilter(Handler handler) : handler_(std::move(handler)) {
  auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return;
  inputOpcode_ = inputExtensionOpcode(x11->connection());
  QCoreApplication::instance()->installNativeEventFilter(this);
  installed_ = true;
}

X11ActivityFilter::~X11ActivityFilter() {
  // The application object may already be gone, and its filter list with it.
  if (installed_ && QCoreApplication::instance()) {
    QCoreApplication::instance()->removeNativeEventFilter(this);
  }
}

bool X11ActivityFilter::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
  if (eventType == "xcb_generic_event_t" && isActivity(message, inputOpcode_)) {
    handler_();
  }
  return false;  // passed on unchanged
}

bool X11ActivityFilter::isActivity(const void *xcbEvent, uint8_t inputOpcode) {
  const auto *event = static_cast<const xcb_generic_event_t *>(xcbEvent);
  // The top bit marks an event sent by another client; with it masked off, 0x82 counts as 2, a key
  // press.
  switch (event->response_type & ~0x80) {
    case XCB_KEY_PRESS:
      return true;
    case XCB_BUTTON_PRESS:
      return reinterpret_cast<const xcb_button_press_event_t *>(event)->detail == kLeftButton;
    case XCB_GE_GENERIC: {
      const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
      if (inputOpcode == 0 || generic->extension != inputOpcode) return false;
      if (generic->event_type == kXiKeyPress) return true;
      if (generic->event_type != kXiButtonPress) return false;
      uint32_t detail = 0;
      // The detail is a 32-bit field 16 bytes into the event; copying avoids an unaligned or
      // mistyped read.
      std::memcpy(&detail, reinterpret_cast<const char *>(event) + kXiDetailOffset, sizeof detail);
      return detail == kLeftButton;
    }
    default:
      return false;
  }
}
