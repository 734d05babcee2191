#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "common/ParamMap.h"

class TransportState;

// One synchronous HTTPS request at a time over the client's kept session (see TransportState).
// A window keeps painting because the desktop runs its exchanges on a worker thread.
class HttpExchange {
 public:
  // Bodies longer than these are refused while they arrive, as if nothing came back.
  static constexpr qint64 kMaxReplyBytes = qint64(32) << 20;
  static constexpr qint64 kMaxTemplateBytes = qint64(5) << 20;
  static constexpr qint64 kMaxPackageBytes = qint64(512) << 20;

  // The form text: name=value pairs joined by "&", values percent-encoded, "" values bare.
  static QString formBody(const std::optional<ParamMap> &params);
  // 0 with the body when a body arrived; 1 when none did (or the method is not POST or GET).
  // The HTTP status is not looked at.
  static int32_t connect(TransportState &transport, const QString &url, const QString &method,
                         const std::optional<ParamMap> &params,
                         std::optional<QByteArray> *responseData);
  // A page template: a GET with the form's Content-Type; https redirects followed, only a
  // final 2xx is data.
  static std::optional<QByteArray> download(TransportState &transport, const QString &url);
  // The update package: a plain GET with no headers of our own, otherwise as download().
  static std::optional<QByteArray> fetch(TransportState &transport, const QString &url);
};
