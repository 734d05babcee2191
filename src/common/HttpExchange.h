#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

using ParamMap = QMap<QString, QString>;

// One synchronous HTTPS request at a time over libcurl, server certificate always verified.
// While it waits the waiting hook runs, so a window keeps painting.
class HttpExchange {
 public:
  // The form text: name=value pairs joined by "&", values percent-encoded, "" values bare.
  static QString formBody(const std::optional<ParamMap> &params);
  // 0 with the body when a body arrived; 1 when none did (or the method is not POST or GET).
  static int32_t connect(const QString &url, const QString &method,
                         const std::optional<ParamMap> &params,
                         std::optional<QByteArray> *responseData);
  // A plain GET with no form and no headers of our own; the body, or none.
  static std::optional<QByteArray> fetch(const QString &url);
};
